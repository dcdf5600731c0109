// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/source_bytes.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>

#include "util/c_file.h"

namespace zendavo {

SourceBytes::SourceBytes(std::FILE* file) : file_(file)
{
    const std::int64_t length = file ? fileLength(file) : -1;
    // A length the file cannot give, or a zero length, makes size 0, so every read returns
    // nothing.
    size_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
}

std::size_t SourceBytes::read(void* into, std::size_t count)
{
    // Reads are clipped to the size: at position 100 of 120, asking for 50 gives 20.
    const std::uint64_t left = position_ < size_ ? size_ - position_ : 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, count));
    if (n == 0 || failed()) return 0;
    if (!file_) {
        std::memcpy(into, memory_.data() + position_, n);
        position_ += n;
        return n;
    }
    const auto at = static_cast<std::int64_t>(position_);
    // The file is sought only when it is not already at the position. A failed seek leaves where
    // it stands unknown.
    if (filePosition_ != at && ::fseeko(file_, static_cast<off_t>(at), SEEK_SET) != 0) {
        filePosition_ = -1;
        return 0;
    }
    const std::size_t got = std::fread(into, 1, n, file_);
    position_ += got;
    // After a short read the file may stand anywhere.
    filePosition_ = got == n ? static_cast<std::int64_t>(position_) : -1;
    return got;
}

std::size_t SourceBytes::peek(std::span<std::uint8_t> into)
{
    const std::uint64_t kept = position_;
    // Reads from 0 through read, so the clipping and file seeking apply, and then puts the
    // position back.
    position_ = 0;
    const std::size_t got = read(into.data(), into.size());
    position_ = kept;
    return got;
}

std::FILE* SourceBytes::fileAtStart()
{
    // The codec will move the file, so the next read must seek.
    filePosition_ = -1;
    if (!file_ || ::fseeko(file_, 0, SEEK_SET) != 0) return nullptr;
    return file_;
}

}  // namespace zendavo
