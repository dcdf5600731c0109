// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/orientation.h"

#include <algorithm>
#include <cstring>

#include "formats/red_blue_swap.h"

namespace zendavo {
namespace {

// Sideways pictures are copied in square tiles so reads and writes both stay in the cache.
constexpr int kTile = 64;

void mirroredBgr(const std::uint8_t* in, std::uint8_t* out, int width)
{
    const std::uint8_t* p = in + 3 * static_cast<std::size_t>(width - 1);
    for (int x = 0; x < width; ++x, p -= 3, out += 3) {
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
    }
}

// Output row y is stored column sx (y itself, or counted from the right when mirrored); output
// column x is stored row x, or counted from the bottom when flipped. Square tiles keep the
// stored rows a tile reads in the cache while each output row is written straight along.
template <bool kMirrored, bool kFlipped>
void sidewaysRows(const PictureView& image, int firstRow, int rowCount, std::uint8_t* out,
                  std::size_t rowSize)
{
    const int storedWidth = image.width();
    const int storedHeight = image.height();
    const int outWidth = storedHeight;
    const std::ptrdiff_t step = image.stride();
    const int lastRow = firstRow + rowCount - 1;
    for (int tx = 0; tx < outWidth; tx += kTile) {
        const int xCount = std::min(kTile, outWidth - tx);
        const std::uint8_t* firstStored = image.row(kFlipped ? storedHeight - 1 - tx : tx);
        for (int y = firstRow; y <= lastRow; ++y) {
            const int sx = kMirrored ? storedWidth - 1 - y : y;
            const std::uint8_t* p = firstStored + 3 * static_cast<std::size_t>(sx);
            std::uint8_t* o = out + static_cast<std::size_t>(lastRow - y) * rowSize +
                              3 * static_cast<std::size_t>(tx);
            for (int k = 0; k < xCount; ++k, o += 3, p += kFlipped ? -step : step) {
                o[0] = p[2];
                o[1] = p[1];
                o[2] = p[0];
            }
        }
    }
}

}  // namespace

void putUprightBgrRows(const PictureView& image, int orientation, int firstRow, int rowCount,
                       std::uint8_t* out, std::size_t rowSize)
{
    const int o = validOrientation(orientation);
    const int width = turnsSideways(o) ? image.height() : image.width();
    const std::size_t pixelBytes = 3 * static_cast<std::size_t>(width);
    switch (o) {
        case 5: sidewaysRows<false, false>(image, firstRow, rowCount, out, rowSize); break;
        case 6: sidewaysRows<false, true>(image, firstRow, rowCount, out, rowSize); break;
        case 7: sidewaysRows<true, true>(image, firstRow, rowCount, out, rowSize); break;
        case 8: sidewaysRows<true, false>(image, firstRow, rowCount, out, rowSize); break;
        default:
            for (int k = 0; k < rowCount; ++k) {
                const int y = firstRow + rowCount - 1 - k;
                const bool flipped = o == 3 || o == 4;
                const std::uint8_t* in = image.row(flipped ? image.height() - 1 - y : y);
                std::uint8_t* row = out + static_cast<std::size_t>(k) * rowSize;
                if (o == 2 || o == 3)
                    mirroredBgr(in, row, width);
                else
                    swapRedBlue(in, row, static_cast<std::size_t>(width));
            }
            break;
    }
    for (int k = 0; k < rowCount; ++k)
        std::memset(out + static_cast<std::size_t>(k) * rowSize + pixelBytes, 0,
                    rowSize - pixelBytes);
}

}  // namespace zendavo
