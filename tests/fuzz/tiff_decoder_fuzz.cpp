// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoder_fuzz.h"
#include "fuzz_target.h"
#include "formats/tiff_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Runs the TIFF decoder with no minimum length, so short inputs are not padded.
    return zendavo::fuzz::decodeWith<zendavo::TiffDecoder>(data, size);
}
