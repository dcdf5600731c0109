// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder on arbitrary bytes taken for a .bmp, encoded to memory only.
// Input: format code, JPEG or WebP quality, then the .bmp bytes.
#include <optional>
#include <vector>

#include "fuzz_target.h"
#include "formats/image_encoder.h"
#include "imaging/bmp_buffer.h"
#include "imaging/image_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const auto format = static_cast<zendavo::EncoderFormat>(1 + data[0] % 6);
    zendavo::EncodeOptions options;
    options.quality = 1 + data[1] % 100;
    const std::span<const std::uint8_t> bmp(data + 2, size - 2);
    const std::optional<zendavo::PictureView> pixels = zendavo::bmpPixels(bmp);
    // The encoder's own limits apply to what the run hands it: a working copy of a usable size.
    if (!pixels || bmp.size() < zendavo::kBmpHeaderSize || bmp[0] != 'B' || bmp[1] != 'M') return 0;
    if (!zendavo::withinImageLimits(pixels->width(), pixels->height())) return 0;
    zendavo::encodePicture(*pixels, format, options);
    return 0;
}
