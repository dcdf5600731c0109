// SPDX-License-Identifier: GPL-3.0-or-later
// Picture creation limits, toRgb24 and the writer's refusals.
#include "imaging/picture.h"

#include <gtest/gtest.h>

#include "format_fixtures.h"
#include "formats/bmp_writer.h"
#include "formats/rgb24.h"

namespace zendavo {
namespace {

using namespace zendavo::testing;

TEST(PictureTest, CreateChecksSizeAndDepthBeforeAllocating)
{
    Picture image;
    ASSERT_TRUE(image.create(3, 2, 24));
    // Three pixels of 3 bytes give a stride of 9, with no padding to a multiple of 4; two rows
    // make 18 bytes.
    EXPECT_EQ(image.stride(), 9u);
    EXPECT_EQ(image.pixels().size(), 18u);
    struct Case {
        std::int64_t width, height;
        int bits;
    };
    // 65500 x 3817 is just over 250 megapixels; none of these may allocate anything.
    for (const Case c : {Case{0, 5, 24}, Case{5, 0, 24}, Case{-1, 5, 8}, Case{65501, 1, 8},
                         Case{1, 65501, 8}, Case{65500, 3817, 8}, Case{4, 4, 16}, Case{4, 4, 0}}) {
        // The cases cover zero and negative sides, a side over 65500, an area over the limit, and
        // depths 16 and 0. Each one fails.
        EXPECT_FALSE(image.create(c.width, c.height, c.bits))
            << c.width << "x" << c.height << "x" << c.bits;
        // The 3 × 2 picture made before does not survive a refused create: the picture is left
        // empty with width 0.
        EXPECT_TRUE(image.empty());
        EXPECT_EQ(image.width(), 0);
    }
    // 65500 is still accepted as a side. At 32 bits a pixel takes 4 bytes, again with no row
    // padding.
    EXPECT_TRUE(image.create(65500, 1, 32));
    EXPECT_EQ(image.stride(), 65500u * 4);
}

TEST(PictureTest, PaletteHoldsAtMost256Entries)
{
    Picture image;
    EXPECT_TRUE(image.setPalette(std::vector<PaletteEntry>(256)));
    // The 257-entry palette is refused, and the 256 entries set before are kept.
    EXPECT_FALSE(image.setPalette(std::vector<PaletteEntry>(257)));
    EXPECT_EQ(image.palette().size(), 256u);
}

TEST(ToRgb24Test, EachDepth)
{
    Picture grey;
    ASSERT_TRUE(grey.create(2, 1, 8));
    // At 8 bits without a palette, each level is copied to all three channels.
    grey.row(0)[0] = 0;
    grey.row(0)[1] = 200;
    Picture out;
    ASSERT_TRUE(toRgb24(grey, out));
    EXPECT_EQ(out.bitsPerPixel(), 24);
    EXPECT_EQ(std::vector<std::uint8_t>(out.pixels().begin(), out.pixels().end()),
              (std::vector<std::uint8_t>{0, 0, 0, 200, 200, 200}));

    Picture indexed;
    ASSERT_TRUE(indexed.create(3, 1, 8));
    ASSERT_TRUE(indexed.setPalette({{1, 2, 3}, {4, 5, 6}}));
    // Index 1 takes the second entry, so the output begins 4, 5, 6.
    indexed.row(0)[0] = 1;
    indexed.row(0)[1] = 0;
    indexed.row(0)[2] = 7;  // beyond the palette: black, nothing outside it is read
    ASSERT_TRUE(toRgb24(indexed, out));
    EXPECT_EQ(std::vector<std::uint8_t>(out.pixels().begin(), out.pixels().end()),
              (std::vector<std::uint8_t>{4, 5, 6, 1, 2, 3, 0, 0, 0}));

    Picture argb;
    ASSERT_TRUE(argb.create(2, 1, 32));
    // The first byte of each 4-byte pixel is dropped whatever its value (0 and 255 here); the
    // other three are kept in order.
    const std::uint8_t samples[] = {0, 10, 20, 30, 255, 40, 50, 60};
    std::copy(std::begin(samples), std::end(samples), argb.row(0));
    ASSERT_TRUE(toRgb24(argb, out));
    EXPECT_EQ(std::vector<std::uint8_t>(out.pixels().begin(), out.pixels().end()),
              (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));

    // An empty picture gives no output and the call fails.
    EXPECT_FALSE(toRgb24(Picture{}, out));
}

TEST(BmpWriterTest, RefusesAnythingButA24BitPicture)
{
    ScratchFolder scratch;
    Picture grey;
    ASSERT_TRUE(grey.create(2, 2, 8));
    Picture rgb;
    ASSERT_TRUE(rgb.create(2, 2, 24));
    BmpWriter writer;
    // An 8-bit source, a 32-bit output and an empty picture are each refused, and write then fails
    // with nothing open.
    EXPECT_FALSE(writer.open(scratch / "a.bmp", grey, 24));
    EXPECT_FALSE(writer.open(scratch / "a.bmp", rgb, 32));
    EXPECT_FALSE(writer.open(scratch / "a.bmp", Picture{}, 24));
    EXPECT_FALSE(writer.write());
    EXPECT_TRUE(scratch.entries().empty());
    // Opened but closed before writing: nothing appears at the destination.
    ASSERT_TRUE(writer.open(scratch / "a.bmp", rgb, 24));
    writer.close();
    EXPECT_TRUE(scratch.entries().empty());
    ASSERT_TRUE(writer.open(scratch / "a.bmp", rgb, 24));
    EXPECT_TRUE(writer.write());
    // Only a write after a successful open creates the named file, and only that file.
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"a.bmp"});
}

}  // namespace
}  // namespace zendavo
