// SPDX-License-Identifier: GPL-3.0-or-later
// PNG compression of a 24-bit picture view (a .bmp's rows or RGB rows), as 8-bit RGB through
// libpng.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/output_metadata.h"
#include "imaging/picture.h"

namespace zendavo {

// metadata, when given, is written as iCCP, eXIf, pHYs and an iTXt "XML:com.adobe.xmp"; a
// profile libpng refuses is left out rather than failing the picture. False for a layout other
// than Bgr24 or Rgb24.
bool encodePng(const PictureView& picture, const OutputMetadata* metadata,
               std::vector<std::uint8_t>& encoded);

}  // namespace zendavo
