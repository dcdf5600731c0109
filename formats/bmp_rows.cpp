/*
 * Finds the pixel rows of an in-memory BMP: it needs at least 54 bytes and the "BM" signature,
 * reads the header with readBmpInfo, and gives the rows' start, stride and size, or nothing when
 * the bitmap is unusable or exceeds the image limits.
 */
#include "formats/bmp_rows.h"

#include "imaging/image_limits.h"
#include "imaging/bmp_buffer.h"

namespace zendavo {

std::optional<BmpRows> bmpRows(std::span<const std::uint8_t> bmp)
{
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return std::nullopt;
    const BmpInfo info = readBmpInfo(bmp);
    if (!isUsableBitmap(info, bmp.size()) || !withinImageLimits(info.width, info.height))
        return std::nullopt;
    return BmpRows{bmp.data() + info.pixelEnd, static_cast<std::size_t>(info.stride), info.width,
                   info.height};
}

}  // namespace zendavo
