// SPDX-License-Identifier: GPL-3.0-or-later
// HEIF/HEIC and AVIF through libheif: the primary image only (a grid assembled, thumbnails,
// depth and auxiliary images left alone), turned by its irot/imir as libheif does by default.
// Deeper samples are scaled to 8 bits and alpha is laid over white.
#pragma once

#include <memory>

#include "formats/image_decoder.h"

namespace zendavo {

class HeifDecoder final : public DecoderShell {
public:
    // The largest Exif or XMP block taken from the file.
    static constexpr std::size_t kMaxMetadataBytes = 16 << 20;

    // threads: how many libheif may decode with (tiles of a grid in parallel).
    explicit HeifDecoder(int threads = 1);
    ~HeifDecoder() override;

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
