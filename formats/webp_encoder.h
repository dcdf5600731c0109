// SPDX-License-Identifier: GPL-3.0-or-later
// Lossy WebP compression of a 24-bit picture view through libwebp, with EXIF, XMP and the ICC
// profile put in their chunks through libwebpmux.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/output_metadata.h"
#include "imaging/picture.h"

namespace zendavo {

inline constexpr int kDefaultWebpQuality = 75;

// quality is clamped to 1..100. False for a layout other than Bgr24 or Rgb24, a picture beyond
// WebP's 16383 pixels a side, or when the codec fails.
bool encodeWebp(const PictureView& picture, int quality, const OutputMetadata* metadata,
                std::vector<std::uint8_t>& encoded);

}  // namespace zendavo
