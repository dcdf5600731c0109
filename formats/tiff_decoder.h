// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff's RGBA interface, first image only; alpha is laid over white.
#pragma once

#include <cstdint>
#include <span>

#include "formats/image_decoder.h"

struct tiff;

namespace zendavo {

class TiffDecoder final : public DecoderShell {
public:
    // A strip or tile can hold at most this many times its own size of samples; more would be
    // a picture the file has no data for.
    static constexpr std::int64_t kMaxExpansion = 1024;

    ~TiffDecoder() override { finish(); }

private:
    bool readsFiles() const override { return true; }
    bool start() override;
    bool decode(Picture& target) override;
    void finish() override;

    struct tiff* tiff_ = nullptr;
    bool straightAlpha_ = false;  // the samples come back with alpha not multiplied in
};

}  // namespace zendavo
