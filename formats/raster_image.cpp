/*
 * Owns a picture's pixels and palette. create lays the rows out packed, with no padding, for 8, 24
 * or 32 bits per pixel; clear returns it to the empty state; and setPalette bounds the palette's
 * length.
 */
#include "formats/raster_image.h"

#include <new>

#include "formats/image_limits.h"
#include "util/large_buffer.h"

namespace zendavo {

bool RasterImage::create(std::int64_t width, std::int64_t height, int bitsPerPixel)
{
    // Clearing first means any refusal below leaves an empty image rather than the old one.
    clear();
    if (!withinImageLimits(width, height)) return false;
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    // Width 10 at 24 bits gives 30 bytes a row.
    const auto rowBytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel / 8);
    try {
        resizeLargeBuffer(pixels_, rowBytes * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    bitsPerPixel_ = bitsPerPixel;
    rowBytes_ = rowBytes;
    return true;
}

void RasterImage::clear()
{
    // Swap with an empty vector so the storage is really given back.
    std::vector<std::uint8_t>().swap(pixels_);
    palette_.clear();
    width_ = height_ = bitsPerPixel_ = 0;
    rowBytes_ = 0;
}

bool RasterImage::setPalette(std::vector<PaletteEntry> entries)
{
    if (entries.size() > kMaxPaletteEntries) return false;
    palette_ = std::move(entries);
    return true;
}

}  // namespace zendavo
