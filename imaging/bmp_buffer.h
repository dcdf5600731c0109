// SPDX-License-Identifier: GPL-3.0-or-later
// A complete uncompressed 24-bit .bmp file held in memory: the one place that writes and reads
// the BMP headers, and the view through which its bottom-up pixels are reached top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imaging/picture.h"

namespace zendavo {

inline constexpr std::size_t kBmpHeaderSize = 54;

// Values of a BMP header. Derived sizes are 64-bit so that no header can make them overflow.
struct BmpInfo {
    std::int16_t bitCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int16_t pixelOffset = 0;  // low half of bfOffBits
    std::int64_t stride = 0;       // 3 * width + (width & 3): one stored row, padded to 4
    std::int64_t pixelEnd = 0;     // one past the last byte of the pixel array
};

// One stored 24-bit row: 3 x width rounded up to a multiple of 4.
constexpr std::int64_t bmpStride(std::int64_t width)
{
    return 3 * width + (width & 3);
}

// Never fails: bytes past the end of the buffer read as zero.
BmpInfo readBmpInfo(std::span<const std::uint8_t> buffer);

// A 24-bit bitmap whose whole pixel array lies inside a buffer of bufferSize bytes.
bool isUsableBitmap(const BmpInfo& info, std::size_t bufferSize);

// The file and information headers of a width x height 24-bit bottom-up file with its rows
// right after them.
void putBmpHeaders(std::span<std::uint8_t, kBmpHeaderSize> at, int width, int height);

// The pixels of a usable 24-bit bitmap in `bmp` as blue, green, red rows, top row first (the
// stride is negative: the file stores the bottom row first). Nothing when it is not usable.
std::optional<PictureView> bmpPixels(std::span<const std::uint8_t> bmp);
std::optional<MutablePictureView> bmpPixels(std::span<std::uint8_t> bmp);

// The whole file: 14-byte file header, 40-byte info header, bottom-up rows, trailing bytes.
struct BmpBuffer {
    std::vector<std::uint8_t> bytes;

    bool empty() const { return bytes.empty(); }
    std::size_t size() const { return bytes.size(); }
    std::span<const std::uint8_t> view() const { return bytes; }
    std::optional<PictureView> pixels() const { return bmpPixels(view()); }
    std::optional<MutablePictureView> mutablePixels() { return bmpPixels(std::span(bytes)); }
};

// A width x height file with its headers and every pixel and filler byte zero. Throws
// std::bad_alloc when the storage cannot be obtained.
BmpBuffer blankBmp(int width, int height);

}  // namespace zendavo
