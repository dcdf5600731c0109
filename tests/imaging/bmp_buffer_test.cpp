// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/bmp_buffer.h"

#include <gtest/gtest.h>

#include "support/bmp_fixture.h"

namespace zendavo {
namespace {

// Returns a zero-filled buffer of size bytes with value written from offset at. Bytes that would
// fall past the end are dropped, so a field can be cut off part-way.
std::vector<std::uint8_t> headerWith(std::size_t size, std::size_t at, std::vector<std::uint8_t> value)
{
    std::vector<std::uint8_t> bytes(size, 0);
    for (std::size_t k = 0; k < value.size() && at + k < size; ++k) bytes[at + k] = value[k];
    return bytes;
}

TEST(BmpInfo, StrideIsThreeBytesPerPixelPaddedToFour)
{
    // Width and expected stride: three bytes per pixel rounded up to a multiple of four. Width 5
    // gives 15, rounded to 16; width 650 gives 1950, rounded to 1952.
    const std::pair<int, std::int64_t> cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16},
                                                  {131, 396}, {650, 1952}};
    for (auto [width, stride] : cases) {
        const auto bmp = testing::makeSolidBmp(width, 1, {});
        EXPECT_EQ(readBmpInfo(bmp.bytes).stride, stride) << "width " << width;
    }
}

TEST(BmpInfo, SamplePhotoLayout)
{
    const auto bmp = testing::makeSolidBmp(650, 450, {}, 2);
    // 878,456 bytes are the 54-byte header, 450 rows of 1952 bytes (878,400), and two more bytes
    // that pixelEnd (878,454) leaves out.
    ASSERT_EQ(bmp.size(), 878'456u);
    const BmpInfo info = readBmpInfo(bmp.bytes);
    EXPECT_EQ(info.bitCount, 24);
    EXPECT_EQ(info.pixelOffset, 54);
    EXPECT_EQ(info.pixelEnd, 878'454);
    EXPECT_TRUE(isUsableBitmap(info, bmp.size()));
    const std::optional<PictureView> pixels = bmp.pixels();
    ASSERT_TRUE(pixels);
    // Rows are stored bottom-up, so row 0 is the last stored row, at 54 + 449 × 1952 = 876,502,
    // and the stride is negative.
    EXPECT_EQ(pixels->row(0) - bmp.bytes.data(), 876'502);
    EXPECT_EQ(pixels->row(449) - bmp.bytes.data(), 54);
    EXPECT_EQ(pixels->stride(), -1952);
    EXPECT_EQ(pixels->layout(), PixelLayout::Bgr24);
}

TEST(BmpInfo, RowsAreBottomUp)
{
    const auto bmp = testing::makeSolidBmp(131, 47, {});
    const std::optional<PictureView> pixels = bmp.pixels();
    ASSERT_TRUE(pixels);
    // Width 131 gives a stride of 396, so row 0 sits at 54 + 46 × 396 = 18,270. subspan(6) skips
    // two 3-byte pixels: 54 + 6 = 60.
    EXPECT_EQ(pixels->row(0) - bmp.bytes.data(), 18'270);
    EXPECT_EQ(pixels->row(46) - bmp.bytes.data(), 54);
    EXPECT_EQ(pixels->rowSpan(46).subspan(6).data() - bmp.bytes.data(), 60);
}

TEST(BmpInfo, ShortBuffersReadMissingBytesAsZero)
{
    EXPECT_EQ(readBmpInfo({}).bitCount, 0);
    EXPECT_EQ(readBmpInfo({}).width, 0);
    EXPECT_EQ(readBmpInfo({}).height, 0);
    EXPECT_EQ(readBmpInfo(headerWith(28, 0, {})).bitCount, 0);
    EXPECT_EQ(readBmpInfo(headerWith(29, 28, {24})).bitCount, 24);
    // A buffer ending in the middle of biWidth: the bytes present, zeros for the rest.
    EXPECT_EQ(readBmpInfo(headerWith(20, 18, {0x34, 0x12})).width, 0x1234);
    // A third byte of biWidth present adds 0x01 as the next byte up, giving 0x011234.
    EXPECT_EQ(readBmpInfo(headerWith(21, 18, {0x34, 0x12, 0x01})).width, 0x011234);
}

TEST(BmpInfo, FieldsAreSignedLittleEndian)
{
    auto bytes = headerWith(54, 18, {0xFF, 0xFF, 0xFF, 0xFF});  // width -1
    bytes[10] = 0x36;
    bytes[11] = 0x80;  // bfOffBits low half 0x8036 is negative as a 16-bit value
    bytes[12] = 0x01;  // the high half is not read
    const BmpInfo info = readBmpInfo(bytes);
    EXPECT_EQ(info.width, -1);
    EXPECT_EQ(info.pixelOffset, static_cast<std::int16_t>(0x8036));
    EXPECT_FALSE(isUsableBitmap(info, bytes.size()));
}

TEST(BmpInfo, UsableOnlyWhenThePixelArrayFits)
{
    auto bmp = testing::makeSolidBmp(5, 3, {});
    EXPECT_TRUE(isUsableBitmap(readBmpInfo(bmp.bytes), bmp.size()));
    EXPECT_FALSE(isUsableBitmap(readBmpInfo(bmp.bytes), bmp.size() - 1));
    // Offset 28 is the bit count. Changing it to 32 makes the bitmap unusable although the buffer
    // size still matches.
    bmp.bytes[28] = 32;
    EXPECT_FALSE(isUsableBitmap(readBmpInfo(bmp.bytes), bmp.size()));
}

TEST(BmpInfo, HugeSizesDoNotOverflow)
{
    // Width and height are both 0x7FFFFFFF, whose product with the stride exceeds 32 bits;
    // pixelEnd must still come out positive and be rejected.
    auto bytes = headerWith(54, 18, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F});
    bytes[28] = 24;
    bytes[10] = 54;
    const BmpInfo info = readBmpInfo(bytes);
    EXPECT_EQ(info.width, 0x7FFFFFFF);
    EXPECT_GT(info.pixelEnd, 0);
    EXPECT_FALSE(isUsableBitmap(info, bytes.size()));
}

}  // namespace
}  // namespace zendavo
