// SPDX-License-Identifier: GPL-3.0-or-later
// Rows of interleaved samples as the newer codecs hand them out (RGB or RGBA, 8 bits, or 16-bit
// little-endian words holding a smaller sample), laid into 24-bit rows over white.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/over_white.h"

namespace zendavo {

// A sample of `bits` bits (1..16) scaled to 8, rounded to nearest.
constexpr std::uint8_t scaledSample(unsigned value, int bits)
{
    const unsigned top = (1u << bits) - 1;
    if (value > top) value = top;
    return static_cast<std::uint8_t>((value * 255u + top / 2) / top);
}

struct InterleavedLayout {
    int channels = 3;  // 3: RGB, 4: RGBA
    int bits = 8;      // significant bits of each sample; above 8 they take two bytes
    bool premultiplied = false;
};

constexpr std::size_t interleavedBytes(const InterleavedLayout& layout)
{
    return static_cast<std::size_t>(layout.channels) * (layout.bits > 8 ? 2 : 1);
}

// `in` holds width pixels of `layout`; `out` receives width pixels of red, green, blue.
inline void putInterleavedRow(const std::uint8_t* in, const InterleavedLayout& layout,
                              std::uint8_t* out, std::size_t width)
{
    const bool wide = layout.bits > 8;
    const auto sample = [&](std::size_t k) -> std::uint8_t {
        if (!wide) return in[k];
        return scaledSample(
            static_cast<unsigned>(in[2 * k]) | (static_cast<unsigned>(in[2 * k + 1]) << 8),
            layout.bits);
    };
    const auto channels = static_cast<std::size_t>(layout.channels);
    for (std::size_t x = 0; x < width; ++x, out += 3) {
        const std::size_t k = x * channels;
        if (channels < 4) {
            out[0] = sample(k);
            out[1] = sample(k + 1);
            out[2] = sample(k + 2);
            continue;
        }
        const unsigned alpha = sample(k + 3);
        for (std::size_t c = 0; c < 3; ++c)
            out[c] = layout.premultiplied ? premultipliedOverWhite(sample(k + c), alpha)
                                          : overWhite(sample(k + c), alpha);
    }
}

}  // namespace zendavo
