// SPDX-License-Identifier: GPL-3.0-or-later
// A source's metadata travels from prepareSource through writeWatermarked into the output;
// decode warnings get their own lines.
#include <gtest/gtest.h>

#include "batch/batch_steps.h"
#include "batch/failure_report.h"
#include "batch_fixture.h"
#include "formats/exif_block.h"
#include "formats/metadata_fixtures.h"

namespace zendavo {
namespace {

using namespace zendavo::testing;

// The EXIF pixel dimensions match the 48 by 40 picture the first test writes, and every block type
// is filled so each can be checked on the far side.
PictureMetadata cameraMetadata()
{
    PictureMetadata m;
    m.exif = exifBlock({{"Exif.Image.Make", "Nikon"},
                        {"Exif.Image.Copyright", "(c) B. Person"},
                        {"Exif.Photo.PixelXDimension", "48"},
                        {"Exif.Photo.PixelYDimension", "40"}});
    m.xmp = xmpPacket({{"Xmp.xmp.Rating", "3"}});
    m.iptc = iptcBlock({{"Iptc.Application2.City", "Oslo"}});
    m.icc = rgbIccProfile();
    m.density = Density{1, 240, 240};
    return m;
}

// A JPEG photo on disk carrying `metadata`, written by our own encoder.
void writeJpegWith(const fs::path& path, const PictureMetadata& metadata, int width, int height)
{
    EncodeOptions options;
    // Options hold only a pointer, so `metadata` must outlive the encode call.
    options.metadata = &metadata;
    options.quality = 95;
    std::vector<std::uint8_t> bytes;
    // encodeBmp reports success as 1; the bytes reach the disk only after that check.
    ASSERT_EQ(encodeBmp(makeSolidBmp(width, height, kRed).view(), EncoderFormat::Jpeg, " ",
                        options, &bytes),
              1);
    writeBytes(path, bytes);
}

TEST(BatchStepsMetadata, SourceMetadataReachesTheOutput)
{
    ScratchFolder root;
    const PictureMetadata source = cameraMetadata();
    writeJpegWith(root / "a.jpg", source, 48, 40);

    // prepareSource decodes the source, writes the BMP work copy to the second path, and returns
    // the size, any decode warning and the source's metadata.
    const PreparedSource prepared = prepareSource((root / "a.jpg").string(), root / "a.jpg.bmp");
    ASSERT_EQ(prepared.failure, std::nullopt);
    EXPECT_EQ(prepared.warning, DecodeWarning::None);
    EXPECT_EQ(prepared.width, 48);
    EXPECT_EQ(prepared.height, 40);
    EXPECT_EQ(exifTags(prepared.metadata.exif).at("Exif.Image.Make"), "Nikon");
    EXPECT_EQ(prepared.metadata.icc, source.icc);
    EXPECT_EQ(prepared.metadata.iptc, source.iptc);
    ASSERT_TRUE(prepared.metadata.density);
    EXPECT_EQ(prepared.metadata.density->x, 240);

    fs::create_directory(root / "out");
    OutputRequest request{root / "out" / "a.jpg"};
    // The request points into `prepared`, which stays alive until writeWatermarked has returned.
    request.metadata = &prepared.metadata;
    const FileIdentities none;
    ASSERT_EQ(writeWatermarked(root / "a.jpg.bmp", makeSolidBmp(4, 4, kBlue), WatermarkSettings{},
                               request, none),
              std::nullopt);
    const FileMetadata out = fileMetadata(readFile(root / "out" / "a.jpg"));
    EXPECT_EQ(out.exif.at("Exif.Image.Make"), "Nikon");
    EXPECT_EQ(out.exif.at("Exif.Image.Copyright"), "(c) B. Person");
    EXPECT_EQ(out.exif.at("Exif.Photo.PixelXDimension"), "48");
    EXPECT_EQ(out.xmp.at("Xmp.xmp.Rating"), "3");
    EXPECT_EQ(out.iptc.at("Iptc.Application2.City"), "Oslo");
    EXPECT_EQ(out.icc, source.icc);

    // Without the request's metadata nothing is carried.
    ASSERT_EQ(writeWatermarked(root / "a.jpg.bmp", makeSolidBmp(4, 4, kBlue), WatermarkSettings{},
                               {root / "out" / "bare.jpg"}, none),
              std::nullopt);
    const FileMetadata bare = fileMetadata(readFile(root / "out" / "bare.jpg"));
    EXPECT_TRUE(bare.exif.empty());
    EXPECT_TRUE(bare.icc.empty());
}

TEST(BatchStepsMetadata, FailedSourceHasNoMetadataAndNoCopy)
{
    ScratchFolder root;
    // A leftover copy from an earlier run sits at the copy path, to show that a failing source
    // removes it rather than leaving it for later steps.
    writeText(root / "b.jpg.bmp", "stale copy of an earlier run");
    writeText(root / "b.jpg", "not a picture");
    const PreparedSource unreadable = prepareSource((root / "b.jpg").string(), root / "b.jpg.bmp");
    EXPECT_EQ(unreadable.failure, RowFailure{FailureKind::SourceUnreadable});
    EXPECT_TRUE(unreadable.metadata.empty());
    EXPECT_FALSE(fs::exists(root / "b.jpg.bmp"));
    // No file and no copy exist for c.jpg, giving SourceMissing.
    const PreparedSource missing = prepareSource((root / "c.jpg").string(), root / "c.jpg.bmp");
    EXPECT_EQ(missing.failure, RowFailure{FailureKind::SourceMissing});
}

TEST(BatchStepsMetadata, JpegEndingEarlyIsAWarningNotAFailure)
{
    ScratchFolder root;
    // At 256 by 256 the scan data is long enough that cutting it in half loses real picture data.
    writeJpegWith(root / "whole.jpg", cameraMetadata(), 256, 256);
    std::vector<std::uint8_t> bytes = readFile(root / "whole.jpg");
    // Cut inside the scan, after the metadata and the headers.
    const std::uint8_t startOfScan[] = {0xFF, 0xDA};
    const auto scan = std::search(bytes.begin(), bytes.end(), startOfScan, startOfScan + 2);
    ASSERT_NE(scan, bytes.end());
    // The new length keeps everything before the start-of-scan marker plus half of what follows,
    // so the headers and metadata stay whole.
    bytes.resize(static_cast<std::size_t>(scan - bytes.begin()) +
                 static_cast<std::size_t>(bytes.end() - scan) / 2);
    writeBytes(root / "cut.jpg", bytes);
    const PreparedSource prepared = prepareSource((root / "cut.jpg").string(), root / "cut.bmp");
    // The partial picture still decodes, with IncompleteData as a warning, and its work copy is
    // still written.
    EXPECT_EQ(prepared.failure, std::nullopt);
    EXPECT_EQ(prepared.warning, DecodeWarning::IncompleteData);
    EXPECT_TRUE(fs::exists(root / "cut.bmp"));
}

TEST(FailureReport, WarningTextsAndLines)
{
    // No warning gives an empty text.
    EXPECT_STREQ(warningText(DecodeWarning::None), "");
    EXPECT_STREQ(warningText(DecodeWarning::IncompleteData), "图片数据不完整，缺失部分以灰色填充");
    // Warning lines use the same slot folder, file name and full-width colon layout as failure
    // lines.
    EXPECT_EQ(warningLine(1, "x.jpg", DecodeWarning::IncompleteData),
              "水印1/x.jpg：图片数据不完整，缺失部分以灰色填充");
    EXPECT_EQ(warningLine(10, "图.png", DecodeWarning::IncompleteData),
              "水印10/图.png：图片数据不完整，缺失部分以灰色填充");
}

}  // namespace
}  // namespace zendavo
