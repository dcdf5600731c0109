// SPDX-License-Identifier: GPL-3.0-or-later
// Output encoding: the naming rule, JPEG at libjpeg's defaults, BMP and PNG, failures.
#include "formats/image_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "format_fixtures.h"
#include "util/file_io.h"
#include "formats/image_converter.h"

namespace zendavo {
namespace {

using namespace zendavo::testing;
namespace fs = std::filesystem;

// Builds a .bmp of the picture through makeBmp, which asks rgbAt for the colour at each column and
// row; trailing is passed on unchanged, so the same picture can be wrapped with extra bytes after
// its data.
BmpBuffer bmpOf(const Picture& p, int trailing = 0)
{
    return makeBmp(
        p.width(), p.height(), [&p](int c, int r) { return rgbAt(p, c, r); }, trailing);
}

// The cases show the rule: a path keeps its name when it already ends in the format's default
// extension compared without regard to case, and otherwise gets that extension appended, so
// ".jpeg" does not count for JPEG, a trailing space breaks the match, and an unknown format code
// leaves the path as given.
TEST(EncodedFileNameTest, NamingRule)
{
    struct Case {
        std::string path;
        EncoderFormat format;
        std::string expected;
    };
    const Case cases[] = {
        {"/p/水印1/a.jpg", EncoderFormat::Jpeg, "/p/水印1/a.jpg"},
        {"/p/水印1/a.JPG", EncoderFormat::Jpeg, "/p/水印1/a.JPG"},
        {"/p/水印1/a.jPg", EncoderFormat::Jpeg, "/p/水印1/a.jPg"},
        {"/p/水印1/a.png", EncoderFormat::Jpeg, "/p/水印1/a.png.jpg"},
        {"/p/水印1/a.jpeg", EncoderFormat::Jpeg, "/p/水印1/a.jpeg.jpg"},
        {"/p/水印1/ab", EncoderFormat::Jpeg, "/p/水印1/ab.jpg"},
        {"ab", EncoderFormat::Jpeg, "ab.jpg"},
        {"", EncoderFormat::Jpeg, ".jpg"},
        {"a.jpg ", EncoderFormat::Jpeg, "a.jpg .jpg"},
        {"图片.ＪＰＧ", EncoderFormat::Jpeg, "图片.ＪＰＧ.jpg"},  // only A to Z fold
        {"a.PNG", EncoderFormat::Png, "a.PNG"},
        {"a.jpg", EncoderFormat::Png, "a.jpg.png"},
        {"a.Bmp", EncoderFormat::Bmp, "a.Bmp"},
        {"a.tif", EncoderFormat::Tiff, "a.tif.tiff"},
        {"a", EncoderFormat::Gif, "a.gif"},
        {"a.WebP", EncoderFormat::Webp, "a.WebP"},
        {"a.heic", EncoderFormat::Webp, "a.heic.webp"},
        {"a.web", EncoderFormat::Webp, "a.web.webp"},
        {"a.x", static_cast<EncoderFormat>(9), "a.x"},
    };
    // Streaming the path after each check makes a failing case name its own input.
    for (const Case& c : cases) EXPECT_EQ(encodedFileName(c.path, c.format), c.expected) << c.path;
}

TEST(DefaultExtensionTest, PerCode)
{
    EXPECT_EQ(defaultExtension(EncoderFormat::Bmp), ".bmp");
    EXPECT_EQ(defaultExtension(EncoderFormat::Jpeg), ".jpg");
    EXPECT_EQ(defaultExtension(EncoderFormat::Gif), ".gif");
    EXPECT_EQ(defaultExtension(EncoderFormat::Tiff), ".tiff");
    EXPECT_EQ(defaultExtension(EncoderFormat::Png), ".png");
    EXPECT_EQ(defaultExtension(EncoderFormat::Webp), ".webp");
    // Pinning WebP at 6 makes the cast of 7 below the first code past the last format, while 0
    // lies below the first.
    EXPECT_EQ(static_cast<int>(EncoderFormat::Webp), 6);
    EXPECT_EQ(defaultExtension(static_cast<EncoderFormat>(0)), "");
    EXPECT_EQ(defaultExtension(static_cast<EncoderFormat>(7)), "");
}

// Each test gets its own scratch folder and a 33 by 17 pattern; at three bytes a pixel a row is 99
// bytes, so the BMP rows need one byte of padding to reach a multiple of four.
class EncoderTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    Picture picture = patternPicture(33, 17);
    BmpBuffer bmp = bmpOf(picture);
};

TEST_F(EncoderTest, JpegIsLibjpegAtItsDefaults)
{
    // Same bytes as libjpeg's compressor given the picture as RGB at quality 75 (baseline, 4:2:0).
    std::vector<std::uint8_t> encoded;
    // With JPEG chosen, "a.png" does not end in ".jpg", so the naming rule writes "a.png.jpg",
    // which the check below reads back; a return of 1 means encoded and written.
    ASSERT_EQ(encodeBmp(bmp.view(), EncoderFormat::Jpeg, (scratch / "a.png").string(), &encoded),
              1);
    EXPECT_EQ(encoded, jpegBytes(picture, JpegKind::Colour, 75));
    EXPECT_EQ(readFile(scratch / "a.png.jpg"), encoded);
    // Baseline frame, luma sampled 2 x 2 against 1 x 1 chroma.
    const std::uint8_t baselineFrame[] = {0xFF, 0xC0};
    const auto sof = std::search(encoded.begin(), encoded.end(), std::begin(baselineFrame),
                                 std::end(baselineFrame));
    ASSERT_NE(sof, encoded.end());
    // After the two marker bytes come length (2), precision (1), height (2), width (2) and
    // component count (1), so each component's id, sampling and table byte start at offsets 10, 13
    // and 16, putting the sampling bytes at 11, 14 and 17.
    EXPECT_EQ(sof[11], 0x22);
    EXPECT_EQ(sof[14], 0x11);
    EXPECT_EQ(sof[17], 0x11);
}

TEST_F(EncoderTest, JpegKeepsThePictureUpright)
{
    // Smooth ramps survive compression closely, so a flipped or shifted picture shows.
    Picture smooth = rgbPicture(40, 24, Bytes(40 * 24 * 3));
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 40; ++c) {
            // Pixels are stored top down, three bytes each; for row 1, column 2 the index is 3 *
            // (40 + 2) = 126.
            const std::size_t i = 3 * (r * 40 + c);
            // Red climbs 6 a column to 234 and green 10 a row to 230, while blue stays at 128, so
            // each axis has its own ramp.
            smooth.mutablePixels()[i] = static_cast<std::uint8_t>(c * 6);
            smooth.mutablePixels()[i + 1] = static_cast<std::uint8_t>(r * 10);
            smooth.mutablePixels()[i + 2] = static_cast<std::uint8_t>(128);
        }
    std::vector<std::uint8_t> encoded;
    // An all-space path encodes into the vector without writing a file, so only the bytes are
    // checked here.
    ASSERT_EQ(encodeBmp(bmpOf(smooth).view(), EncoderFormat::Jpeg, " ", &encoded), 1);
    const Picture decoded = decodeJpegReference(encoded);
    ASSERT_EQ(decoded.width(), smooth.width());
    ASSERT_EQ(decoded.height(), smooth.height());
    for (std::size_t k = 0; k < smooth.pixels().size(); ++k)
        EXPECT_NEAR(decoded.pixels()[k], smooth.pixels()[k], 12) << k;
}

TEST_F(EncoderTest, JpegQualityIsAParameter)
{
    std::vector<std::uint8_t> low, high;
    // The fifth argument is the quality; without it the encoder uses 75, as the first JPEG test
    // shows.
    ASSERT_EQ(encodeBmp(bmp.view(), EncoderFormat::Jpeg, " ", &low, 30), 1);
    ASSERT_EQ(encodeBmp(bmp.view(), EncoderFormat::Jpeg, " ", &high, 95), 1);
    EXPECT_EQ(low, jpegBytes(picture, JpegKind::Colour, 30));
    EXPECT_EQ(high, jpegBytes(picture, JpegKind::Colour, 95));
    EXPECT_LT(low.size(), high.size());
}

TEST_F(EncoderTest, AllSpacePathEncodesWithoutWriting)
{
    const fs::path before = fs::current_path();
    // Working inside the scratch folder means any file made from a relative name such as "   .jpg"
    // or ".jpg" would show up in its entries.
    fs::current_path(scratch.path());
    std::vector<std::uint8_t> encoded;
    EXPECT_EQ(encodeBmp(bmp.view(), EncoderFormat::Jpeg, "   ", &encoded), 1);
    // An empty path with no output vector still reports success.
    EXPECT_EQ(encodeBmp(bmp.view(), EncoderFormat::Jpeg, "", nullptr), 1);
    // The old folder is restored before the checks so the rest of the run is not left inside
    // scratch.
    fs::current_path(before);
    EXPECT_FALSE(encoded.empty());
    EXPECT_TRUE(scratch.entries().empty());
}

TEST_F(EncoderTest, TooShortOrUndecodableInputGivesZeroAndNoFile)
{
    std::vector<std::uint8_t> untouched = {7, 7};
    const std::string out = (scratch / "a.jpg").string();
    // Two bytes and zero bytes fail before anything is produced, and the caller's vector keeps its
    // contents.
    EXPECT_EQ(encodeBmp(Bytes{'B', 'M'}, EncoderFormat::Jpeg, out, &untouched), 0);
    EXPECT_EQ(encodeBmp(Bytes{}, EncoderFormat::Jpeg, out, &untouched), 0);
    EXPECT_EQ(untouched, (std::vector<std::uint8_t>{7, 7}));
    // A hundred bytes from randomBytes (seed 5) do not form a readable BMP.
    EXPECT_EQ(encodeBmp(randomBytes(100, 5), EncoderFormat::Jpeg, out, &untouched), 0);
    Bytes cut = bmp.bytes;
    // Dropping the last byte leaves the pixel data one byte short of what the header promises.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(encodeBmp(cut, EncoderFormat::Jpeg, out), 0);
    Bytes eightBit = bmp.bytes;
    // Offset 28 is the bits-per-pixel field of the BMP info header; claiming 8 bits turns the
    // 24-bit data into input the encoder refuses.
    setLe(eightBit, 28, 8, 2);
    EXPECT_EQ(encodeBmp(eightBit, EncoderFormat::Jpeg, out), 0);
    // GIF and TIFF have names and extensions but no encoder, so they fail too; after every failure
    // the folder stays empty.
    EXPECT_EQ(encodeBmp(bmp.view(), EncoderFormat::Gif, out), 0);
    EXPECT_EQ(encodeBmp(bmp.view(), EncoderFormat::Tiff, out), 0);
    EXPECT_TRUE(scratch.entries().empty());
}

TEST_F(EncoderTest, ExistingFileIsReplaced)
{
    // 5000 bytes is far more than the encoded picture, so a partial overwrite would leave the old
    // tail behind.
    writeBytes(scratch / "a.jpg", Bytes(5000, 1));
    std::vector<std::uint8_t> encoded;
    ASSERT_EQ(encodeBmp(bmp.view(), EncoderFormat::Jpeg, (scratch / "a.jpg").string(), &encoded),
              1);
    EXPECT_EQ(readFile(scratch / "a.jpg"), encoded);
    // A single entry shows no temporary or side file remains next to the output.
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"a.jpg"});
}

TEST_F(EncoderTest, FailedWriteIsReportedAndLeavesNothing)
{
    // The parent folder "missing" does not exist, so the write fails and 0 is returned.
    EXPECT_EQ(encodeBmp(bmp.view(), EncoderFormat::Jpeg, (scratch / "missing" / "a.jpg").string()),
              0);
    fs::create_directory(scratch / "b.jpg");  // a folder where the file should go
    std::vector<std::uint8_t> untouched;
    // A folder in the file's place also fails; the vector stays empty, so on a failed write the
    // bytes are not handed back.
    EXPECT_EQ(encodeBmp(bmp.view(), EncoderFormat::Jpeg, (scratch / "b.jpg").string(), &untouched),
              0);
    EXPECT_TRUE(untouched.empty());
    EXPECT_TRUE(fs::is_directory(scratch / "b.jpg"));
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"b.jpg"});
}

TEST_F(EncoderTest, BmpIsWrittenAsTheWriterWritesIt)
{
    // The source's filler (0xAB) and trailing bytes do not survive; the picture does.
    const BmpBuffer source = bmpOf(picture, 7);
    std::vector<std::uint8_t> encoded;
    // "a" has no extension, so the file is written as "a.bmp".
    ASSERT_EQ(encodeBmp(source.view(), EncoderFormat::Bmp, (scratch / "a").string(), &encoded), 1);
    // (99 + 3) / 4 * 4 rounds the 99-byte row up to 100; the file is then 54 header bytes plus 100
    // * 17 = 1754.
    const std::size_t stride = (3 * 33 + 3) / 4 * 4;
    ASSERT_EQ(encoded.size(), 54 + stride * 17);
    EXPECT_EQ(readFile(scratch / "a.bmp"), encoded);
    EXPECT_EQ(pictureOfBmp(BmpBuffer{encoded}).pixels(), picture.pixels());
    // The last byte of each row is its padding and must be zero.
    for (int k = 0; k < 17; ++k) EXPECT_EQ(encoded[54 + k * stride + stride - 1], 0);
    // The converter writes the same file from the same picture.
    ASSERT_EQ(convertToBmp(scratch / "a.bmp", scratch / "again.bmp"), ConvertStatus::Ok);
    EXPECT_EQ(readFile(scratch / "again.bmp"), encoded);
}

TEST_F(EncoderTest, PngIsLosslessRgb)
{
    std::vector<std::uint8_t> encoded;
    ASSERT_EQ(encodeBmp(bmp.view(), EncoderFormat::Png, (scratch / "a").string(), &encoded), 1);
    // The signature (8 bytes) plus the IHDR chunk (25 bytes) make 33, so bytes 24 and 25, the IHDR
    // bit depth and colour type, are inside.
    ASSERT_GT(encoded.size(), 33u);
    EXPECT_EQ(encoded[24], 8);  // bit depth
    EXPECT_EQ(encoded[25], 2);  // colour type RGB
    // Converting the PNG back to BMP and comparing pixels exactly shows no loss.
    ASSERT_EQ(convertToBmp(scratch / "a.png", scratch / "back.bmp"), ConvertStatus::Ok);
    EXPECT_EQ(pictureOfBmp(BmpBuffer{readFile(scratch / "back.bmp")}).pixels(), picture.pixels());
}

// A decoded picture (red, green, blue, top down) and the same picture as a .bmp (blue, green,
// red, bottom up) are two views of one kind: every encoder gives the same bytes for both.
TEST(EncodePictureTest, RgbPictureAndBmpViewEncodeAlike)
{
    const Picture picture = patternPicture(37, 21);
    // At 37 columns a row is 111 bytes, padded to 112, and 3 trailing bytes follow the data, so
    // the BMP view differs from the picture in order, padding and length.
    const BmpBuffer bmp = bmpOf(picture, 3);
    PictureMetadata metadata;
    metadata.density = Density{1, 300, 300};
    EncodeOptions options;
    options.quality = 88;
    options.metadata = &metadata;
    for (const EncoderFormat format : {EncoderFormat::Jpeg, EncoderFormat::Png, EncoderFormat::Bmp}) {
        const auto fromPicture = encodePicture(picture.view(), format, options);
        // value() fails the test by throwing if the BMP has no pixel view, rather than encoding
        // nothing.
        const auto fromBmp = encodePicture(bmp.pixels().value(), format, options);
        ASSERT_TRUE(fromPicture && fromBmp) << static_cast<int>(format);
        EXPECT_EQ(*fromPicture, *fromBmp) << static_cast<int>(format);
        std::vector<std::uint8_t> written;
        // The overload taking options writes through the same path and must give the same bytes as
        // encodePicture.
        ASSERT_EQ(encodeBmp(bmp.view(), format, " ", options, &written), 1);
        EXPECT_EQ(written, *fromBmp) << static_cast<int>(format);
    }
}

TEST(EncodePictureTest, OnlyColourPicturesAndKnownFormatsEncode)
{
    Picture grey;
    // Indexed and ARGB pictures, and the empty view, are refused by every encoder; only three-byte
    // colour is taken.
    ASSERT_TRUE(grey.create(4, 4, PixelLayout::Indexed8));
    Picture argb;
    ASSERT_TRUE(argb.create(4, 4, PixelLayout::Argb32));
    const Picture rgb = patternPicture(4, 4);
    for (const EncoderFormat format : {EncoderFormat::Jpeg, EncoderFormat::Png, EncoderFormat::Bmp}) {
        EXPECT_FALSE(encodePicture(grey.view(), format, {})) << static_cast<int>(format);
        EXPECT_FALSE(encodePicture(argb.view(), format, {})) << static_cast<int>(format);
        EXPECT_FALSE(encodePicture(PictureView{}, format, {})) << static_cast<int>(format);
    }
    // GIF and TIFF are refused even for a colour picture, while JPEG, checked last, accepts the
    // same input.
    EXPECT_FALSE(encodePicture(rgb.view(), EncoderFormat::Gif, {}));
    EXPECT_FALSE(encodePicture(rgb.view(), EncoderFormat::Tiff, {}));
    EXPECT_TRUE(encodePicture(rgb.view(), EncoderFormat::Jpeg, {}));
}

}  // namespace
}  // namespace zendavo
