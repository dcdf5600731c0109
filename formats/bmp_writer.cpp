// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/bmp_writer.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "util/large_buffer.h"
#include "formats/orientation.h"

namespace zendavo {
namespace {

// Rows are gathered into blocks of about this size so the file is written in a few large calls.
constexpr std::size_t kBlockBytes = 4 << 20;

}  // namespace

bool BmpWriter::open(const std::filesystem::path& path, const PictureView& image, int bitCount,
                     int orientation)
{
    // A file left open by an earlier open is dropped first.
    close();
    if (image.empty() || image.width() < 1 || image.height() < 1 || bitCount != 24 ||
        image.layout() != PixelLayout::Rgb24 || !file_.open(path))
        return false;
    image_ = image;
    orientation_ = validOrientation(orientation);
    return true;
}

bool BmpWriter::write()
{
    if (image_.empty() || !file_.isOpen()) return false;
    const PictureView& image = image_;
    const bool sideways = turnsSideways(orientation_);
    // Orientations that turn the picture sideways swap the output's width and height.
    const int width = sideways ? image.height() : image.width();
    const int height = sideways ? image.width() : image.height();
    const std::size_t rowSize = bmpRowSize(width);
    // For example a width of 1000 gives 3000-byte rows and 1398 rows per 4 MiB block; a row wider
    // than a block still gets one row per block.
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, kBlockBytes / rowSize);
    bool ok = true;
    try {
        std::array<std::uint8_t, kBmpHeaderSize> headers{};
        putBmpHeaders(headers, width, height);
        ok = file_.write(headers);
        std::vector<std::uint8_t> block;
        // The buffer holds a block or the whole picture, whichever is smaller.
        resizeLargeBuffer(block, rowSize * std::min<std::size_t>(rowsPerBlock, height));
        // Stored rows run from the bottom of the picture to the top.
        for (int done = 0; ok && done < height;) {
            const int rows = static_cast<int>(std::min<std::size_t>(rowsPerBlock, height - done));
            // Blocks go from the picture's bottom up: with a height of 3000 and 1398 rows per
            // block, the first block holds rows 1602 to 2999.
            putUprightBgrRows(image, orientation_, height - done - rows, rows, block.data(),
                              rowSize);
            ok = file_.write(std::span(block.data(), rows * rowSize));
            done += rows;
        }
    } catch (const std::bad_alloc&) {
        // A failed allocation counts as a failed write instead of escaping to the caller.
        ok = false;
    }
    // The file is put in place only when every write succeeded.
    ok = ok && file_.commit();
    close();
    return ok;
}

void BmpWriter::close()
{
    file_.abandon();
    image_ = {};
    orientation_ = 1;
}

}  // namespace zendavo
