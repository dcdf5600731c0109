// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/image_converter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <set>

#include "format_fixtures.h"
#include "formats/bmp_decoder.h"
#include "formats/jpeg_decoder.h"
#include "formats/png_decoder.h"
#include "formats/tiff_decoder.h"
#include "util/c_file.h"
#include "util/file_io.h"

namespace zendavo {
namespace {

using namespace zendavo::testing;
namespace fs = std::filesystem;

// Written to the destination before a failing conversion, so the test can see the file was left
// untouched.
const Bytes kOldContent = {'o', 'l', 'd'};

// The numbers are fixed, so callers may rely on them. Five statuses must give five different
// texts.
TEST(ConvertStatusTest, NumbersAndTexts)
{
    EXPECT_EQ(static_cast<int>(ConvertStatus::Ok), 1);
    EXPECT_EQ(static_cast<int>(ConvertStatus::SourceMissing), -1);
    EXPECT_EQ(static_cast<int>(ConvertStatus::Undecodable), -3);
    EXPECT_EQ(static_cast<int>(ConvertStatus::WriteFailed), -4);
    EXPECT_EQ(static_cast<int>(ConvertStatus::MissingPath), -7);
    std::set<std::string> texts;
    for (ConvertStatus s :
         {ConvertStatus::Ok, ConvertStatus::SourceMissing, ConvertStatus::Undecodable,
          ConvertStatus::WriteFailed, ConvertStatus::MissingPath})
        texts.insert(describe(s));
    EXPECT_EQ(texts.size(), 5u);
    EXPECT_STREQ(describe(ConvertStatus::SourceMissing), "source missing");
}

class ConverterTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    // Writes a 9x5 JPEG on the first call only; later calls return the same path.
    fs::path jpeg() const
    {
        const fs::path path = scratch / "in.jpg";
        if (!fs::exists(path)) writeBytes(path, jpegBytes(patternPicture(9, 5)));
        return path;
    }
};

TEST_F(ConverterTest, AbsentPathsAreMissingPath)
{
    // A missing path on either side is refused before anything is written.
    EXPECT_EQ(convertToBmp(std::nullopt, scratch / "out.bmp"), ConvertStatus::MissingPath);
    EXPECT_EQ(convertToBmp(jpeg(), std::nullopt), ConvertStatus::MissingPath);
    EXPECT_EQ(convertToBmp(std::nullopt, std::nullopt), ConvertStatus::MissingPath);
    EXPECT_FALSE(fs::exists(scratch / "out.bmp"));
}

TEST_F(ConverterTest, FailuresBeforeWritingLeaveTheDestinationAlone)
{
    writeBytes(scratch / "noise.jpg", randomBytes(5000, 7));
    fs::create_directory(scratch / "folder");
    struct Case {
        fs::path source;
        ConvertStatus expected;
    };
    // A path that names nothing is SourceMissing. A path that exists but cannot be decoded, such
    // as a folder or noise, is Undecodable.
    const Case cases[] = {
        {scratch / "nothing.jpg", ConvertStatus::SourceMissing},
        {fs::path(), ConvertStatus::SourceMissing},  // an empty path is a path naming nothing
        {scratch / "folder", ConvertStatus::Undecodable},
        {scratch / "noise.jpg", ConvertStatus::Undecodable},
    };
    for (const Case& c : cases) {
        // The old content is rewritten before each case, so every case checks the destination on
        // its own.
        writeBytes(scratch / "out.bmp", kOldContent);
        EXPECT_EQ(convertToBmp(c.source, scratch / "out.bmp"), c.expected) << c.source;
        EXPECT_EQ(readFile(scratch / "out.bmp"), kOldContent) << c.source;
    }
}

TEST_F(ConverterTest, BrokenSymlinkExistsButIsUndecodable)
{
    // The link is itself an entry in the folder even though its target is gone. It is therefore
    // Undecodable, not SourceMissing.
    fs::create_symlink(scratch / "gone.jpg", scratch / "link.jpg");
    EXPECT_EQ(convertToBmp(scratch / "link.jpg", scratch / "out.bmp"), ConvertStatus::Undecodable);
}

TEST_F(ConverterTest, UnwritableDestinationsAreWriteFailed)
{
    fs::create_directory(scratch / "taken.bmp");
    // Covers three unwritable destinations: a missing parent folder, a path that is already a
    // folder, and a path ending in a separator.
    EXPECT_EQ(convertToBmp(jpeg(), scratch / "no-such-folder" / "out.bmp"),
              ConvertStatus::WriteFailed);
    EXPECT_EQ(convertToBmp(jpeg(), scratch / "taken.bmp"), ConvertStatus::WriteFailed);
    EXPECT_EQ(convertToBmp(jpeg(), scratch.path() / ""), ConvertStatus::WriteFailed);
    EXPECT_TRUE(fs::is_directory(scratch / "taken.bmp"));
    // No temporary file is left behind in the destination folder.
    EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"in.jpg", "taken.bmp"}));
}

// errno travels with the status, so callers need not open the photo again to learn why.
TEST_F(ConverterTest, SystemErrorSaysWhyTheSourceOrDestinationFailed)
{
    writeBytes(scratch / "noise.jpg", randomBytes(500, 3));
    writeBytes(scratch / "locked.jpg", readFile(jpeg()));
    fs::permissions(scratch / "locked.jpg", fs::perms::none);
    fs::create_directory(scratch / "folder");
    fs::create_directory(scratch / "shut");
    fs::permissions(scratch / "shut", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_symlink(scratch / "gone.jpg", scratch / "link.jpg");
    // Permissions mean nothing to a privileged user (root): those cases cannot fail then.
    const bool lockedIsLocked = ::access((scratch / "locked.jpg").c_str(), R_OK) != 0;
    const bool shutIsShut = ::access((scratch / "shut").c_str(), W_OK) != 0;
    struct Case {
        const char* name;
        fs::path source;
        fs::path destination;
        ConvertStatus status;
        int systemError;
        bool applies = true;
    };
    // `systemError` is 0 when no system call failed, as for noise. Otherwise it is the errno of
    // the failed call: ENOENT for the broken link, EISDIR for the folder.
    const Case cases[] = {
        {"converted", jpeg(), scratch / "out.bmp", ConvertStatus::Ok, 0},
        {"not a picture", scratch / "noise.jpg", scratch / "out.bmp", ConvertStatus::Undecodable, 0},
        {"missing source", scratch / "none.jpg", scratch / "out.bmp", ConvertStatus::SourceMissing,
         ENOENT},
        {"link to nothing", scratch / "link.jpg", scratch / "out.bmp", ConvertStatus::Undecodable,
         ENOENT},
        {"folder as source", scratch / "folder", scratch / "out.bmp", ConvertStatus::Undecodable,
         EISDIR},
        {"unreadable source", scratch / "locked.jpg", scratch / "out.bmp",
         ConvertStatus::Undecodable, EACCES, lockedIsLocked},
        {"destination folder missing", jpeg(), scratch / "none" / "out.bmp",
         ConvertStatus::WriteFailed, ENOENT},
        {"destination folder unwritable", jpeg(), scratch / "shut" / "out.bmp",
         ConvertStatus::WriteFailed, EACCES, shutIsShut},
    };
    for (const Case& c : cases) {
        if (!c.applies) {
            std::printf("skipped \"%s\": running privileged\n", c.name);
            continue;
        }
        ConvertDetails details;
        // Presetting -1 shows whether the converter set the field at all, since every case expects
        // 0 or an errno.
        details.systemError = -1;
        EXPECT_EQ(convertToBmp(c.source, c.destination, details), c.status) << c.name;
        EXPECT_EQ(details.systemError, c.systemError) << c.name << ": " << std::strerror(details.systemError);
    }
    // Gives the owner write access back, so the folder's contents can be removed again.
    fs::permissions(scratch / "shut", fs::perms::owner_all);
}

// A JPEG cut `extra` bytes after its first scan header.
Bytes cutAfterScanHeader(const Bytes& jpeg, std::size_t extra)
{
    // Looks for the start-of-scan marker 0xFF 0xDA. The big-endian length after it counts itself
    // and the scan header. For a marker at 600 with length 8, the header ends at 610, and `extra`
    // 8192 keeps 8802 bytes. The result is empty when there is no scan.
    for (std::size_t k = 0; k + 3 < jpeg.size(); ++k)
        if (jpeg[k] == 0xFF && jpeg[k + 1] == 0xDA) {
            const std::size_t length = (jpeg[k + 2] << 8) | jpeg[k + 3];
            const std::size_t end = std::min(jpeg.size(), k + 2 + length + extra);
            return Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
        }
    return {};
}

// Cuts to at most `keep` bytes; a shorter file is returned whole.
Bytes cut(Bytes bytes, std::size_t keep)
{
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// What one decoder makes of the file at `path`, read from the open file or from its bytes.
struct Decoded {
    // `taken` is whether the decoder accepted the data. `read` can only be true when `taken` is.
    bool taken = false;
    bool read = false;
    Picture picture;
    DecodeWarning warning = DecodeWarning::None;
};

// Reads the bytes and opens the file in both cases, so the only difference is which one the
// decoder is handed.
template <typename Decoder>
Decoded decodeFrom(const fs::path& path, bool fromFile)
{
    Decoder decoder;
    Decoded result;
    const Bytes bytes = readFile(path);
    const CFile file = openForReading(path);
    result.taken = fromFile ? decoder.openFile(file.get()) : decoder.open(bytes);
    result.read = result.taken && decoder.read(result.picture);
    result.warning = decoder.warning();
    return result;
}

// The decoders that read files themselves take and refuse the same files as from memory, with
// the same pixels and warnings.
template <typename Decoder>
void expectFileReadLikeBytes(const fs::path& path, const char* name)
{
    // The same decoder is run on the open file and on its bytes, and every outcome must match.
    const Decoded fromFile = decodeFrom<Decoder>(path, true);
    const Decoded fromBytes = decodeFrom<Decoder>(path, false);
    EXPECT_EQ(fromFile.taken, fromBytes.taken) << name;
    EXPECT_EQ(fromFile.read, fromBytes.read) << name;
    EXPECT_EQ(fromFile.picture.pixels(), fromBytes.picture.pixels()) << name;
    EXPECT_EQ(fromFile.warning, fromBytes.warning) << name;
}

// JPEG, PNG and TIFF files are decoded as they are read; every other file, and every file given
// as bytes, is decoded whole from memory. Both ways must come to the same thing, damaged files
// and refusals included.
TEST_F(ConverterTest, FilesReadAsTheyDecodeConvertLikeTheirBytes)
{
    JpegMarkers markers;
    // Density is 240 per unit both ways. The EXIF is a minimal little-endian TIFF header and the
    // XMP is a bare element, so each can be compared byte for byte.
    markers.density = Density{1, 240, 240};
    markers.exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
    markers.xmp = "<x:xmpmeta/>";
    JpegMarkers cmyk;
    cmyk.icc = cmykProfile();
    const Picture pattern = patternPicture(61, 47);
    const Bytes progressive = jpegBytes(patternPicture(64, 64), JpegKind::Colour, 90, true);
    // A 3x2 RGBA PNG at 16 bits per channel needs 3 * 2 * 4 * 2 = 48 bytes of samples.
    PngFixture alphaPng{3, 2, 6, 16, Bytes(3 * 2 * 4 * 2, 0x80)};
    alphaPng.interlaced = true;
    alphaPng.exif = markers.exif;
    alphaPng.xmp = markers.xmp;
    // Grey at 2048x2048 is used only to cut its single scan at exact byte counts.
    const Bytes grey = jpegBytes(patternPicture(2048, 2048), JpegKind::Grey);
    TiffPage strips{61, 47, 3, pattern.pixels()};
    TiffPage tiles = strips;
    tiles.tiled = true;
    // Larger than one read of the file: its directory, written last, lies beyond the first.
    TiffPage large{400, 300, 3, patternPicture(400, 300).pixels()};
    large.tiled = true;
    writeTiff(scratch / "strips.tif", {strips});
    writeTiff(scratch / "tiles.tif", {tiles});
    writeTiff(scratch / "large.tif", {large});
    // Named so the case can be found again after the loop.
    const char* const kCutJpeg = "JPEG cut short";
    const struct Case {
        const char* name;
        Bytes file;
        ConvertStatus status;
    } cases[] = {
        {"JPEG with markers", jpegBytes(pattern, JpegKind::Colour, 85, false, markers), ConvertStatus::Ok},
        {"progressive JPEG", progressive, ConvertStatus::Ok},
        {"JPEG larger than one read", jpegBytes(patternPicture(2048, 1024)), ConvertStatus::Ok},
        {"CMYK JPEG with its profile", jpegBytes(pattern, JpegKind::Cmyk, 90, false, cmyk), ConvertStatus::Ok},
        {kCutJpeg, cut(progressive, progressive.size() * 2 / 3), ConvertStatus::Ok},
        // 65,536 blocks in its one scan need at least 8,192 bytes, more than libjpeg reads at once.
        {"JPEG one byte short of its scan", cutAfterScanHeader(grey, 8191), ConvertStatus::Undecodable},
        {"JPEG just holding its scan", cutAfterScanHeader(grey, 8192), ConvertStatus::Ok},
        {"16-bit interlaced PNG with alpha", pngBytes(alphaPng), ConvertStatus::Ok},
        {"PNG cut short", cut(pngBytes(alphaPng), 60), ConvertStatus::Undecodable},
        {"TIFF in strips", readFile(scratch / "strips.tif"), ConvertStatus::Ok},
        {"TIFF in tiles", readFile(scratch / "tiles.tif"), ConvertStatus::Ok},
        {"TIFF larger than one read", readFile(scratch / "large.tif"), ConvertStatus::Ok},
        {"TIFF cut short", cut(readFile(scratch / "tiles.tif"), 200), ConvertStatus::Undecodable},
        {"BMP", bmpFileBytes(pattern, {61, 47, 24, false}), ConvertStatus::Ok},
        {"noise", randomBytes(300, 5), ConvertStatus::Undecodable},
        {"nothing", {}, ConvertStatus::Undecodable},
    };
    for (const Case& c : cases) {
        // Each case goes through both entry points, from the file and from the bytes. Outputs,
        // warnings, orientation, errno and metadata must all agree.
        writeBytes(scratch / "photo", c.file);
        ConvertDetails fromFile, fromBytes;
        // Removing the previous case's outputs stops a stale file from passing the comparison
        // below.
        fs::remove(scratch / "a.bmp");
        fs::remove(scratch / "b.bmp");
        EXPECT_EQ(convertToBmp(scratch / "photo", scratch / "a.bmp", fromFile), c.status) << c.name;
        EXPECT_EQ(convertBytesToBmp(c.file, scratch / "b.bmp", fromBytes), c.status) << c.name;
        EXPECT_EQ(fs::exists(scratch / "a.bmp"), c.status == ConvertStatus::Ok) << c.name;
        EXPECT_EQ(readFile(scratch / "a.bmp"), readFile(scratch / "b.bmp")) << c.name;
        EXPECT_EQ(fromFile.warning, fromBytes.warning) << c.name;
        EXPECT_EQ(fromFile.orientation, fromBytes.orientation) << c.name;
        EXPECT_EQ(fromFile.systemError, fromBytes.systemError) << c.name;
        EXPECT_EQ(fromFile.metadata.exif, fromBytes.metadata.exif) << c.name;
        EXPECT_EQ(fromFile.metadata.xmp, fromBytes.metadata.xmp) << c.name;
        EXPECT_EQ(fromFile.metadata.icc, fromBytes.metadata.icc) << c.name;
        EXPECT_EQ(fromFile.metadata.density, fromBytes.metadata.density) << c.name;
        // Only whether the JPEG tables were found is compared, not their values.
        EXPECT_EQ(fromFile.metadata.jpegCompression.has_value(),
                  fromBytes.metadata.jpegCompression.has_value()) << c.name;
        expectFileReadLikeBytes<JpegDecoder>(scratch / "photo", c.name);
        expectFileReadLikeBytes<PngDecoder>(scratch / "photo", c.name);
        expectFileReadLikeBytes<TiffDecoder>(scratch / "photo", c.name);
        // The BMP decoder does not read from an open file, so every case must fall back to the
        // bytes.
        EXPECT_FALSE(BmpDecoder().openFile(openForReading(scratch / "photo").get())) << c.name;
    }
    // What the cases stand for: the markers come through, and a cut JPEG is made the best of.
    writeBytes(scratch / "photo", cases[0].file);
    ConvertDetails details;
    ASSERT_EQ(convertToBmp(scratch / "photo", scratch / "a.bmp", details), ConvertStatus::Ok);
    EXPECT_EQ(details.metadata.density, markers.density);
    EXPECT_EQ(details.metadata.xmp, markers.xmp);
    EXPECT_EQ(details.metadata.exif, markers.exif);
    writeBytes(scratch / "photo",
               std::find_if(std::begin(cases), std::end(cases), [&](const Case& c) { return c.name == kCutJpeg; })->file);
    ASSERT_EQ(convertToBmp(scratch / "photo", scratch / "a.bmp", details), ConvertStatus::Ok);
    EXPECT_EQ(details.warning, DecodeWarning::IncompleteData);
}

// A file may claim a size no memory holds (a sparse file on tmpfs claims exabytes): that picture
// fails like any other, the run goes on.
TEST_F(ConverterTest, FileLargerThanMemoryCanHoldIsUndecodable)
{
    // The process id in the name keeps concurrent runs from sharing the file.
    const fs::path huge = fs::path("/dev/shm") / ("zendavo-huge-" + std::to_string(::getpid()));
    writeBytes(huge, {});
    // Truncating up to the largest `off_t` makes a sparse file that claims that size. File systems
    // that refuse such a size skip the test.
    if (::truncate(huge.c_str(), std::numeric_limits<off_t>::max()) != 0) {
        fs::remove(huge);
        GTEST_SKIP() << "no file system here takes a file that large";
    }
    ConvertDetails details;
    EXPECT_EQ(convertToBmp(huge, scratch / "out.bmp", details), ConvertStatus::Undecodable);
    // The failure to hold the file is reported as ENOMEM, not as damage.
    EXPECT_EQ(details.systemError, ENOMEM);
    EXPECT_FALSE(fs::exists(scratch / "out.bmp"));
    fs::remove(huge);
}

TEST_F(ConverterTest, OkReplacesTheDestinationAndLeavesNothingElse)
{
    writeBytes(scratch / "out.bmp", kOldContent);
    ASSERT_EQ(convertToBmp(jpeg(), scratch / "out.bmp"), ConvertStatus::Ok);
    // A width of 9 gives 27 bytes per row, padded to 28. Five rows after a 54-byte header make 194
    // bytes, which replace the old three.
    EXPECT_EQ(readFile(scratch / "out.bmp").size(), 54u + 28u * 5u);
    EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"in.jpg", "out.bmp"}));
}

TEST_F(ConverterTest, FormatIsRecognisedByContentNotName)
{
    const Picture picture = patternPicture(6, 4);
    PngFixture png{6, 4, 2, 8, picture.pixels()};
    // PNG content under a `.jpg` name still decodes as PNG, with exact pixels.
    const Converted asJpg = convertBytes(scratch, pngBytes(png), "really-png.jpg");
    ASSERT_EQ(asJpg.status, ConvertStatus::Ok);
    EXPECT_EQ(pictureOfBmp(asJpg.bmp).pixels(), picture.pixels());

    const Bytes jpegFile = jpegBytes(picture);
    const Converted asPng = convertBytes(scratch, jpegFile, "really-jpeg.png");
    ASSERT_EQ(asPng.status, ConvertStatus::Ok);
    // JPEG is lossy, so the output is compared to a reference decode, not to the pattern.
    EXPECT_EQ(pictureOfBmp(asPng.bmp).pixels(), decodeJpegReference(jpegFile).pixels());

    // The destination's name plays no part either.
    EXPECT_EQ(convertToBmp(scratch / "really-png.jpg", scratch / "out.png"), ConvertStatus::Ok);
    EXPECT_EQ(readFile(scratch / "out.png"), asJpg.bmp.bytes);
}

TEST_F(ConverterTest, FirstDecoderToAcceptDecidesEvenWhenItFails)
{
    // A 24-bit BMP that also carries the Photo CD signature and is long enough for one.
    Bytes bmp = bmpFileBytes(patternPicture(600, 500), {600, 500, 24, false});
    // The signature is placed 2048 bytes in, inside the BMP's pixel data.
    std::copy_n("PCD_IPI", 7, bmp.begin() + 2048);
    const Converted asBmp = convertBytes(scratch, bmp);
    ASSERT_EQ(asBmp.status, ConvertStatus::Ok);
    // A width of 600 shows the BMP decoder took the file.
    EXPECT_EQ(readBmpInfo(asBmp.bmp.bytes).width, 600);
    // Cut short, the BMP decoder still takes it and fails; Photo CD is not asked.
    bmp.resize(800000);
    EXPECT_EQ(convertBytes(scratch, bmp).status, ConvertStatus::Undecodable);
}

TEST_F(ConverterTest, WrittenFileHasTheExactLayout)
{
    struct Case {
        int width, height;
        std::size_t size;
    };
    // Sizes are 54 plus the padded stride times height: 1x1 is 54+4, 5x2 is 54+16*2, 650x450 is
    // 54+1952*450, and 3x3 is 54+12*3.
    for (const Case c : {Case{1, 1, 58}, Case{5, 2, 86}, Case{650, 450, 878454}, Case{3, 3, 90}}) {
        const Picture picture = patternPicture(c.width, c.height);
        const Converted out =
            convertBytes(scratch, pngBytes({c.width, c.height, 2, 8, picture.pixels()}));
        ASSERT_EQ(out.status, ConvertStatus::Ok);
        const Bytes& b = out.bmp.bytes;
        ASSERT_EQ(b.size(), c.size) << c.width << "x" << c.height;
        // The header fields the test does not set, such as compression, image size, resolution and
        // colour counts, must be zero.
        Bytes expectedHeader(54, 0);
        expectedHeader[0] = 'B';
        expectedHeader[1] = 'M';
        setLe(expectedHeader, 2, static_cast<std::uint32_t>(c.size), 4);
        setLe(expectedHeader, 10, 54, 4);
        setLe(expectedHeader, 14, 40, 4);
        setLe(expectedHeader, 18, static_cast<std::uint32_t>(c.width), 4);
        setLe(expectedHeader, 22, static_cast<std::uint32_t>(c.height), 4);
        setLe(expectedHeader, 26, 1, 2);
        setLe(expectedHeader, 28, 24, 2);
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 54), expectedHeader);
        EXPECT_EQ(pictureOfBmp(out.bmp).pixels(), picture.pixels());
        // Filler bytes are zero, and the bottom row comes first.
        const std::size_t stride = (3 * c.width + 3) / 4 * 4;
        for (int k = 0; k < c.height; ++k)
            for (std::size_t f = 3 * c.width; f < stride; ++f) EXPECT_EQ(b[54 + k * stride + f], 0);
        const Rgb bottomLeft = rgbAt(picture, 0, c.height - 1);
        // The first stored pixel is at byte 54 in BGR order and belongs to the bottom row.
        EXPECT_EQ((Rgb{b[56], b[55], b[54]}), bottomLeft);
    }
}

}  // namespace
}  // namespace zendavo
