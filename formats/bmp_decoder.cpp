// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/bmp_decoder.h"

#include <algorithm>

#include "util/byte_order.h"
#include "imaging/image_limits.h"
#include "formats/red_blue_swap.h"
#include "imaging/bmp_buffer.h"

namespace zendavo {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoFieldsNeeded = 20;  // up to and including biCompression

}  // namespace

bool BmpDecoder::start()
{
    if (data_.size() < kFileHeaderSize) return false;
    // Both the "BM" and "BA" signatures are accepted.
    if (data_[0] != 'B' || (data_[1] != 'M' && data_[1] != 'A')) return false;
    // The pixel offset at byte 10 also sets where the header block ends: it takes up everything
    // between the 14-byte file header and the pixels.
    pixelOffset_ = le32(data_, 10);
    if (pixelOffset_ < kFileHeaderSize + kCoreHeaderSize) return false;
    const std::uint32_t blockSize = pixelOffset_ - kFileHeaderSize;

    // Fields past the end of a short block read as zero.
    const std::size_t wanted = std::min<std::size_t>(blockSize, kInfoFieldsNeeded);
    // At most 20 header bytes are read, and they must lie inside the data; a 12-byte block reads
    // only its 12.
    if (data_.size() - kFileHeaderSize < wanted) return false;
    const std::span<const std::uint8_t> block = data_.subspan(kFileHeaderSize, wanted);
    int bitCount = 0;
    std::int64_t width = 0, height = 0;
    // The header's first field is its own size; 12 marks the core header, with 16-bit sizes and
    // rows always stored bottom-up.
    if (le32(block, 0) == kCoreHeaderSize) {
        width = le16(block, 4);
        height = le16(block, 6);
        bitCount = le16(block, 10);
        topDown_ = false;
    } else {
        // Any other header must supply all 20 bytes up to the compression field.
        if (blockSize < kInfoFieldsNeeded) return false;
        const auto storedWidth = static_cast<std::int32_t>(le32(block, 4));
        const auto storedHeight = static_cast<std::int32_t>(le32(block, 8));
        const std::uint32_t compression = le32(block, 16);
        // Widths below 1, a zero height and compression values above 3 are refused.
        if (storedWidth < 1 || storedHeight == 0 || compression > 3) return false;
        width = storedWidth;
        // A negative height means rows stored top-down; it is widened to 64 bits before negating,
        // so INT32_MIN cannot overflow.
        height = storedHeight < 0 ? -std::int64_t{storedHeight} : storedHeight;
        topDown_ = storedHeight < 0;
        bitCount = le16(block, 14);
    }
    // Only 24 bits per pixel pass, and the size must be within the image limits.
    if (bitCount != 24 || !withinImageLimits(width, height)) return false;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    return true;
}

bool BmpDecoder::decode(Picture& target)
{
    const std::int64_t rowBytes = bmpStride(width_);
    const std::int64_t height = height_;
    const auto length = static_cast<std::int64_t>(data_.size());
    // A file too short for its rows fails here, before the picture is allocated.
    if (length < pixelOffset_ + rowBytes * height || !target.create(width_, height_, 24))
        return false;
    for (std::int64_t stored = 0; stored < height; ++stored) {
        // Bottom-up files store the last row first: with a height of 3, stored row 0 fills image
        // row 2.
        const auto imageRow = static_cast<int>(topDown_ ? stored : height - 1 - stored);
        const auto at = static_cast<std::size_t>(pixelOffset_ + stored * rowBytes);
        swapRedBlue(data_.data() + at, target.row(imageRow), static_cast<std::size_t>(width_));
    }
    return true;
}

void BmpDecoder::finish()
{
    pixelOffset_ = 0;
    topDown_ = false;
}

}  // namespace zendavo
