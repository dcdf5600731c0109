// SPDX-License-Identifier: GPL-3.0-or-later
// Little-endian fields of file headers, read and written at an offset into a byte span. Reads
// are bounds-checked: a byte past the end of the span reads as zero, so a short or damaged
// header gives zeros instead of a read outside its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zendavo {

// The unsigned value of `count` (at most 4) bytes at `offset`, lowest byte first.
inline std::uint32_t readLe(std::span<const std::uint8_t> bytes, std::size_t offset,
                            std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < count && k < 4; ++k)
        if (offset < bytes.size() && k < bytes.size() - offset)
            value |= std::uint32_t{bytes[offset + k]} << (8 * k);
    return value;
}

inline std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(readLe(bytes, offset, 2));
}

inline std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return readLe(bytes, offset, 4);
}

// Writes `count` (at most 4) bytes of `value` at `offset`; false, writing nothing, when they
// do not all fit.
inline bool putLe(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value,
                  std::size_t count)
{
    if (count > 4 || offset > bytes.size() || count > bytes.size() - offset) return false;
    for (std::size_t k = 0; k < count; ++k)
        bytes[offset + k] = static_cast<std::uint8_t>(value >> (8 * k));
    return true;
}

inline bool putLe16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    return putLe(bytes, offset, value, 2);
}

inline bool putLe32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    return putLe(bytes, offset, value, 4);
}

}  // namespace zendavo
