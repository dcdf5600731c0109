// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/watermark_scaling.h"

#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zendavo {
namespace {

constexpr int kFilterSupport = 2;  // of both filters, in output pixels when enlarging

// The input range [first, last] that can reach each output position along one axis, widened
// by a pixel so that it always covers the filter's support.
struct Reach {
    std::vector<int> first;
    std::vector<int> last;
};

Reach reachOf(int inputSize, int outputSize)
{
    const double ratio = static_cast<double>(inputSize) / outputSize;
    const double radius = kFilterSupport * std::max(1.0, ratio) + 1;
    Reach reach;
    reach.first.resize(static_cast<std::size_t>(outputSize));
    reach.last.resize(static_cast<std::size_t>(outputSize));
    for (int o = 0; o < outputSize; ++o) {
        const double centre = (o + 0.5) * ratio - 0.5;
        reach.first[static_cast<std::size_t>(o)] =
            std::clamp(static_cast<int>(std::floor(centre - radius)), 0, inputSize - 1);
        reach.last[static_cast<std::size_t>(o)] =
            std::clamp(static_cast<int>(std::ceil(centre + radius)), 0, inputSize - 1);
    }
    return reach;
}

// Counts of non-white pixels over every top-left rectangle, rows counted from the top.
class NonWhiteCounts {
public:
    explicit NonWhiteCounts(const PictureView& picture)
    {
        width_ = picture.width();
        sums_.assign(static_cast<std::size_t>(picture.width() + 1) * static_cast<std::size_t>(picture.height() + 1), 0);
        for (int r = 0; r < picture.height(); ++r) {
            const std::uint8_t* row = picture.row(r);
            std::uint32_t rowCount = 0;
            for (int c = 0; c < picture.width(); ++c, row += 3) {
                rowCount += (row[0] & row[1] & row[2]) != 255;
                at(c + 1, r + 1) = at(c + 1, r) + rowCount;
            }
        }
    }

    bool allWhite(int firstColumn, int lastColumn, int firstRow, int lastRow) const
    {
        return at(lastColumn + 1, lastRow + 1) + at(firstColumn, firstRow) ==
               at(firstColumn, lastRow + 1) + at(lastColumn + 1, firstRow);
    }

private:
    std::uint32_t& at(int c, int r) { return sums_[index(c, r)]; }
    std::uint32_t at(int c, int r) const { return sums_[index(c, r)]; }
    std::size_t index(int c, int r) const
    {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(width_ + 1) + static_cast<std::size_t>(c);
    }

    int width_ = 0;
    std::vector<std::uint32_t> sums_;
};

}  // namespace

ScaledSize scaledWatermarkSize(int width, int height, int photoWidth, int percent)
{
    const std::int64_t w = (std::int64_t{percent} * photoWidth + 50) / 100;
    const std::int64_t scaledWidth = std::max<std::int64_t>(1, w);
    const std::int64_t scaledHeight = width > 0 ? (2 * std::int64_t{height} * scaledWidth + width) / (2 * std::int64_t{width}) : 0;
    return {static_cast<int>(scaledWidth), static_cast<int>(std::max<std::int64_t>(1, scaledHeight))};
}

BmpBuffer resizeWatermark(const BmpBuffer& watermark, ScaledSize size)
{
    const std::optional<PictureView> in = watermark.pixels();
    if (!in || size.width < 1 || size.height < 1) return {};

    // Rows bottom-up as before: stb walks the stored rows from the lowest address.
    BmpBuffer out = blankBmp(size.width, size.height);
    std::optional<MutablePictureView> pixels = out.mutablePixels();
    if (!pixels) return {};
    const int last = in->height() - 1;
    if (!stbir_resize_uint8_generic(in->row(last), in->width(), in->height(),
                                    static_cast<int>(-in->stride()), pixels->row(size.height - 1),
                                    size.width, size.height, static_cast<int>(-pixels->stride()), 3,
                                    STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                    STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr))
        return {};

    // Float rounding or a filter's lobes must not leave a trace where the original is white.
    const NonWhiteCounts counts(*in);
    const Reach columns = reachOf(in->width(), size.width);
    const Reach rows = reachOf(in->height(), size.height);
    for (int r = 0; r < size.height; ++r) {
        // Output row r (from the top) samples the original around its row r * h / h' from the top.
        std::uint8_t* pixel = pixels->row(r);
        const auto ri = static_cast<std::size_t>(r);
        for (int c = 0; c < size.width; ++c, pixel += 3) {
            const auto ci = static_cast<std::size_t>(c);
            if (counts.allWhite(columns.first[ci], columns.last[ci], rows.first[ri], rows.last[ri]))
                pixel[0] = pixel[1] = pixel[2] = 255;
        }
    }
    return out;
}

ScaledWatermarks::ScaledWatermarks(const BmpBuffer& original, int percent, std::size_t byteLimit)
    : original_(original), percent_(percent), byteLimit_(byteLimit)
{
}

std::shared_ptr<const BmpBuffer> ScaledWatermarks::forPhotoWidth(int photoWidth)
{
    const BmpInfo info = readBmpInfo(original_.bytes);
    const ScaledSize size = scaledWatermarkSize(info.width, info.height, photoWidth, percent_);
    std::shared_ptr<Entry> entry;
    {
        const std::lock_guard lock(mutex_);
        std::shared_ptr<Entry>& slot = byWidth_[photoWidth];
        if (!slot) {
            const std::size_t bytes = static_cast<std::size_t>(3 * std::int64_t{size.width} + 3) *
                                      static_cast<std::size_t>(size.height);
            while (!order_.empty() && bytes_ + bytes > byteLimit_) {
                const auto oldest = byWidth_.find(order_.front());
                bytes_ -= oldest->second->bytes;
                byWidth_.erase(oldest);
                order_.pop_front();
            }
            std::shared_ptr<Entry>& fresh = byWidth_[photoWidth];  // the map may have changed
            fresh = std::make_shared<Entry>();
            fresh->bytes = bytes;
            bytes_ += bytes;
            order_.push_back(photoWidth);
            entry = fresh;
        } else {
            entry = slot;
        }
    }
    // Other widths go on meanwhile; the same width waits for the one resampling it.
    std::call_once(entry->made, [this, &entry, size] {
        entry->picture = resizeWatermark(original_, size);
        ++resized_;
    });
    return {entry, &entry->picture};
}

std::size_t ScaledWatermarks::resizedCount() const
{
    return resized_;
}

}  // namespace zendavo
