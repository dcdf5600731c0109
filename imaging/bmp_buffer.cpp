// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/bmp_buffer.h"

#include <algorithm>
#include <limits>

#include "util/byte_order.h"
#include "util/large_buffer.h"

namespace zendavo {
namespace {

// Returns base + a * b, or an int64 limit when the product or the sum overflows: min when a and b
// differ in sign, max otherwise.
std::int64_t saturatedMultiplyAdd(std::int64_t base, std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    std::int64_t sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(base, product, &sum))
        return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                                  : std::numeric_limits<std::int64_t>::max();
    return sum;
}

template <typename Byte>
std::optional<BasicPictureView<Byte>> pixelsOf(std::span<Byte> bmp)
{
    const BmpInfo info = readBmpInfo(bmp);
    if (!isUsableBitmap(info, bmp.size())) return std::nullopt;
    // The top row is the last one stored, starting one stride before pixelEnd, and the negative
    // stride walks back towards pixelOffset. For example, width 2 gives stride 8; with height 3
    // and offset 54, pixelEnd is 78 and the top row starts at 70.
    return BasicPictureView<Byte>::over(bmp, static_cast<std::size_t>(info.pixelEnd - info.stride),
                                        -static_cast<std::ptrdiff_t>(info.stride), info.width,
                                        info.height, PixelLayout::Bgr24);
}

}  // namespace

BmpInfo readBmpInfo(std::span<const std::uint8_t> buffer)
{
    BmpInfo info;
    info.bitCount = static_cast<std::int16_t>(le16(buffer, 28));
    info.width = static_cast<std::int32_t>(le32(buffer, 18));
    info.height = static_cast<std::int32_t>(le32(buffer, 22));
    // Only the low 16 bits of the offset are read. The int16 cast turns offsets of 32768 and more
    // negative, which isUsableBitmap rejects.
    info.pixelOffset = static_cast<std::int16_t>(le16(buffer, 10));
    const std::int64_t width = info.width;
    // For example, width 5 gives 15 + 1 = 16 bytes, a multiple of 4.
    info.stride = bmpStride(width);
    // Because pixelEnd saturates, a huge stride times height gives max, and no buffer size can
    // pass the check against it.
    info.pixelEnd = saturatedMultiplyAdd(info.pixelOffset, info.stride, info.height);
    return info;
}

bool isUsableBitmap(const BmpInfo& info, std::size_t bufferSize)
{
    if (info.bitCount != 24 || info.width < 1 || info.height < 1 || info.pixelOffset < 0)
        return false;
    return info.pixelEnd <= static_cast<std::int64_t>(bufferSize);
}

void putBmpHeaders(std::span<std::uint8_t, kBmpHeaderSize> at, int width, int height)
{
    // Zeroing leaves compression at 0 (uncompressed) and the image size, resolution and colour
    // counts at zero.
    std::fill(at.begin(), at.end(), std::uint8_t{0});
    const auto pixelBytes =
        static_cast<std::size_t>(bmpStride(width)) * static_cast<std::size_t>(height);
    at[0] = 'B';
    at[1] = 'M';
    // The file size is the headers plus the padded rows; for example, 2 x 3 gives 54 + 8 * 3 = 78.
    putLe32(at, 2, static_cast<std::uint32_t>(kBmpHeaderSize + pixelBytes));
    putLe32(at, 10, kBmpHeaderSize);
    // 40 is the size of the information header; plane count 1 and 24 bits follow it.
    putLe32(at, 14, 40);
    putLe32(at, 18, static_cast<std::uint32_t>(width));
    putLe32(at, 22, static_cast<std::uint32_t>(height));
    putLe16(at, 26, 1);
    putLe16(at, 28, 24);
}

std::optional<PictureView> bmpPixels(std::span<const std::uint8_t> bmp)
{
    return pixelsOf(bmp);
}

std::optional<MutablePictureView> bmpPixels(std::span<std::uint8_t> bmp)
{
    return pixelsOf(bmp);
}

BmpBuffer blankBmp(int width, int height)
{
    BmpBuffer bmp;
    // The buffer size matches the file size that putBmpHeaders writes into the header.
    resizeLargeBuffer(bmp.bytes, kBmpHeaderSize + static_cast<std::size_t>(bmpStride(width)) *
                                                      static_cast<std::size_t>(height));
    putBmpHeaders(std::span<std::uint8_t, kBmpHeaderSize>(bmp.bytes.data(), kBmpHeaderSize), width,
                  height);
    return bmp;
}

}  // namespace zendavo
