// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/pcx_decoder.h"

#include <algorithm>
#include <new>
#include <vector>

#include "util/byte_order.h"
#include "imaging/image_limits.h"

namespace zendavo {

// Bytes below 0xC0 are literal samples. A byte with its top two bits set gives a run length in its
// low six bits for the byte that follows: 0xC5 0x20 writes five 0x20 samples.
bool decodePcxLine(std::span<const std::uint8_t> data, std::size_t& position,
                   std::span<std::uint8_t> line)
{
    std::size_t filled = 0;
    while (filled < line.size()) {
        if (position >= data.size()) return false;
        const std::uint8_t code = data[position++];
        if (code < 0xC0) {
            line[filled++] = code;
            continue;
        }
        if (position >= data.size()) return false;
        const std::uint8_t value = data[position++];
        // A run longer than what is left of the line is cut at the line's end and the rest is
        // discarded. A length of 0 (code 0xC0) writes nothing but still uses up its value byte.
        const std::size_t run = std::min<std::size_t>(code & 0x3F, line.size() - filled);
        std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(filled), run, value);
        filled += run;
    }
    return true;
}

bool PcxDecoder::start()
{
    // Byte 0 must be 0x0A. The bounds are inclusive, so xMin 0 and xMax 99 give a width of 100.
    if (data_.size() < kHeaderSize || data_[0] != 0x0A) return false;
    const std::span<const std::uint8_t> header = data_.first(kHeaderSize);
    const std::int64_t xMin = le16(header, 4), yMin = le16(header, 6);
    const std::int64_t xMax = le16(header, 8), yMax = le16(header, 10);
    const std::int64_t width = xMax - xMin + 1;
    const std::int64_t height = yMax - yMin + 1;
    planes_ = header[65];
    bytesPerLine_ = le16(header, 66);
    // Bits per sample times planes. Only a product of 8 or 24 passes the check below.
    depth_ = header[3] * header[65];
    // A side of one pixel, where max equals min, is refused here.
    if (xMax == xMin || yMax == yMin || (depth_ != 8 && depth_ != 24)) return false;
    if (!withinImageLimits(width, height)) return false;
    // Every image row is taken from inside its decoded line (or plane, for 24 bits).
    const std::size_t reach = depth_ == 8 ? planes_ * bytesPerLine_ : bytesPerLine_;
    // For 8 bits the row is copied from the whole decoded line, all planes together. For 24 bits
    // it is copied from each plane, so one plane alone must be as long as the width.
    if (reach < static_cast<std::size_t>(width)) return false;
    // The run-length data must be able to fill every line before the picture is made.
    const std::int64_t lineBytes = static_cast<std::int64_t>(depth_ == 8 ? planes_ : 3) *
                                   static_cast<std::int64_t>(bytesPerLine_);
    const std::int64_t dataBytes =
        static_cast<std::int64_t>(data_.size()) - static_cast<std::int64_t>(kHeaderSize);
    // Each data byte yields at most 63 samples, so 1000 data bytes can fill at most 63000 line
    // bytes. A header whose lines need more is refused before any allocation.
    if (dataBytes < 1 || lineBytes * height > kMaxSamplesPerByte * dataBytes) return false;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    return true;
}

bool PcxDecoder::decode(Picture& target)
{
    try {
        // start has left depth_ at 8 or 24. An allocation failure in either reader becomes a
        // refusal.
        return depth_ == 8 ? readIndexed(target) : readPlanes(target);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool PcxDecoder::readIndexed(Picture& target)
{
    // The last 768 bytes of the file are the palette, so the run-length data is whatever lies
    // between header and palette. At least one data byte is required.
    if (data_.size() < kHeaderSize + kPaletteSize + 1) return false;
    const std::span<const std::uint8_t> data =
        data_.subspan(kHeaderSize, data_.size() - kHeaderSize - kPaletteSize);
    const std::span<const std::uint8_t> paletteBytes = data_.last(kPaletteSize);
    std::vector<PaletteEntry> palette(256);
    for (std::size_t k = 0; k < palette.size(); ++k)
        palette[k] = {paletteBytes[3 * k], paletteBytes[3 * k + 1], paletteBytes[3 * k + 2]};
    if (!target.create(width_, height_, 8) || !target.setPalette(std::move(palette)))
        return false;

    // One line holds all planes back to back. Only its first width_ bytes become the row.
    std::vector<std::uint8_t> line(planes_ * bytesPerLine_);
    std::size_t position = 0;
    for (int r = 0; r < height_; ++r) {
        if (!decodePcxLine(data, position, line)) return false;
        std::copy_n(line.begin(), width_, target.row(r));
    }
    return true;
}

bool PcxDecoder::readPlanes(Picture& target)
{
    if (data_.size() <= kHeaderSize) return false;
    const std::span<const std::uint8_t> data = data_.subspan(kHeaderSize);
    if (!target.create(width_, height_, 24)) return false;

    // The three planes of a line are decoded in one call, red, green and blue in turn, each
    // bytesPerLine_ long.
    std::vector<std::uint8_t> line(3 * bytesPerLine_);
    const std::uint8_t* red = line.data();
    const std::uint8_t* green = red + bytesPerLine_;
    const std::uint8_t* blue = green + bytesPerLine_;
    std::size_t position = 0;
    for (int r = 0; r < height_; ++r) {
        if (!decodePcxLine(data, position, line)) return false;
        std::uint8_t* out = target.row(r);
        // Interleaves the planes into red, green, blue pixels. start checked that bytesPerLine_ is
        // at least the width.
        for (std::int64_t x = 0; x < width_; ++x, out += 3) {
            out[0] = red[x];
            out[1] = green[x];
            out[2] = blue[x];
        }
    }
    return true;
}

void PcxDecoder::finish()
{
    // Clears the per-file header fields that start filled in.
    bytesPerLine_ = planes_ = 0;
    depth_ = 0;
}

}  // namespace zendavo
