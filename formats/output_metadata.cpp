// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/output_metadata.h"

#include <algorithm>
#include <array>

#include "formats/exif_block.h"

namespace zendavo {

// Needs the whole 128-byte header before it reads either signature, so a shorter profile, or one
// whose colour space field is not the four bytes R, G, B, space, returns false.
bool isRgbIccProfile(std::span<const std::uint8_t> icc)
{
    // ICC header: data colour space signature at 16, "acsp" at 36, 128 bytes in all.
    constexpr std::size_t kHeaderSize = 128;
    constexpr std::array<std::uint8_t, 4> kRgb{'R', 'G', 'B', ' '};
    constexpr std::array<std::uint8_t, 4> kAcsp{'a', 'c', 's', 'p'};
    return icc.size() >= kHeaderSize && std::equal(kRgb.begin(), kRgb.end(), icc.begin() + 16) &&
           std::equal(kAcsp.begin(), kAcsp.end(), icc.begin() + 36);
}

OutputMetadata outputMetadata(const PictureMetadata& source, int width, int height)
{
    OutputMetadata out;
    // Empty EXIF or XMP is never handed to the rewriters, so the output field stays empty, which
    // means none; width and height are the sizes the rewritten EXIF reports.
    if (!source.exif.empty()) out.exif = exifForOutput(source.exif, width, height);
    if (!source.xmp.empty()) out.xmp = xmpForOutput(source.xmp);
    out.iptc = source.iptc;
    // A profile that fails the RGB check is dropped, so icc stays empty.
    if (isRgbIccProfile(source.icc)) out.icc = source.icc;
    out.density = source.density;
    return out;
}

}  // namespace zendavo
