// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/picture.h"

#include <new>

#include "imaging/image_limits.h"
#include "util/large_buffer.h"

namespace zendavo {

bool Picture::create(std::int64_t width, std::int64_t height, PixelLayout layout)
{
    // Clearing first means the old pixels are released before new storage is sought, and any
    // failure below leaves the picture empty.
    clear();
    if (!withinImageLimits(width, height)) return false;
    // Rows carry no filler. The image limits keep width * height * 4 at no more than 10^9, so
    // these products fit in size_t.
    const auto stride =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel(layout));
    try {
        resizeLargeBuffer(pixels_, stride * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The fields change only after the storage was obtained.
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    layout_ = layout;
    stride_ = stride;
    return true;
}

bool Picture::create(std::int64_t width, std::int64_t height, int bitsPerPixel)
{
    switch (bitsPerPixel) {
        case 8: return create(width, height, PixelLayout::Indexed8);
        case 24: return create(width, height, PixelLayout::Rgb24);
        case 32: return create(width, height, PixelLayout::Argb32);
        // An unknown bit count also empties the picture, just as a failed create does.
        default: clear(); return false;
    }
}

void Picture::clear()
{
    // Swap with an empty vector so the storage is really given back.
    std::vector<std::uint8_t>().swap(pixels_);
    palette_.clear();
    metadata = {};
    width_ = height_ = 0;
    layout_ = PixelLayout::Rgb24;
    stride_ = 0;
}

bool Picture::setPalette(std::vector<PaletteEntry> entries)
{
    if (entries.size() > kMaxPaletteEntries) return false;
    palette_ = std::move(entries);
    return true;
}

PictureView Picture::view() const
{
    // An empty picture takes this branch because over would return nothing for width 0.
    if (empty()) return {};
    // over cannot fail here: the stride equals rowBytes and pixels_ holds exactly stride * height
    // bytes, so the dereference always finds a view.
    return *PictureView::over(pixels_, 0, static_cast<std::ptrdiff_t>(stride_), width_, height_,
                              layout_);
}

MutablePictureView Picture::mutableView()
{
    if (empty()) return {};
    return *MutablePictureView::over(pixels_, 0, static_cast<std::ptrdiff_t>(stride_), width_,
                                     height_, layout_);
}

}  // namespace zendavo
