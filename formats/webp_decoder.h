// SPDX-License-Identifier: GPL-3.0-or-later
// WebP through libwebp: lossy and lossless, with or without alpha (laid over white); an
// animation gives its first frame as shown on the canvas. EXIF, XMP and ICCP chunks are kept.
#pragma once

#include <memory>

#include "formats/image_decoder.h"

namespace zendavo {

class WebpDecoder final : public DecoderShell {
public:
    explicit WebpDecoder(int threads = 1);
    ~WebpDecoder() override;

    struct Session;

private:
    bool start() override;
    bool decode(Picture& target) override;
    void finish() override;

    int threads_ = 1;
    std::unique_ptr<Session> session_;
};

}  // namespace zendavo
