// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG XL through libjxl: the first frame, turned by the codestream's orientation as libjxl
// does by default, deeper samples scaled to 8 bits, alpha laid over white. The Exif and XMP
// boxes and an attached ICC profile are kept.
#pragma once

#include <memory>

#include "formats/image_decoder.h"

namespace zendavo {

class JpegXlDecoder final : public DecoderShell {
public:
    // The largest Exif or XMP box taken from the file.
    static constexpr std::size_t kMaxBoxBytes = 16 << 20;

    // threads: how many libjxl's parallel runner may use.
    explicit JpegXlDecoder(int threads = 1);
    ~JpegXlDecoder() override;

    bool uprightAlready() const override { return true; }

    struct Session;

private:
    bool start() override;
    bool decode(Picture& target) override;
    void finish() override;

    int threads_ = 1;
    std::unique_ptr<Session> session_;
};

}  // namespace zendavo
