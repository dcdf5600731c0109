// SPDX-License-Identifier: GPL-3.0-or-later
// The newer codecs can describe a huge blank picture in a few hundred bytes, so besides the
// image limits a file may only claim a picture in some proportion to its size: a real photo
// of 200 megapixels takes megabytes, and a file under 1 KiB stays well under 100 MiB to decode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/image_limits.h"

namespace zendavo {

// Any file may hold this many pixels, and this many more for each of its bytes: under 1 KiB
// at most 3 megapixels, whose planes, samples and working copy take about 66 MiB at 16 bits
// with alpha.
inline constexpr std::int64_t kMaxPixelsOfAnyFile = 2'000'000;
inline constexpr std::int64_t kPixelsPerFileByte = 1024;

constexpr bool withinCompressedLimits(std::int64_t width, std::int64_t height,
                                      std::size_t fileBytes)
{
    if (!withinImageLimits(width, height)) return false;
    const auto bytes = static_cast<std::int64_t>(fileBytes);
    return bytes >= kMaxImagePixels / kPixelsPerFileByte ||
           width * height <= kMaxPixelsOfAnyFile + bytes * kPixelsPerFileByte;
}

}  // namespace zendavo
