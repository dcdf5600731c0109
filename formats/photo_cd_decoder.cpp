// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/photo_cd_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace zendavo {
namespace {

// Compared as its seven characters, without the terminating zero, at kSignatureOffset.
constexpr char kSignature[] = "PCD_IPI";
constexpr std::size_t kSignatureLength = sizeof kSignature - 1;

// Rounds half up and clamps, so -3.2 becomes 0 and 300.7 becomes 255.
std::uint8_t toSample(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
}

bool hasImagePacSignature(std::span<const std::uint8_t> bytes)
{
    const auto at = static_cast<std::size_t>(PhotoCdDecoder::kSignatureOffset);
    return bytes.size() >= at + kSignatureLength &&
           std::memcmp(bytes.data() + at, kSignature, kSignatureLength) == 0;
}

}  // namespace

// Luma is scaled by 1.407488 and the chroma samples are centred on 156 and 137. Luma 100 with
// chroma 156 and 137 gives 140.7488 in every channel, which rounds to 141.
Rgb24 photoCdPixel(int luma, int chroma1, int chroma2)
{
    const double y = 1.407488 * luma;
    const double c1 = chroma1 - 156;
    const double c2 = chroma2 - 137;
    return {toSample(y + 1.3230336 * c2 + 0.0000256 * c1),
            toSample(y - 0.67392 * c2 - 0.3954176 * c1),
            toSample(y + 0.0000256 * c2 + 2.0360448 * c1)};
}

bool PhotoCdDecoder::start()
{
    // Without the signature any large file would turn into a picture of noise.
    if (static_cast<std::int64_t>(data_.size()) < kMinLength || !hasImagePacSignature(data_))
        return false;
    width_ = kWidth;
    height_ = kHeight;
    return true;
}

bool PhotoCdDecoder::decode(Picture& target)
{
    // start saw the whole Base image inside the bytes.
    bool ok = static_cast<std::int64_t>(data_.size()) >= kMinLength &&
              target.create(kWidth, kHeight, 24);
    // Each group of 3 x 768 bytes holds two luma rows, then 384 first-chroma samples and 384
    // second-chroma samples shared by both rows. The 256 groups give the 512 rows.
    for (int g = 0; ok && g < kHeight / 2; ++g) {
        const std::span<const std::uint8_t> group = data_.subspan(
            static_cast<std::size_t>(kBaseOffset + g * kGroupBytes), kGroupBytes);
        const std::uint8_t* chroma1 = group.data() + 2 * kWidth;
        const std::uint8_t* chroma2 = chroma1 + kWidth / 2;
        for (int half = 0; ok && half < 2; ++half) {
            const std::uint8_t* luma = group.data() + half * kWidth;
            std::uint8_t* out = target.row(2 * g + half);
            for (int x = 0; x < kWidth; ++x, out += 3) {
                // Each chroma sample covers a column pair, so x / 2 selects it: pixels 0 and 1
                // share chroma index 0.
                const Rgb24 p = photoCdPixel(luma[x], chroma1[x / 2], chroma2[x / 2]);
                out[0] = p.red;
                out[1] = p.green;
                out[2] = p.blue;
            }
        }
    }
    return ok;
}

}  // namespace zendavo
