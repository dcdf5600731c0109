// SPDX-License-Identifier: GPL-3.0-or-later
// The newer codecs can describe a huge blank picture in a few hundred bytes, so besides the
// image limits a file may only claim a picture in some proportion to its size. A file under
// 1 KiB stays well under 100 MiB to decode; a smooth 200-megapixel HEIC takes some 46 KB, a
// real photo of that size megabytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/image_limits.h"

namespace zendavo {

// Any file may hold this many pixels, and more for each of its bytes: a small file (the sizes
// a fuzzer tries, up to 4 KiB) few, so under 1 KiB it claims at most 3 megapixels, about
// 66 MiB to decode at 16 bits with alpha; a larger one as many as a smooth picture needs.
inline constexpr std::int64_t kMaxPixelsOfAnyFile = 2'000'000;
inline constexpr std::size_t kSmallFileBytes = 4096;
inline constexpr std::int64_t kPixelsPerSmallFileByte = 1024;
inline constexpr std::int64_t kPixelsPerFileByte = 8192;

constexpr bool withinCompressedLimits(std::int64_t width, std::int64_t height,
                                      std::size_t fileBytes)
{
    if (!withinImageLimits(width, height)) return false;
    const auto bytes = static_cast<std::int64_t>(fileBytes);
    if (bytes >= kMaxImagePixels / kPixelsPerFileByte) return true;
    const std::int64_t perByte =
        fileBytes <= kSmallFileBytes ? kPixelsPerSmallFileByte : kPixelsPerFileByte;
    return width * height <= kMaxPixelsOfAnyFile + bytes * perByte;
}

}  // namespace zendavo
