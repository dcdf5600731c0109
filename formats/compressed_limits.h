// SPDX-License-Identifier: GPL-3.0-or-later
// The newer codecs can describe a huge blank picture in a few hundred bytes, so besides the
// image limits a tiny file may only claim a picture of modest size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/image_limits.h"

namespace zendavo {

inline constexpr std::size_t kTinyFileBytes = 1024;
// A tiny file's picture: decoded planes, RGB and the working copy stay well under 100 MiB.
inline constexpr std::int64_t kMaxTinyFilePixels = 4'000'000;

constexpr bool withinCompressedLimits(std::int64_t width, std::int64_t height,
                                      std::size_t fileBytes)
{
    if (!withinImageLimits(width, height)) return false;
    return fileBytes >= kTinyFileBytes || width * height <= kMaxTinyFilePixels;
}

}  // namespace zendavo
