// SPDX-License-Identifier: GPL-3.0-or-later
// One decoder on arbitrary file content, the way the converter drives it: straight from the
// input bytes, no file in between.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/picture.h"

namespace zendavo::fuzz {

template <typename Decoder>
int decodeWith(const std::uint8_t* data, std::size_t size, std::size_t minimumLength = 0)
{
    std::span<const std::uint8_t> input(data, size);
    // Inputs shorter than a format's smallest file are its beginning; the rest reads as zeros.
    std::vector<std::uint8_t> padded;
    if (minimumLength > size) {
        padded.assign(minimumLength, 0);
        std::copy(input.begin(), input.end(), padded.begin());
        input = padded;
    }
    Decoder decoder;
    if (!decoder.open(input)) return 0;
    const int width = decoder.width();
    const int height = decoder.height();
    Picture image;
    // A picture read is the size open announced.
    if (decoder.read(image) && (image.width() != width || image.height() != height)) __builtin_trap();
    decoder.close();
    return 0;
}

}  // namespace zendavo::fuzz
