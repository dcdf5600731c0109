// SPDX-License-Identifier: GPL-3.0-or-later
// A picture file's bytes as a decoder reads them: held in memory, or read from an open file as
// the decoder asks for them, so that a photo need not be held whole beside its pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

namespace zendavo {

class SourceBytes {
public:
    SourceBytes() = default;
    explicit SourceBytes(std::span<const std::uint8_t> bytes) : memory_(bytes), size_(bytes.size())
    {
    }
    // Read from its start. The size is the file's when this is made: a file that grows meanwhile
    // is read up to it, one that shrinks reads short.
    explicit SourceBytes(std::FILE* file);

    bool fromFile() const { return file_ != nullptr; }
    // Empty when the bytes come from a file.
    std::span<const std::uint8_t> memory() const { return memory_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t position() const { return position_; }

    // Up to `count` bytes from the position on: fewer at the end, none after a read error.
    std::size_t read(void* into, std::size_t count);
    // Any position from 0 on; reads past the end give nothing.
    void seek(std::uint64_t at) { position_ = at; }
    // The first bytes, for telling formats apart; the position stays.
    std::size_t peek(std::span<std::uint8_t> into);
    // The file at its start, for a codec that reads it itself; null for bytes in memory. The
    // position is unknown afterwards until the next seek.
    std::FILE* fileAtStart();
    // True when reading the file failed (not merely ended).
    bool failed() const { return file_ != nullptr && std::ferror(file_) != 0; }

private:
    std::span<const std::uint8_t> memory_;
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    // Where the file itself stands, so that sequential reads need no seek.
    std::int64_t filePosition_ = -1;
};

}  // namespace zendavo
