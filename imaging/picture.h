// SPDX-License-Identifier: GPL-3.0-or-later
// A decoded picture: owned rows top first with no filler, its layout and its metadata, plus the
// non-owning views that readers and drawers take. A view's rows may run backwards in memory
// (negative stride), so the bottom-up rows of a .bmp held in memory are a view of the same kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "imaging/picture_metadata.h"

namespace zendavo {

// 8 bits: an index into the palette, or a grey level when there is none. Rgb24: red, green,
// blue. Argb32: alpha, red, green, blue. Bgr24: blue, green, red, as a .bmp stores them.
enum class PixelLayout : std::uint8_t { Indexed8, Rgb24, Argb32, Bgr24 };

constexpr int bytesPerPixel(PixelLayout layout)
{
    switch (layout) {
        case PixelLayout::Indexed8: return 1;
        case PixelLayout::Argb32: return 4;
        case PixelLayout::Rgb24:
        case PixelLayout::Bgr24: return 3;
    }
    return 0;
}

struct PaletteEntry {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// Rows of pixels somewhere in memory; Byte is const for a view that only reads.
template <typename Byte>
class BasicPictureView {
public:
    BasicPictureView() = default;

    // The rows of `width` pixels whose top row starts at byte `top` of `bytes`, each next row
    // `stride` bytes further (negative: the rows are stored bottom first). Nothing when a row
    // overlaps the next or any row would reach outside `bytes`.
    static std::optional<BasicPictureView> over(std::span<Byte> bytes, std::size_t top,
                                                std::ptrdiff_t stride, std::int64_t width,
                                                std::int64_t height, PixelLayout layout)
    {
        if (width < 1 || height < 1 || width > (std::int64_t{1} << 31) ||
            height > (std::int64_t{1} << 31))
            return std::nullopt;
        const std::int64_t rowBytes = width * bytesPerPixel(layout);
        const std::int64_t step = stride < 0 ? -std::int64_t{stride} : std::int64_t{stride};
        std::int64_t span = 0;
        if (step < rowBytes || __builtin_mul_overflow(step, height - 1, &span)) return std::nullopt;
        const auto size = static_cast<std::int64_t>(bytes.size());
        const auto first = static_cast<std::int64_t>(top);
        // The lowest and highest bytes any row touches.
        const std::int64_t low = stride < 0 ? first - span : first;
        const std::int64_t high = (stride < 0 ? first : first + span) + rowBytes;
        if (top > bytes.size() || low < 0 || high > size) return std::nullopt;
        BasicPictureView view;
        view.top_ = bytes.data() + top;
        view.stride_ = stride;
        view.width_ = static_cast<int>(width);
        view.height_ = static_cast<int>(height);
        view.layout_ = layout;
        return view;
    }

    // A read-only view of a view that may draw.
    template <typename Other>
        requires(std::is_const_v<Byte> && std::is_same_v<const Other, Byte>)
    BasicPictureView(const BasicPictureView<Other>& other)  // NOLINT: converts like a pointer
        : top_(other.row(0)), stride_(other.stride()), width_(other.width()),
          height_(other.height()), layout_(other.layout())
    {
    }

    bool empty() const { return top_ == nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    PixelLayout layout() const { return layout_; }
    std::ptrdiff_t stride() const { return stride_; }
    std::size_t rowBytes() const
    {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(bytesPerPixel(layout_));
    }

    // The first byte of row r counted from the top; the caller keeps r in 0 .. height - 1.
    Byte* row(int r) const { return top_ + static_cast<std::ptrdiff_t>(r) * stride_; }
    std::span<Byte> rowSpan(int r) const { return {row(r), rowBytes()}; }

private:
    Byte* top_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
    PixelLayout layout_ = PixelLayout::Rgb24;
};

using PictureView = BasicPictureView<const std::uint8_t>;
using MutablePictureView = BasicPictureView<std::uint8_t>;

class Picture {
public:
    static constexpr std::size_t kMaxPaletteEntries = 256;

    // Releases the old pixels, then obtains storage for the new size. False, leaving the picture
    // empty, for a size below 1 x 1 or beyond the image limits, or storage that cannot be
    // obtained.
    bool create(std::int64_t width, std::int64_t height, PixelLayout layout);
    // The same by bit count: 8, 24 (red, green, blue) or 32; false for any other.
    bool create(std::int64_t width, std::int64_t height, int bitsPerPixel);
    // Empties pixels, palette and metadata.
    void clear();

    // False for more than 256 entries.
    bool setPalette(std::vector<PaletteEntry> entries);

    bool empty() const { return pixels_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    PixelLayout layout() const { return layout_; }
    int bitsPerPixel() const { return empty() ? 0 : 8 * bytesPerPixel(layout_); }
    // Bytes from one row to the next: the rows have no filler.
    std::size_t stride() const { return stride_; }
    const std::vector<PaletteEntry>& palette() const { return palette_; }

    std::uint8_t* row(int r) { return pixels_.data() + static_cast<std::size_t>(r) * stride_; }
    const std::uint8_t* row(int r) const
    {
        return pixels_.data() + static_cast<std::size_t>(r) * stride_;
    }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::span<std::uint8_t> mutablePixels() { return pixels_; }

    // Empty views for an empty picture. A picture passes for its view where one is read.
    PictureView view() const;
    MutablePictureView mutableView();
    operator PictureView() const { return view(); }  // NOLINT: a picture is viewable as it is

    // What the photo carried besides its pixels, as its decoder found it.
    PictureMetadata metadata;

private:
    int width_ = 0;
    int height_ = 0;
    PixelLayout layout_ = PixelLayout::Rgb24;
    std::size_t stride_ = 0;
    std::vector<PaletteEntry> palette_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace zendavo
