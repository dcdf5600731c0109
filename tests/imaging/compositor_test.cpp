// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/compositor.h"

#include <gtest/gtest.h>

#include "support/bmp_fixture.h"

namespace zendavo {
namespace {

using testing::Rgb;
using testing::makeBmp;
using testing::makeSolidBmp;
using testing::pixelAt;

// A source whose every pixel is distinct, so a misplaced write shows.
BmpBuffer patternedSource(int width, int height)
{
    // Each channel is computed in int and narrowed by the cast, so it wraps modulo 256 once it
    // passes 255; for example column 40, row 0 gives red 280, stored as 24.
    return makeBmp(width, height, [](int c, int r) {
        return Rgb{static_cast<std::uint8_t>(c * 7 + r), static_cast<std::uint8_t>(200 - r),
                   static_cast<std::uint8_t>(c + r * 3)};
    });
}

// Both bytes promote to int, so the product (at most 65025) cannot overflow, and integer division
// floors it: 128 and 200 give 25600 / 255 = 100.39, so 100.
std::uint8_t product(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a * b / 255); }

// True when every pixel of `result` is the source's, except those with drawn(c, r), which
// must be the product of the source and the watermark pixel at markAt(c, r).
void expectDrawnExactly(const BmpBuffer& result, const BmpBuffer& source, const BmpBuffer& mark,
                        const std::function<bool(int, int)>& drawn,
                        const std::function<std::pair<int, int>(int, int)>& markAt)
{
    // The loops take their bounds from the source header, so only pixels inside the photo are
    // checked and drawn and markAt are never asked about points outside it; this is what lets a
    // watermark rectangle hang past any edge.
    const BmpInfo info = readBmpInfo(source.bytes);
    for (int r = 0; r < info.height; ++r)
        for (int c = 0; c < info.width; ++c) {
            const Rgb s = pixelAt(source, c, r);
            Rgb want = s;
            if (drawn(c, r)) {
                // markAt only matters for drawn pixels: it gives the watermark column and row
                // whose value should have been multiplied into this photo pixel.
                const auto [mc, mr] = markAt(c, r);
                const Rgb m = pixelAt(mark, mc, mr);
                want = {product(m.r, s.r), product(m.g, s.g), product(m.b, s.b)};
            }
            // In a function returning void, ASSERT_EQ returns from this helper at the first wrong
            // pixel, so one misplaced rectangle is reported once rather than thousands of times.
            ASSERT_EQ(pixelAt(result, c, r), want) << "column " << c << " row " << r;
        }
}

// Position 1 with zero margins lays the 256 by 256 watermark exactly over the photo, so pixel (c,
// r) is grey c times grey r. Row 255 is pure white, the default key, and may be skipped, but c *
// 255 / 255 equals c, so the expectation holds either way.
TEST(Compositor, ChannelArithmeticIsTheFloorOfTheProduct)
{
    // Source column c holds grey c, watermark row r holds grey r: every pair of byte values.
    const auto source = makeBmp(256, 256, [](int c, int) {
        const auto v = static_cast<std::uint8_t>(c);
        return Rgb{v, v, v};
    });
    const auto mark = makeBmp(256, 256, [](int, int r) {
        const auto v = static_cast<std::uint8_t>(r);
        return Rgb{v, v, v};
    });
    const BmpBuffer result = composite(source, mark, {1, 0, 0});
    // Asserted first so the pixel loop below reads a buffer laid out like the source.
    ASSERT_EQ(result.size(), source.size());
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(pixelAt(result, c, r).g, c * r / 255) << c << " x " << r;
}

TEST(Compositor, ArithmeticTable)
{
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{128, 200}, {254, 254}, {1, 254},
                                                           {255, 77}, {0, 77}};
    // Each expected red is the floored product: 128 * 200 / 255 = 100.39 -> 100, 254 * 254 / 255 =
    // 253.004 -> 253, 1 * 254 / 255 -> 0, 255 * 77 / 255 = 77, 0 * 77 -> 0.
    const std::uint8_t want[] = {100, 253, 0, 77, 0};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto [m, s] = cases[k];
        const auto source = makeSolidBmp(1, 1, {s, s, s});
        // Blue 0 keeps every watermark pixel away from white, so each case is multiplied rather
        // than skipped, and the output blue, 0 times the source, must come out 0.
        const auto mark = makeSolidBmp(1, 1, {m, m, 0});
        const Rgb out = pixelAt(composite(source, mark, {1, 0, 0}), 0, 0);
        EXPECT_EQ(out.r, want[k]) << int(m) << " x " << int(s);
        EXPECT_EQ(out.b, 0);
    }
}

TEST(Compositor, SamplePicturesAtDefaultsDrawOnlyTheirRectangle)
{
    // A 131 by 47 watermark on a 650 by 450 photo at the default settings lands at column 499, row
    // 393, the point the placement tests give for the defaults, so columns 499 to 629 and rows 393
    // to 439 are drawn.
    const auto source = patternedSource(650, 450);
    const auto mark = makeBmp(131, 47, [](int c, int r) {
        // Two of every three watermark pixels are white; skipped or multiplied, 255 * s / 255 is
        // s, so this check catches writes outside the rectangle or from the wrong watermark pixel.
        return (c + r) % 3 ? Rgb{255, 255, 255} : Rgb{static_cast<std::uint8_t>(c), 40, 90};
    });
    int warnings = 0;
    const BmpBuffer result = composite(source, mark, WatermarkSettings{}, [&](SizeWarning) { ++warnings; });
    // Smaller than the photo both ways, so no size warning.
    EXPECT_EQ(warnings, 0);
    expectDrawnExactly(
        result, source, mark,
        [](int c, int r) { return c >= 499 && c < 630 && r >= 393 && r < 440; },
        [](int c, int r) { return std::pair{c - 499, r - 393}; });
}

TEST(Compositor, HeaderPaddingAndTrailingBytesAreKept)
{
    // Rows are 16 bytes, so four rows occupy offsets 54 to 117 after the 54 bytes of headers.
    const auto source = makeSolidBmp(5, 4, {10, 20, 30}, 3);  // 5 wide: one padding byte a row
    // An all-black watermark at position 1 covers the whole photo and multiplies every colour to
    // 0, so any byte that is not 0 afterwards must be one the compositor has to leave alone.
    const auto mark = makeSolidBmp(5, 4, {0, 0, 0});
    const BmpBuffer result = composite(source, mark, {1, 0, 0});
    ASSERT_EQ(result.size(), source.size());
    const BmpInfo info = readBmpInfo(source.bytes);
    for (std::size_t k = 0; k < source.size(); ++k) {
        // Offsets from 54 fall into rows of 16, where 0 to 14 are colour and 15 is padding: offset
        // 69 is 15 into the first row, padding, while 70 starts the second row.
        const bool pixelByte = k >= 54 && k < 54 + 16 * 4 && (k - 54) % 16 < 15;
        if (pixelByte)
            EXPECT_EQ(result.bytes[k], 0) << k;
        else
            EXPECT_EQ(result.bytes[k], source.bytes[k]) << k;
    }
    // The header's pixel array ends where the loop's pixel range ends, so every other byte really
    // is header, padding or trailing data.
    EXPECT_EQ(info.pixelEnd, 54 + 16 * 4);
}

// Only exact white is skipped: column 0 stays 200, while column 1, red 254, is multiplied, 254 *
// 200 / 255 = 199.2 -> 199, and its 255 channels leave 200.
TEST(Compositor, KeyTestIsExact)
{
    const auto source = makeSolidBmp(2, 1, {200, 200, 200});
    const auto mark = makeBmp(2, 1, [](int c, int) { return c ? Rgb{254, 255, 255} : Rgb{255, 255, 255}; });
    const BmpBuffer result = composite(source, mark, {1, 0, 0});
    EXPECT_EQ(pixelAt(result, 0, 0), (Rgb{200, 200, 200}));
    EXPECT_EQ(pixelAt(result, 1, 0), (Rgb{199, 200, 200}));
}

// With key (10, 20, 30), column 0 equals the key and stays (200, 100, 50); white column 1 is
// multiplied by 255 / 255 and so is unchanged; grey 128 gives 25600 / 255 -> 100, 12800 / 255 ->
// 50, 6400 / 255 -> 25. With the white key, column 0 is multiplied instead: 10 * 200 / 255 -> 7,
// 20 * 100 / 255 -> 7, 30 * 50 / 255 -> 5.
TEST(Compositor, OtherKeyColourSkipsThatColourAndMultipliesWhite)
{
    const Rgb key{10, 20, 30};
    const auto source = makeSolidBmp(3, 1, {200, 100, 50});
    const auto mark = makeBmp(3, 1, [&](int c, int) {
        return c == 0 ? key : c == 1 ? Rgb{255, 255, 255} : Rgb{128, 128, 128};
    });
    // colourOfBgr takes blue first, so the Rgb fields are passed in reverse.
    const ColourValue keyValue = colourOfBgr(key.b, key.g, key.r);
    const BmpBuffer result = composite(source, mark, {1, 0, 0}, {}, keyValue);
    EXPECT_EQ(pixelAt(result, 0, 0), (Rgb{200, 100, 50}));
    EXPECT_EQ(pixelAt(result, 1, 0), (Rgb{200, 100, 50}));
    EXPECT_EQ(pixelAt(result, 2, 0), (Rgb{100, 50, 25}));
    // The same pixels with the white key: the key colour is multiplied in.
    EXPECT_EQ(pixelAt(composite(source, mark, {1, 0, 0}), 0, 0), (Rgb{7, 7, 5}));
}

// One clip case: the settings and watermark size to composite with, the top-left point that
// position and margins should give on a 40 by 30 photo, and how many size warnings composite
// should report.
struct ClipCase {
    const char* name;
    WatermarkSettings settings;
    int markWidth, markHeight;
    int x, y;  // where the watermark's top-left pixel belongs, possibly outside
    // One warning per dimension in which the watermark is larger than the photo; where it lies
    // does not count.
    int warnings;
};

class ClipAtEdges : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipAtEdges, OverlapIsDrawnWhereItBelongs)
{
    const ClipCase& k = GetParam();
    const int W = 40, H = 30;
    const auto source = patternedSource(W, H);
    const auto mark = makeBmp(k.markWidth, k.markHeight, [](int c, int r) {
        return Rgb{static_cast<std::uint8_t>(c * 3), static_cast<std::uint8_t>(r * 5), 128};
    });
    int warnings = 0;
    const BmpBuffer result = composite(source, mark, k.settings, [&](SizeWarning) { ++warnings; });
    EXPECT_EQ(warnings, k.warnings);
    expectDrawnExactly(
        result, source, mark,
        [&](int c, int r) {
            // Every photo pixel inside the watermark's intended rectangle is drawn from the
            // matching watermark pixel; the photo loop bounds in the helper clip the rest.
            return c >= k.x && c < k.x + k.markWidth && r >= k.y && r < k.y + k.markHeight;
        },
        [&](int c, int r) { return std::pair{c - k.x, r - k.y}; });
}

// Worked cases: LeftByMargin puts the right edge 35 from the photo's right, 40 - 10 - 35 = -5, so
// photo columns 0 to 4 show watermark columns 5 to 9; WiderCentred centres 46 in 40, (40 - 46) / 2
// = -3; TallerBottom sits on the bottom edge, 30 - 33 = -3; RightPastTheEdge starts at 45 and
// draws nothing, yet gives no warning.
INSTANTIATE_TEST_SUITE_P(
    Compositor, ClipAtEdges,
    ::testing::Values(
        ClipCase{"Inside", {5, 0, 0}, 10, 6, 15, 12, 0},
        ClipCase{"Right", {1, 35, 2}, 10, 6, 35, 2, 0},
        ClipCase{"Bottom", {1, 3, 27}, 10, 6, 3, 27, 0},
        ClipCase{"RightPastTheEdge", {1, 45, 0}, 10, 6, 45, 0, 0},
        ClipCase{"LeftByMargin", {3, 35, 4}, 10, 6, -5, 4, 0},
        ClipCase{"TopByMargin", {7, 4, 28}, 10, 6, 4, -4, 0},
        ClipCase{"WiderCentred", {5, 0, 0}, 46, 6, -3, 12, 1},
        ClipCase{"TallerBottom", {8, 0, 0}, 10, 33, 15, -3, 1},
        ClipCase{"LargerBothWays", {9, 0, 0}, 50, 40, -10, -10, 2},
        ClipCase{"LargerTopLeft", {1, 0, 0}, 50, 40, 0, 0, 2},
        ClipCase{"WiderWithMargin", {1, 20, 0}, 45, 6, 20, 0, 1}),
    [](const auto& test) { return test.param.name; });

// A dimension warns only when strictly larger than the photo, 651 but not 650, and when both apply
// the height warning is reported before the width warning.
TEST(Compositor, SizeWarningsComeHeightFirstAndAreKnownBeforeDrawing)
{
    using W = SizeWarning;
    const auto source = makeSolidBmp(650, 450, {90, 90, 90});
    const std::pair<std::pair<int, int>, std::vector<W>> cases[] = {
        {{800, 500}, {W::TallerThanPicture, W::WiderThanPicture}},
        {{651, 451}, {W::TallerThanPicture, W::WiderThanPicture}},
        {{700, 40}, {W::WiderThanPicture}},
        {{651, 450}, {W::WiderThanPicture}},
        {{100, 451}, {W::TallerThanPicture}},
        {{650, 450}, {}},
        {{1, 1}, {}},
    };
    for (const auto& [size, expected] : cases) {
        std::vector<W> seen;
        const auto mark = makeSolidBmp(size.first, size.second, {0, 0, 0});
        // A larger watermark still gives a picture: the warnings are reported and the overlap is
        // drawn.
        EXPECT_FALSE(composite(source, mark, {1, 0, 0}, [&](W w) { seen.push_back(w); }).empty());
        EXPECT_EQ(seen, expected) << size.first << " x " << size.second;
        // sizeWarnings gives the same list from the four sizes alone, so a caller can know the
        // warnings before compositing.
        EXPECT_EQ(sizeWarnings(650, 450, size.first, size.second), expected)
            << size.first << " x " << size.second;
    }
}

TEST(Compositor, WatermarkWiderThanThePhotoIsCutToTheOverlap)
{
    const auto source = patternedSource(650, 450);
    const auto mark = makeSolidBmp(700, 40, {100, 100, 100});
    int warnings = 0;
    // Position 1 with a 20 column margin: columns 20 to 649 and rows 0 to 39 of the 700 by 40 grey
    // mark overlap the photo; column 19 and row 40 are the first untouched pixels on either side,
    // and the width gives one warning.
    const BmpBuffer result = composite(source, mark, {1, 20, 0}, [&](SizeWarning) { ++warnings; });
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(pixelAt(result, 19, 0), pixelAt(source, 19, 0));
    EXPECT_NE(pixelAt(result, 20, 0), pixelAt(source, 20, 0));
    EXPECT_NE(pixelAt(result, 649, 39), pixelAt(source, 649, 39));
    EXPECT_EQ(pixelAt(result, 649, 40), pixelAt(source, 649, 40));
}

TEST(Compositor, NonBitmapInputsGiveAnEmptyResultWithoutWarning)
{
    const auto good = makeSolidBmp(8, 8, {1, 2, 3});
    auto eightBit = makeSolidBmp(80, 80, {1, 2, 3});
    // Offset 28 is the BMP bits-per-pixel field, so these copies claim 8 and 32 bits per pixel
    // while keeping 24-bit pixel data.
    eightBit.bytes[28] = 8;
    auto thirtyTwo = eightBit;
    thirtyTwo.bytes[28] = 32;
    int warnings = 0;
    const auto count = [&](SizeWarning) { ++warnings; };
    // The 80 by 80 bad pictures would be wider and taller than the 8 by 8 one, so zero warnings
    // shows refused inputs never reach the size warnings, in either role.
    for (const BmpBuffer* bad : {&eightBit, &thirtyTwo}) {
        EXPECT_TRUE(composite(good, *bad, {}, count).empty());
        EXPECT_TRUE(composite(*bad, good, {}, count).empty());
    }
    EXPECT_TRUE(composite(BmpBuffer{}, good, {}, count).empty());
    EXPECT_TRUE(composite(good, BmpBuffer{}, {}, count).empty());
    EXPECT_EQ(warnings, 0);
}

TEST(Compositor, HostileHeadersAreRefusedWithoutTouchingMemory)
{
    const auto good = makeSolidBmp(16, 16, {9, 9, 9});
    // Takes the buffer by value and returns the edited copy, so good stays intact and edits can
    // nest; offsets 18, 22 and 10 are the BMP width, height and pixel-data offset fields.
    const auto setLe = [](BmpBuffer b, std::size_t at, std::uint32_t v, int n) {
        testing::putLe(b.bytes, at, v, n);
        return b;
    };
    // 0xFFFFFFF0 read as a signed 32-bit field is -16. The last entry cuts the file off inside the
    // info header.
    const BmpBuffer hostile[] = {
        BmpBuffer{std::vector<std::uint8_t>(good.bytes.begin(), good.bytes.end() - 1)},  // short
        setLe(good, 18, 0, 4),                 // width 0
        setLe(good, 22, 0, 4),                 // height 0
        setLe(good, 18, 0xFFFFFFF0u, 4),       // negative width
        setLe(good, 22, 0xFFFFFFF0u, 4),       // negative height
        setLe(good, 18, 0x7FFFFFFFu, 4),       // huge width
        setLe(setLe(good, 18, 0x7FFFFFFFu, 4), 22, 0x7FFFFFFFu, 4),  // stride * height overflows
        setLe(good, 10, 0x7FF0, 2),            // pixel array past the end
        setLe(good, 10, 0xFFF0, 2),            // negative pixel offset
        BmpBuffer{std::vector<std::uint8_t>(good.bytes.begin(), good.bytes.begin() + 30)},
    };
    int warnings = 0;
    for (const BmpBuffer& bad : hostile) {
        // Each bad buffer is tried both as the watermark and as the photo.
        EXPECT_TRUE(composite(good, bad, {}, [&](SizeWarning) { ++warnings; }).empty());
        EXPECT_TRUE(composite(bad, good, {}, [&](SizeWarning) { ++warnings; }).empty());
        BmpBuffer copy = bad;
        // The in-place form reports refusal with false and must leave its target byte for byte as
        // it was.
        EXPECT_FALSE(compositeInPlace(copy, good, {}));
        EXPECT_EQ(copy.bytes, bad.bytes);
    }
    EXPECT_EQ(warnings, 0);
}

// Position 6 with a 3 column margin puts the 9 by 7 mark at column 33 - 9 - 3 = 21 and row (21 -
// 7) / 2 = 7 on the 33 by 21 photo.
TEST(Compositor, InPlaceDrawsTheSameAsACopy)
{
    const auto source = patternedSource(33, 21);
    const auto mark = makeBmp(9, 7, [](int c, int r) {
        return Rgb{static_cast<std::uint8_t>(c * 20), static_cast<std::uint8_t>(r * 30), 7};
    });
    BmpBuffer inPlace = source;
    ASSERT_TRUE(compositeInPlace(inPlace, mark, {6, 3, 0}));
    EXPECT_EQ(inPlace.bytes, composite(source, mark, {6, 3, 0}).bytes);
    // Rules out both sides being untouched copies, which would make the equality above
    // meaningless.
    EXPECT_NE(inPlace.bytes, source.bytes);
}

}  // namespace
}  // namespace zendavo
