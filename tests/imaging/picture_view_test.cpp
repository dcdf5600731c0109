// SPDX-License-Identifier: GPL-3.0-or-later
// Views over rows in memory, the bounds-checked byte order reader, and the BMP headers written
// and read back in one place.
#include "imaging/picture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "imaging/bmp_buffer.h"
#include "support/bmp_fixture.h"
#include "util/byte_order.h"

namespace zendavo {
namespace {

TEST(PictureView, OverRefusesRowsOutsideTheBytes)
{
    // Each case asks for rows of width times 3 bytes (Rgb24) starting at top and stepping by
    // stride through these 100 bytes.
    std::vector<std::uint8_t> bytes(100);
    struct Case {
        const char* name;
        std::size_t top;
        std::ptrdiff_t stride;
        int width, height;
        bool fits;
    };
    // Worked limits: 9-byte rows at stride 10 from 0 fit 10 times, the tenth ending at 99, and an
    // 11th would start at 100; bottom up from 90 with stride -10 reaches 0 after 10 rows and -10
    // after 11; a 9-byte row cannot fit an 8-byte stride; 2^40 times 2^30 wraps 64-bit arithmetic
    // and must still be refused.
    const Case cases[] = {
        {"whole buffer top down", 0, 10, 3, 10, true},       // 3 px * 3 bytes in rows of 10
        {"last row ends at the end", 90, 10, 3, 1, true},
        {"one row too many", 0, 10, 3, 11, false},
        {"row longer than the stride", 0, 8, 3, 2, false},
        {"bottom up from the last row", 90, -10, 3, 10, true},
        {"bottom up one row too many", 90, -10, 3, 11, false},
        {"top past the end", 101, 10, 1, 1, false},
        {"last row past the end", 95, 10, 3, 1, false},
        {"empty size", 0, 10, 0, 1, false},
        {"huge height overflows", 0, std::ptrdiff_t{1} << 40, 1, 1 << 30, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureView::over(bytes, c.top, c.stride, c.width, c.height,
                                    PixelLayout::Rgb24)
                      .has_value(),
                  c.fits)
            << c.name;
}

TEST(PictureView, ABmpIsABottomUpViewOfTheSameKind)
{
    const BmpBuffer bmp = testing::makeBmp(5, 3, [](int c, int r) {
        return testing::Rgb{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r), 7};
    });
    const std::optional<PictureView> pixels = bmp.pixels();
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width(), 5);
    EXPECT_EQ(pixels->height(), 3);
    // BMP rows are stored bottom up, so row 0 of the view is the last stored row and the stride is
    // minus the padded row: 5 pixels are 15 bytes, padded to 16.
    EXPECT_EQ(pixels->stride(), -16);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            const std::span<const std::uint8_t> row = pixels->rowSpan(r);
            // A row span covers the colour bytes only, not the padding.
            EXPECT_EQ(row.size(), 15u);
            EXPECT_EQ(row[3 * c], 7);  // blue first
            EXPECT_EQ(row[3 * c + 1], r);
            EXPECT_EQ(row[3 * c + 2], c);
        }
    // An empty buffer has no header to read, so there is no view.
    EXPECT_FALSE(BmpBuffer{}.pixels());
}

TEST(PictureView, PictureViewsSeeItsRows)
{
    Picture picture;
    // Argb32 uses 4 bytes a pixel, so a 4 pixel row is 16 bytes with no padding.
    ASSERT_TRUE(picture.create(4, 2, PixelLayout::Argb32));
    // Written through the picture and read through the view, and the reverse below, showing the
    // view refers to the picture's own bytes.
    picture.row(1)[5] = 42;
    const PictureView view = picture.view();
    EXPECT_EQ(view.stride(), 16);
    EXPECT_EQ(view.layout(), PixelLayout::Argb32);
    EXPECT_EQ(view.rowSpan(1)[5], 42);
    picture.mutableView().row(0)[0] = 9;
    EXPECT_EQ(picture.pixels()[0], 9);
    EXPECT_TRUE(Picture{}.view().empty());
}

// Reads past the end count as zero bytes: le32 at offset 3 has only 04 and 05, giving 0x0504, and
// an offset of size_t(-1) gives 0 rather than wrapping to the start.
TEST(ByteOrder, ReadsPastTheEndAsZeroAndRefusesWritesThatDoNotFit)
{
    const std::array<std::uint8_t, 5> bytes{0x01, 0x02, 0x03, 0x04, 0x05};
    EXPECT_EQ(le16(bytes, 0), 0x0201);
    EXPECT_EQ(le32(bytes, 1), 0x05040302u);
    EXPECT_EQ(le32(bytes, 3), 0x0504u);
    EXPECT_EQ(le32(bytes, 5), 0u);
    EXPECT_EQ(le32(bytes, std::size_t(-1)), 0u);
    std::array<std::uint8_t, 5> out{};
    EXPECT_TRUE(putLe32(out, 1, 0xA1B2C3D4u));
    EXPECT_EQ(out, (std::array<std::uint8_t, 5>{0, 0xD4, 0xC3, 0xB2, 0xA1}));
    // A 4-byte write at offset 2 would need offsets 2 to 5 of a 5-byte array, so it is refused
    // and, as the last check shows, nothing is written.
    EXPECT_FALSE(putLe32(out, 2, 0));
    EXPECT_FALSE(putLe16(out, std::size_t(-1), 0));
    EXPECT_EQ(out, (std::array<std::uint8_t, 5>{0, 0xD4, 0xC3, 0xB2, 0xA1}));
}

TEST(BmpHeaders, WrittenHeadersReadBackAsAUsableBitmap)
{
    for (const auto& [width, height] : {std::pair{1, 1}, {3, 2}, {650, 450}}) {
        // 3 by 2 pads 9-byte rows to 12, while 650 by 450 has 1950-byte rows, already a multiple
        // of 4.
        const BmpBuffer bmp = blankBmp(width, height);
        const BmpInfo info = readBmpInfo(bmp.bytes);
        EXPECT_EQ(info.width, width);
        EXPECT_EQ(info.height, height);
        EXPECT_EQ(info.bitCount, 24);
        // 54 is the 14-byte file header plus the 40-byte info header.
        EXPECT_EQ(info.pixelOffset, 54);
        EXPECT_EQ(static_cast<std::size_t>(info.pixelEnd), bmp.size());
        // Offset 2 is the BMP file-size field, which must match the buffer's length.
        EXPECT_EQ(le32(bmp.bytes, 2), bmp.size());
        EXPECT_TRUE(isUsableBitmap(info, bmp.size()));
    }
}

}  // namespace
}  // namespace zendavo
