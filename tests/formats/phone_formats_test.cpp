// SPDX-License-Identifier: GPL-3.0-or-later
// HEIF/HEIC, AVIF, WebP and JPEG XL: files made by Debian's encoders (heif-enc, avifenc, cwebp,
// cjxl, webpmux) or libheif's own encoder, compared with what each format's reference decoder
// (heif-convert, avifdec, dwebp, djxl) writes to PNG, read back through the PNG decoder.
#include <gtest/gtest.h>

#include <libheif/heif.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "format_fixtures.h"
#include "metadata_fixtures.h"
#include "formats/image_encoder.h"
#include "formats/interleaved_rows.h"
#include "formats/webp_decoder.h"
#include "util/file_io.h"

namespace zendavo {
namespace {

using namespace zendavo::testing;

// Asks the shell's `command -v` whether the program can be found, with all output thrown away; a
// zero exit status means it was found. The parameterised test and most TESTs below skip rather
// than fail when this is false.
bool haveTool(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a tool quietly; true when it succeeded.
bool run(const std::string& command)
{
    // std::system returns zero only when the shell command exits with status 0, so a failing
    // encoder shows up only as a false result and the ASSERT around the call.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Wraps the path in single quotes so the shell takes a scratch path containing spaces as one word
// in the commands built by run.
std::string quoted(const std::filesystem::path& path)
{
    std::string text(1, '\'');
    text += path.string();
    text += '\'';
    return text;
}

// The pattern as an 8-bit PNG, or a 16-bit one whose low bits vary too; with alpha when asked.
Bytes patternPng(int width, int height, bool alpha, bool deep)
{
    // The alpha ramp falls from 255 at the left edge to near zero at the right. For width 45 the
    // last column, c = 44, gets 255 - 11220/45 = 255 - 249 = 6.
    const Picture picture = patternPicture(width, height);
    // Colour type 6 (RGBA) carries four samples per pixel and type 2 (RGB) carries three, matching
    // the channel count used here.
    const int channels = alpha ? 4 : 3;
    Bytes samples;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const Rgb p = rgbAt(picture, c, r);
            const std::uint8_t values[4] = {p.r, p.g, p.b,
                                            static_cast<std::uint8_t>(255 - (c * 255) / width)};
            for (int k = 0; k < channels; ++k) {
                samples.push_back(values[k]);
                // PNG stores 16-bit samples big-endian, so the pattern byte becomes the high byte
                // and this value the low byte. It is truncated to 8 bits, e.g. c = 1, r = 0, k = 2
                // gives 137, so deep inputs differ from a plain 8-bit upscale.
                if (deep) samples.push_back(static_cast<std::uint8_t>(c * 37 + r * 11 + k * 50));
            }
        }
    return pngBytes(PngFixture(width, height, alpha ? 6 : 2, deep ? 16 : 8, samples));
}

// Converts a file to out.bmp in the scratch folder and decodes that BMP. On any status other than
// Ok it returns an empty Picture, so callers must check status before using the result. Each call
// overwrites the same out.bmp, which is why the first result is decoded into a Picture before the
// second call.
Picture convertedFile(const ScratchFolder& scratch, const std::filesystem::path& file,
                      ConvertStatus& status)
{
    status = convertToBmp(file, scratch / "out.bmp");
    BmpBuffer bmp;
    bmp.bytes = readFile(scratch / "out.bmp");
    return status == ConvertStatus::Ok ? pictureOfBmp(bmp) : Picture{};
}

// Largest absolute per-channel difference over the overlapping bytes only. A size mismatch is not
// detected here, so callers check widths and heights first.
int largestDifference(const Picture& a, const Picture& b)
{
    int largest = 0;
    for (std::size_t k = 0; k < a.pixels().size() && k < b.pixels().size(); ++k)
        largest = std::max(largest, std::abs(int{a.pixels()[k]} - int{b.pixels()[k]}));
    return largest;
}

// One parameterised case: how to make a file of a format and how its reference decoder turns it
// back into a PNG.
struct FormatCase {
    const char* name;
    const char* extension;
    // Shell template whose first word is the program checked with haveTool; the placeholders are
    // substituted by filled with already quoted paths.
    const char* encoder;    // {in} and {out} are replaced
    const char* reference;  // {out} and {ref}
    // alpha selects an RGBA input PNG, and deep a 16-bit one; both feed patternPng.
    bool alpha;
    bool deep;
    // The reference tools convert YUV to RGB and deep samples to 8 bits with their own rounding.
    int tolerance;
};

// Replaces every occurrence of key, e.g. filled("a {in} b", "{in}", "'x'") gives "a 'x' b". The
// search resumes after each key in the original text, so a value that itself contains the key is
// not expanded again. With no occurrence the command comes back unchanged.
std::string filled(const std::string& command, const std::string& key, const std::string& value)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = command.find(key, from)) != std::string::npos;
         from = at + key.size())
        out += command.substr(from, at - from) + value;
    return out + command.substr(from);
}

// Each test gets a fresh ScratchFolder, so the fixed file names used below (in.png, ref.png,
// out.bmp) never collide between cases.
class PhoneFormatsTest : public ::testing::TestWithParam<FormatCase> {
protected:
    ScratchFolder scratch;
};

TEST_P(PhoneFormatsTest, PixelsMatchTheReferenceDecoder)
{
    const FormatCase& c = GetParam();
    // The program name is the text before the first space of the template. It is used only for the
    // installed check, not for running.
    const std::string encoder = std::string(c.encoder).substr(0, std::string(c.encoder).find(' '));
    const std::string reference =
        std::string(c.reference).substr(0, std::string(c.reference).find(' '));
    if (!haveTool(encoder) || !haveTool(reference))
        GTEST_SKIP() << encoder << " or " << reference << " is not installed (scripts/setup)";
    // 45 x 31 has both sides odd, so the picture does not fill whole 2 x 2 chroma blocks.
    writeBytes(scratch / "in.png", patternPng(45, 31, c.alpha, c.deep));
    const std::filesystem::path encoded = scratch / (std::string("photo.") + c.extension);
    // The encoder's placeholders are filled first, then the reference decoder reads that same
    // encoded file and writes ref.png. Either tool failing aborts the case.
    ASSERT_TRUE(run(
        filled(filled(c.encoder, "{in}", quoted(scratch / "in.png")), "{out}", quoted(encoded))));
    ASSERT_TRUE(run(filled(filled(c.reference, "{out}", quoted(encoded)), "{ref}",
                           quoted(scratch / "ref.png"))));

    // Both the encoded file and the reference PNG go through the same conversion to BMP.
    // Differences therefore come only from the decoders, not from the BMP path.
    ConvertStatus status{};
    const Picture ours = convertedFile(scratch, encoded, status);
    ASSERT_EQ(status, ConvertStatus::Ok);
    const Picture theirs = convertedFile(scratch, scratch / "ref.png", status);
    ASSERT_EQ(status, ConvertStatus::Ok);
    // Only our output's size is fully checked; the reference's width is checked so that
    // largestDifference compares matching rows.
    ASSERT_EQ(ours.width(), 45);
    ASSERT_EQ(ours.height(), 31);
    ASSERT_EQ(theirs.width(), 45);
    // tolerance is in 8-bit levels per channel. WebP cases use 0, so our pixels must equal dwebp's
    // exactly.
    EXPECT_LE(largestDifference(ours, theirs), c.tolerance);

    // Cut short, the file is refused, never read past its end.
    const Bytes whole = readFile(encoded);
    // Keeps the first two thirds, e.g. a 3000-byte file is cut to 2000 bytes; such a file must be
    // refused as Undecodable rather than partly decoded.
    const Bytes cut(whole.begin(),
                    whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
    EXPECT_EQ(convertBytes(scratch, cut, "cut").status, ConvertStatus::Undecodable);
    Bytes broken = whole;
    // Flips bits in every third byte from the middle on, leaving the first half, where the file's
    // header starts, untouched.
    for (std::size_t k = whole.size() / 2; k < whole.size(); k += 3)
        broken[k] ^= 0x5A;
    // Damage inside the coded data may still decode; then it is the picture the header shows.
    const Converted damaged = convertBytes(scratch, broken, "broken");
    if (damaged.status == ConvertStatus::Ok) {
        EXPECT_EQ(pictureOfBmp(damaged.bmp).width(), 45);
        EXPECT_EQ(pictureOfBmp(damaged.bmp).height(), 31);
    } else {
        EXPECT_EQ(damaged.status, ConvertStatus::Undecodable);
    }
}

// Thirteen cases across four formats; the third lambda turns each case's name into its gtest name,
// so the names must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Formats, PhoneFormatsTest,
    ::testing::Values(
        FormatCase{"Heic8", "heic", "heif-enc -q 80 {in} -o {out}", "heif-convert {out} {ref}",
                   false, false, 1},
        FormatCase{"Heic8Alpha", "heic", "heif-enc -q 80 {in} -o {out}", "heif-convert {out} {ref}",
                   true, false, 1},
        FormatCase{"Heic10", "heic", "heif-enc -b 10 -q 80 {in} -o {out}",
                   "heif-convert {out} {ref}", false, true, 1},
        FormatCase{"Heic12Alpha", "heic", "heif-enc -b 12 -q 80 {in} -o {out}",
                   "heif-convert {out} {ref}", true, true, 1},
        FormatCase{"Avif8", "avif", "avifenc -s 10 {in} {out}", "avifdec --depth 8 {out} {ref}",
                   false, false, 3},
        FormatCase{"Avif10Alpha", "avif", "avifenc -s 10 -d 10 {in} {out}",
                   "avifdec --depth 8 {out} {ref}", true, true, 3},
        FormatCase{"Avif12", "avif", "avifenc -s 10 -d 12 {in} {out}",
                   "avifdec --depth 8 {out} {ref}", false, true, 3},
        FormatCase{"WebpLossy", "webp", "cwebp -quiet -q 80 {in} -o {out}", "dwebp {out} -o {ref}",
                   false, false, 0},
        FormatCase{"WebpLossyAlpha", "webp", "cwebp -quiet -q 80 {in} -o {out}",
                   "dwebp {out} -o {ref}", true, false, 0},
        FormatCase{"WebpLossless", "webp", "cwebp -quiet -lossless {in} -o {out}",
                   "dwebp {out} -o {ref}", true, false, 0},
        FormatCase{"Jxl8", "jxl", "cjxl {in} {out} -d 1", "djxl {out} {ref}", false, false, 1},
        FormatCase{"Jxl8Alpha", "jxl", "cjxl {in} {out} -d 0", "djxl {out} {ref}", true, false, 1},
        FormatCase{"Jxl16", "jxl", "cjxl {in} {out} -d 1", "djxl {out} {ref}", false, true, 1}),
    [](const ::testing::TestParamInfo<FormatCase>& param) {
        return std::string(param.param.name);
    });

// Checks the conversion of a deep sample to 8 bits. For example, 512 of 10 bits gives (512 x 255 +
// 511) div 1023 = 131071 div 1023 = 128, and 3 of 10 bits gives 1276 div 1023 = 1.
TEST(DeepSampleTest, ScalesToEightBitsRoundingToNearest)
{
    struct Case {
        unsigned value;
        int bits;
        int want;
    };
    // (v x 255 + (2^b - 1) div 2) div (2^b - 1); a value beyond its bits counts as the top.
    const Case cases[] = {{0, 10, 0},     {1023, 10, 255}, {2, 10, 0},      {3, 10, 1},
                          {512, 10, 128}, {4095, 12, 255}, {2048, 12, 128}, {65535, 16, 255},
                          {128, 16, 0},   {129, 16, 1},    {255, 8, 255},   {5000, 10, 255}};
    // The streamed value and bit count name the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(scaledSample(c.value, c.bits), c.want) << c.value << " of " << c.bits << " bits";
}

// --- HEIF through libheif's own encoder: orientation and metadata ---

struct HeifContextDeleter {
    // Lets unique_ptr free the libheif context on every return path of heicBytes.
    void operator()(heif_context* context) const { heif_context_free(context); }
};

// Settings for heicBytes; aggregate order matters because tests build it as {orientation, exif,
// xmp, icc}.
struct HeifFixture {
    // An EXIF-style value from 1 to 8, cast directly to heif_orientation for the encoder.
    int orientation = 1;  // written as irot/imir
    Bytes exif;           // TIFF structure
    std::string xmp;
    Bytes icc;
};

// libheif writer callback: appends each block it is handed to the Bytes passed as userdata and
// always reports success, so heif_context_write gathers the whole file in memory.
heif_error writeToBytes(heif_context*, const void* data, size_t size, void* userdata)
{
    auto* out = static_cast<Bytes*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Lossless HEVC of the picture, so the same picture gives the same pixels whatever its turning.
Bytes heicBytes(const Picture& picture, const HeifFixture& fixture)
{
    // Only the context is owned by a smart pointer. The encoder, image, options and handle are
    // released by hand below, and the early return here happens before any of them exists.
    const std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code)
        return {};
    // Lossless coding with 4:4:4 chroma keeps every RGB sample, so pixel comparisons between
    // differently turned files can be exact.
    heif_encoder_set_lossless(encoder, 1);
    heif_encoder_set_parameter(encoder, "chroma", "444");
    heif_image* image = nullptr;
    heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB,
                      heif_chroma_interleaved_RGB, &image);
    // A single interleaved plane of 8 bits per channel holds the RGB triples.
    heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int r = 0; r < picture.height(); ++r)
        std::copy_n(picture.row(r), picture.stride(), plane + static_cast<std::size_t>(r) * stride);
    if (!fixture.icc.empty())
        heif_image_set_raw_color_profile(image, "prof", fixture.icc.data(), fixture.icc.size());
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(fixture.orientation);
    heif_image_handle* handle = nullptr;
    const heif_error encoded =
        heif_context_encode_image(context.get(), image, encoder, options, &handle);
    // The options, encoder and image are freed before the result is checked, so the failure path
    // on the next line leaks none of them.
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    if (encoded.code) return {};
    // EXIF and XMP are attached to the encoded image's handle, which is released only after both
    // are added.
    if (!fixture.exif.empty())
        heif_context_add_exif_metadata(context.get(), handle, fixture.exif.data(),
                                       static_cast<int>(fixture.exif.size()));
    if (!fixture.xmp.empty())
        heif_context_add_XMP_metadata(context.get(), handle, fixture.xmp.data(),
                                      static_cast<int>(fixture.xmp.size()));
    heif_image_handle_release(handle);
    Bytes out;
    // The writer's version 1 field selects the callback layout libheif expects.
    heif_writer writer{1, writeToBytes};
    heif_context_write(context.get(), &writer, &out);
    return out;
}

// The picture turned 90 degrees clockwise, as EXIF orientation 6 asks.
Picture turnedClockwise(const Picture& picture)
{
    // Output row r takes source column r read from the bottom up. For a 24 x 16 picture the result
    // is 16 wide and 24 high, and its top-left pixel is the source's bottom-left, at (0, 15).
    Bytes rgb;
    for (int r = 0; r < picture.width(); ++r)
        for (int c = 0; c < picture.height(); ++c) {
            const Rgb p = rgbAt(picture, r, picture.height() - 1 - c);
            rgb.insert(rgb.end(), {p.r, p.g, p.b});
        }
    return rgbPicture(picture.height(), picture.width(), rgb);
}

// EXIF asking for a clockwise turn, shared by the HEIF, WebP and JPEG XL tests below.
const Bytes kOrientation6Exif =
    exifBlock({{"Exif.Image.Orientation", "6"}, {"Exif.Image.Make", "Phone"}});

TEST(HeifOrientationTest, IrotTurnsThePictureOnceAndItsExifIsNotAppliedAgain)
{
    ScratchFolder scratch;
    const Picture picture = patternPicture(24, 16);
    // An empty fixture means orientation 1 and no metadata, the upright baseline for the turned
    // file.
    const Bytes plain = heicBytes(picture, {});
    ASSERT_FALSE(plain.empty());
    const Converted upright = convertBytes(scratch, plain, "plain.heic");
    ASSERT_EQ(upright.status, ConvertStatus::Ok);

    // A phone writes irot and leaves its EXIF saying 6 as well.
    const ConvertedWithDetails turned = convertWithDetails(
        scratch, heicBytes(picture, {6, kOrientation6Exif, "", {}}), "turned.heic");
    ASSERT_EQ(turned.status, ConvertStatus::Ok);
    const Picture got = pictureOfBmp(turned.bmp);
    ASSERT_EQ(got.width(), 16);
    ASSERT_EQ(got.height(), 24);
    EXPECT_EQ(got.pixels(), turnedClockwise(pictureOfBmp(upright.bmp)).pixels());
    // Orientation 1 reports that nothing is left to apply after the turn, while the rest of the
    // EXIF, such as Make, still travels.
    EXPECT_EQ(turned.details.orientation, 1);
    EXPECT_EQ(exifTags(turned.details.metadata.exif)["Exif.Image.Make"], "Phone");
}

// The main brand is the file's own word for what it is; some phones write 'mif1' there and
// name 'heic' only among the compatible brands. What libheif can read decides, not the brand.
TEST(HeifBrandTest, MainBrandDecidesNothingWhileTheFileReads)
{
    ScratchFolder scratch;
    // The first box of the file is ftyp: 4 bytes of size, 4 of type, then the 4-byte main brand at
    // offset 8. The size check keeps the overwrite below inside the file.
    const Bytes plain = heicBytes(patternPicture(16, 8), {});
    ASSERT_GE(plain.size(), 12u);
    const Converted reference = convertBytes(scratch, plain, "plain.heic");
    ASSERT_EQ(reference.status, ConvertStatus::Ok);
    const struct {
        const char* brand;
        ConvertStatus status;
    } cases[] = {{"mif1", ConvertStatus::Ok}, {"heic", ConvertStatus::Ok}, {"qt  ", ConvertStatus::Undecodable}};
    for (const auto& c : cases) {
        Bytes file = plain;
        // Only the main brand changes; the compatible brands and all other bytes stay as libheif
        // wrote them.
        std::copy_n(c.brand, 4, file.begin() + 8);
        const Converted got = convertBytes(scratch, file, "branded.heic");
        EXPECT_EQ(got.status, c.status) << c.brand;
        if (c.status == ConvertStatus::Ok) {
            // A readable brand must not change the output: the BMP must be byte-identical to the
            // unmodified file's.
            EXPECT_EQ(got.bmp.bytes, reference.bmp.bytes) << c.brand;
        }
    }
}

TEST(HeifMetadataTest, ExifXmpAndProfileAreCarried)
{
    ScratchFolder scratch;
    const Bytes exif = exifBlock({{"Exif.Image.Make", "Phone"}, {"Exif.Image.Orientation", "1"}});
    const std::string xmp = xmpPacket({{"Xmp.dc.creator", "Someone"}});
    const Bytes icc = rgbIccProfile();
    const ConvertedWithDetails out =
        convertWithDetails(scratch, heicBytes(patternPicture(8, 8), {1, exif, xmp, icc}), "m.heic");
    ASSERT_EQ(out.status, ConvertStatus::Ok);
    // The EXIF block must come back byte for byte, while XMP is compared by property because its
    // packet text may be rewritten.
    EXPECT_EQ(out.details.metadata.exif, exif);
    EXPECT_EQ(xmpProperties(out.details.metadata.xmp)["Xmp.dc.creator"], "Someone");
    EXPECT_EQ(out.details.metadata.icc, icc);

    // heif-enc describes its colours with nclx only: no profile is made up for it.
    if (!haveTool("heif-enc")) GTEST_SKIP() << "heif-enc is not installed (scripts/setup)";
    writeBytes(scratch / "in.png", patternPng(8, 8, false, false));
    ASSERT_TRUE(
        run("heif-enc " + quoted(scratch / "in.png") + " -o " + quoted(scratch / "n.heic")));
    const ConvertedWithDetails nclx =
        convertWithDetails(scratch, readFile(scratch / "n.heic"), "n.heic");
    ASSERT_EQ(nclx.status, ConvertStatus::Ok);
    EXPECT_TRUE(nclx.details.metadata.icc.empty());
}

// --- WebP: the EXIF chunk turns it like a JPEG; metadata chunks through webpmux ---

TEST(WebpMetadataTest, ExifTurnsThePictureAndEveryChunkIsCarried)
{
    // webpmux adds one chunk per run, so the file grows a -> b -> c -> d with EXIF, then XMP, then
    // ICC.
    if (!haveTool("cwebp") || !haveTool("webpmux"))
        GTEST_SKIP() << "webp tools missing (scripts/setup)";
    ScratchFolder scratch;
    writeBytes(scratch / "in.png", patternPng(24, 16, false, false));
    ASSERT_TRUE(run("cwebp -quiet -lossless " + quoted(scratch / "in.png") + " -o " +
                    quoted(scratch / "a.webp")));
    writeBytes(scratch / "exif.bin", kOrientation6Exif);
    const std::string xmp = xmpPacket({{"Xmp.dc.creator", "Someone"}});
    writeBytes(scratch / "xmp.bin",
               std::span(reinterpret_cast<const std::uint8_t*>(xmp.data()), xmp.size()));
    const Bytes icc = rgbIccProfile();
    writeBytes(scratch / "icc.bin", icc);
    ASSERT_TRUE(run("webpmux -set exif " + quoted(scratch / "exif.bin") + " " +
                    quoted(scratch / "a.webp") + " -o " + quoted(scratch / "b.webp")));
    ASSERT_TRUE(run("webpmux -set xmp " + quoted(scratch / "xmp.bin") + " " +
                    quoted(scratch / "b.webp") + " -o " + quoted(scratch / "c.webp")));
    ASSERT_TRUE(run("webpmux -set icc " + quoted(scratch / "icc.bin") + " " +
                    quoted(scratch / "c.webp") + " -o " + quoted(scratch / "d.webp")));

    // The lossless file without chunks is the upright reference for the pixel comparison.
    const Converted plain = convertBytes(scratch, readFile(scratch / "a.webp"), "a.webp");
    const ConvertedWithDetails turned =
        convertWithDetails(scratch, readFile(scratch / "d.webp"), "d.webp");
    ASSERT_EQ(turned.status, ConvertStatus::Ok);
    // Unlike HEIF, the expected orientation after conversion is 6 here, while the pixels must
    // still equal the reference turned clockwise.
    EXPECT_EQ(turned.details.orientation, 6);
    EXPECT_EQ(pictureOfBmp(turned.bmp).pixels(), turnedClockwise(pictureOfBmp(plain.bmp)).pixels());
    EXPECT_EQ(turned.details.metadata.exif, kOrientation6Exif);
    EXPECT_EQ(xmpProperties(turned.details.metadata.xmp)["Xmp.dc.creator"], "Someone");
    EXPECT_EQ(turned.details.metadata.icc, icc);
}

TEST(WebpAnimationTest, GivesTheFirstFrame)
{
    if (!haveTool("cwebp") || !haveTool("webpmux"))
        GTEST_SKIP() << "webp tools missing (scripts/setup)";
    ScratchFolder scratch;
    writeBytes(scratch / "one.png", patternPng(20, 10, false, false));
    Bytes red;
    // 200 red triples fill the second frame's 20 x 10 pixels.
    for (int k = 0; k < 200; ++k)
        red.insert(red.end(), {255, 0, 0});
    writeBytes(scratch / "two.png", pngBytes(PngFixture(20, 10, 2, 8, red)));
    for (const char* name : {"one", "two"})
        ASSERT_TRUE(run(std::string("cwebp -quiet -lossless ") +
                        quoted(scratch / (std::string(name) + ".png")) + " -o " +
                        quoted(scratch / (std::string(name) + ".webp"))));
    // webpmux's +100 gives each frame a 100 ms duration. The converter must yield the pattern
    // frame, identical to one.webp on its own.
    ASSERT_TRUE(run("webpmux -frame " + quoted(scratch / "one.webp") + " +100 -frame " +
                    quoted(scratch / "two.webp") + " +100 -o " + quoted(scratch / "anim.webp")));
    const Converted first = convertBytes(scratch, readFile(scratch / "anim.webp"), "anim.webp");
    ASSERT_EQ(first.status, ConvertStatus::Ok);
    const Converted still = convertBytes(scratch, readFile(scratch / "one.webp"), "one.webp");
    EXPECT_EQ(pictureOfBmp(first.bmp).pixels(), pictureOfBmp(still.bmp).pixels());
}

// --- JPEG XL: the codestream's orientation ---

TEST(JxlOrientationTest, CodestreamOrientationTurnsThePictureOnce)
{
    if (!haveTool("cjxl")) GTEST_SKIP() << "cjxl is not installed (scripts/setup)";
    ScratchFolder scratch;
    // cjxl takes a PNG's EXIF orientation into the codestream.
    PngFixture fixture(24, 16, 2, 8, {});
    const Picture picture = patternPicture(24, 16);
    fixture.samples.assign(picture.pixels().begin(), picture.pixels().end());
    writeBytes(scratch / "plain.png", pngBytes(fixture));
    // The second PNG has the same pixels plus orientation-6 EXIF, so the two JPEG XL files differ
    // only in orientation.
    fixture.exif = kOrientation6Exif;
    writeBytes(scratch / "turned.png", pngBytes(fixture));
    for (const char* name : {"plain", "turned"})
        ASSERT_TRUE(run(std::string("cjxl -d 0 ") + quoted(scratch / (std::string(name) + ".png")) +
                        " " + quoted(scratch / (std::string(name) + ".jxl"))));
    const Converted plain = convertBytes(scratch, readFile(scratch / "plain.jxl"), "plain.jxl");
    const ConvertedWithDetails turned =
        convertWithDetails(scratch, readFile(scratch / "turned.jxl"), "turned.jxl");
    ASSERT_EQ(turned.status, ConvertStatus::Ok);
    // The codestream's orientation is applied once, and orientation 1 is reported so that nothing
    // turns the picture again.
    EXPECT_EQ(turned.details.orientation, 1);
    EXPECT_EQ(pictureOfBmp(turned.bmp).pixels(), turnedClockwise(pictureOfBmp(plain.bmp)).pixels());
}

TEST(JxlOrientationTest, JpegRecompressedKeepsItsExifAndXmpAndIsTurnedOnce)
{
    if (!haveTool("cjxl")) GTEST_SKIP() << "cjxl is not installed (scripts/setup)";
    ScratchFolder scratch;
    JpegMarkers markers;
    markers.exif = kOrientation6Exif;
    markers.xmp = xmpPacket({{"Xmp.dc.creator", "Someone"}});
    // Quality 95 colour JPEG of 32 x 16 carrying orientation-6 EXIF and XMP. cjxl without -d
    // recompresses the JPEG data.
    const Bytes jpeg = jpegBytes(patternPicture(32, 16), JpegKind::Colour, 95, false, markers);
    writeBytes(scratch / "in.jpg", jpeg);
    // cjxl keeps a JPEG's EXIF and XMP as boxes and its orientation in the codestream.
    ASSERT_TRUE(run("cjxl " + quoted(scratch / "in.jpg") + " " + quoted(scratch / "out.jxl")));
    const Converted fromJpeg = convertBytes(scratch, jpeg, "in.jpg");
    const ConvertedWithDetails fromJxl =
        convertWithDetails(scratch, readFile(scratch / "out.jxl"), "out.jxl");
    ASSERT_EQ(fromJxl.status, ConvertStatus::Ok);
    const Picture got = pictureOfBmp(fromJxl.bmp);
    // 32 x 16 turned clockwise gives 16 wide and 32 high.
    ASSERT_EQ(got.width(), 16);
    ASSERT_EQ(got.height(), 32);
    // libjxl's own DCT and upsampling differ from libjpeg's by a few levels.
    EXPECT_LE(largestDifference(got, pictureOfBmp(fromJpeg.bmp)), 8);
    EXPECT_EQ(fromJxl.details.orientation, 1);
    EXPECT_EQ(exifTags(fromJxl.details.metadata.exif)["Exif.Image.Make"], "Phone");
    EXPECT_EQ(xmpProperties(fromJxl.details.metadata.xmp)["Xmp.dc.creator"], "Someone");
}

// Writes one PNG chunk: a 4-byte big-endian length of the data alone, the 4-byte type, the data,
// then a CRC-32 over type and data only. start marks where the type begins, past the length. An
// empty chunk such as IEND is therefore 12 bytes.
void appendChunk(Bytes& png, const char* type, const Bytes& data)
{
    for (int k = 3; k >= 0; --k)
        png.push_back(static_cast<std::uint8_t>(data.size() >> (8 * k)));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
    for (int k = 3; k >= 0; --k)
        png.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
}

// Each pair is (value, byte count), written most significant byte first using only the low bytes,
// e.g. {10, 2} gives 00 0A.
Bytes bigEndian(std::initializer_list<std::pair<std::uint32_t, int>> fields)
{
    Bytes bytes;
    for (const auto& [value, size] : fields)
        for (int k = size - 1; k >= 0; --k)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    return bytes;
}

// An APNG of two solid frames, blue then red, 20 x 10 (cjxl makes an animation of it).
Bytes twoFrameApng()
{
    // Each row is a filter byte of 0 (None) followed by 20 RGB triples: 10 x (1 + 60) = 610 raw
    // bytes, zlib-compressed into one IDAT or fdAT payload. The buffer is sized by compressBound
    // and trimmed to the length compress reports.
    const auto frame = [](Rgb colour) {
        Bytes raw;
        for (int r = 0; r < 10; ++r) {
            raw.push_back(0);
            for (int c = 0; c < 20; ++c)
                raw.insert(raw.end(), {colour.r, colour.g, colour.b});
        }
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        Bytes packed(size);
        compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
        packed.resize(size);
        return packed;
    };
    // fcTL fields in order: sequence number, width 20, height 10, x and y offsets 0, a delay of
    // 1/10 s, dispose 0 and blend 0.
    const auto control = [](std::uint32_t sequence) {
        return bigEndian(
            {{sequence, 4}, {20, 4}, {10, 4}, {0, 4}, {0, 4}, {1, 2}, {10, 2}, {0, 1}, {0, 1}});
    };
    // The 8-byte PNG signature.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // IHDR: 20 x 10, 8 bits, colour type 2 (RGB), compression, filter and interlace all 0.
    appendChunk(png, "IHDR", bigEndian({{20, 4}, {10, 4}, {8, 1}, {2, 1}, {0, 1}, {0, 1}, {0, 1}}));
    // acTL: two frames, and 0 plays, meaning the animation loops forever.
    appendChunk(png, "acTL", bigEndian({{2, 4}, {0, 4}}));
    // An fcTL placed before IDAT makes the default image the first frame, so blue is frame one.
    appendChunk(png, "fcTL", control(0));
    appendChunk(png, "IDAT", frame({0, 0, 255}));
    appendChunk(png, "fcTL", control(1));
    // fcTL and fdAT share one sequence counter (0, 1, then 2 here), and fdAT's payload begins with
    // it before the compressed data.
    Bytes second = bigEndian({{2, 4}});
    const Bytes red = frame({255, 0, 0});
    second.insert(second.end(), red.begin(), red.end());
    appendChunk(png, "fdAT", second);
    appendChunk(png, "IEND", {});
    return png;
}

TEST(JxlAnimationTest, GivesTheFirstFrame)
{
    if (!haveTool("cjxl")) GTEST_SKIP() << "cjxl is not installed (scripts/setup)";
    ScratchFolder scratch;
    writeBytes(scratch / "anim.png", twoFrameApng());
    ASSERT_TRUE(
        run("cjxl -d 0 " + quoted(scratch / "anim.png") + " " + quoted(scratch / "anim.jxl")));
    const Converted out = convertBytes(scratch, readFile(scratch / "anim.jxl"), "anim.jxl");
    ASSERT_EQ(out.status, ConvertStatus::Ok);
    const Picture got = pictureOfBmp(out.bmp);
    ASSERT_EQ(got.width(), 20);
    // Two opposite corners being blue shows that the first frame, not the red second one, was
    // kept.
    EXPECT_EQ(rgbAt(got, 0, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(rgbAt(got, 19, 9), (Rgb{0, 0, 255}));
}

TEST(JxlMetadataTest, AnAttachedProfileIsCarriedAndANamedColourSpaceWritesNone)
{
    if (!haveTool("cjxl")) GTEST_SKIP() << "cjxl is not installed (scripts/setup)";
    ScratchFolder scratch;
    // An 8 x 8 flat grey of level 90. The same fixture is written once without and once with a
    // profile.
    PngFixture fixture(8, 8, 2, 8, Bytes(8 * 8 * 3, 90));
    writeBytes(scratch / "plain.png", pngBytes(fixture));
    fixture.icc = rgbIccProfile(64);
    writeBytes(scratch / "icc.png", pngBytes(fixture));
    for (const char* name : {"plain", "icc"})
        ASSERT_TRUE(run(std::string("cjxl -d 0 ") + quoted(scratch / (std::string(name) + ".png")) +
                        " " + quoted(scratch / (std::string(name) + ".jxl"))));
    const ConvertedWithDetails withProfile =
        convertWithDetails(scratch, readFile(scratch / "icc.jxl"), "icc.jxl");
    ASSERT_EQ(withProfile.status, ConvertStatus::Ok);
    // The profile attached to the PNG must survive cjxl's lossless coding byte for byte.
    EXPECT_EQ(withProfile.details.metadata.icc, fixture.icc);
    const ConvertedWithDetails named =
        convertWithDetails(scratch, readFile(scratch / "plain.jxl"), "plain.jxl");
    ASSERT_EQ(named.status, ConvertStatus::Ok);
    // Without a profile the file's colour space is named in the codestream, and no ICC bytes are
    // produced for it.
    EXPECT_TRUE(named.details.metadata.icc.empty());
}

// --- Threads and sizes ---

TEST(PhoneFormatThreadsTest, SeveralThreadsGiveTheSamePicture)
{
    if (!haveTool("heif-enc") || !haveTool("cjxl"))
        GTEST_SKIP() << "encoders missing (scripts/setup)";
    ScratchFolder scratch;
    // A 300 x 200 picture, larger than the other fixtures, encoded once in each format.
    writeBytes(scratch / "in.png", patternPng(300, 200, false, false));
    ASSERT_TRUE(
        run("heif-enc -q 60 " + quoted(scratch / "in.png") + " -o " + quoted(scratch / "a.heic")));
    ASSERT_TRUE(run("cjxl " + quoted(scratch / "in.png") + " " + quoted(scratch / "a.jxl")));
    for (const char* name : {"a.heic", "a.jxl"}) {
        const Bytes bytes = readFile(scratch / name);
        ConvertDetails details;
        // Each file is converted with {1} and then with {4} as the options. The two BMP files must
        // match byte for byte.
        ASSERT_EQ(convertBytesToBmp(bytes, scratch / "one.bmp", details, {1}), ConvertStatus::Ok);
        ASSERT_EQ(convertBytesToBmp(bytes, scratch / "four.bmp", details, {4}), ConvertStatus::Ok)
            << name;
        EXPECT_EQ(readFile(scratch / "one.bmp"), readFile(scratch / "four.bmp")) << name;
    }
}

TEST(PhoneFormatLimitsTest, WidePictureInASmallHeifFileIsRead)
{
    // 3000 x 200 of smooth ramps takes a few kilobytes: its long side is fine, only its pixels
    // count against the file's size.
    if (!haveTool("heif-enc")) GTEST_SKIP() << "heif-enc is not installed (scripts/setup)";
    ScratchFolder scratch;
    // Red rises by one level every 12 columns (0 to 249), green stays 128 and blue follows the
    // row, giving 3000 x 200 x 3 bytes.
    Bytes ramp;
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 3000; ++c)
            ramp.insert(ramp.end(),
                        {static_cast<std::uint8_t>(c / 12), 128, static_cast<std::uint8_t>(r)});
    writeBytes(scratch / "in.png", pngBytes(PngFixture(3000, 200, 2, 8, ramp)));
    ASSERT_TRUE(run("heif-enc -q 30 " + quoted(scratch / "in.png") + " -o " +
                    quoted(scratch / "wide.heic")));
    const Bytes bytes = readFile(scratch / "wide.heic");
    // The byte count is printed on failure because the limit being tested weighs pixels against
    // file size.
    const Converted out = convertBytes(scratch, bytes, "wide.heic");
    ASSERT_EQ(out.status, ConvertStatus::Ok) << bytes.size() << " bytes";
    EXPECT_EQ(pictureOfBmp(out.bmp).width(), 3000);
}

// --- WebP out ---

TEST(WebpEncoderTest, LossyAtTheQualityGivenWithTheMetadataForTheOutput)
{
    const Picture picture = patternPicture(40, 30);
    PictureMetadata metadata;
    metadata.exif = exifBlock({{"Exif.Image.Orientation", "6"}, {"Exif.Image.Make", "Phone"}});
    metadata.xmp = xmpPacket({{"Xmp.dc.creator", "Someone"}});
    metadata.icc = rgbIccProfile();
    EncodeOptions options;
    // The metadata is only pointed to, so it must outlive the encodePicture call.
    options.metadata = &metadata;
    options.quality = 90;
    // Quality 90 with EXIF, XMP and ICC, then quality 10 with none. Even after adding back the
    // profile and XMP sizes, the coarse file must be smaller, so the quality setting alone
    // accounts for the size gap.
    const std::optional<Bytes> fine = encodePicture(picture.view(), EncoderFormat::Webp, options);
    ASSERT_TRUE(fine);
    options.quality = 10;
    options.metadata = nullptr;
    const std::optional<Bytes> coarse = encodePicture(picture.view(), EncoderFormat::Webp, options);
    ASSERT_TRUE(coarse);
    EXPECT_LT(coarse->size() + metadata.icc.size() + metadata.xmp.size(), fine->size());

    // Read back: lossy pixels near the picture, EXIF saying upright without a thumbnail.
    WebpDecoder decoder;
    ASSERT_TRUE(decoder.open(*fine));
    Picture back;
    ASSERT_TRUE(decoder.read(back));
    ASSERT_EQ(back.width(), 40);
    ASSERT_EQ(back.height(), 30);
    // The pattern's sharp blue steps smear at 4:2:0; on average the picture is close.
    long total = 0;
    // Mean absolute difference per channel byte between the encoded and source pixels; it must be
    // at most 8 levels.
    for (std::size_t k = 0; k < back.pixels().size(); ++k)
        total += std::abs(int{back.pixels()[k]} - int{picture.pixels()[k]});
    EXPECT_LE(total / static_cast<long>(back.pixels().size()), 8);
    std::map<std::string, std::string> tags = exifTags(back.metadata.exif);
    // The input EXIF said 6, yet the written EXIF reads 1 while Make is kept.
    EXPECT_EQ(tags["Exif.Image.Orientation"], "1");
    EXPECT_EQ(tags["Exif.Image.Make"], "Phone");
    EXPECT_EQ(xmpProperties(back.metadata.xmp)["Xmp.dc.creator"], "Someone");
    EXPECT_EQ(back.metadata.icc, metadata.icc);
    WebpDecoder plain;
    ASSERT_TRUE(plain.open(*coarse));
    // With no metadata pointer, the coarse file carries no metadata at all.
    EXPECT_TRUE(plain.metadata().empty());
}

// --- Limits, from the header before anything is decoded ---

// A lossless WebP header claiming width x height, followed by nothing up to fileBytes; the
// header alone is what open looks at.
Bytes webpHeader(std::uint32_t width, std::uint32_t height, std::size_t fileBytes = 64)
{
    // RIFF header, VP8L chunk header and its 0x2F signature byte, followed by the 4-byte
    // little-endian size field: width - 1 in the low 14 bits and height - 1 in the next 14, with
    // the alpha and version bits zero. Both RIFF and chunk sizes start as zero and are set at the
    // end.
    Bytes bytes = {'R', 'I', 'F', 'F', 0,   0, 0, 0, 'W', 'E', 'B',
                   'P', 'V', 'P', '8', 'L', 0, 0, 0, 0,   0x2F};
    // For 1000 x 1000 this is 999 | (999 << 14). 16383 is the largest side the two 14-bit fields
    // can express.
    const std::uint32_t bits = (width - 1) | ((height - 1) << 14);
    for (int k = 0; k < 4; ++k)
        bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
    // Zero padding up to fileBytes. A fileBytes of 0 leaves the 25-byte header alone, and the
    // zeros stand in for pixel data that open does not read.
    bytes.resize(std::max(fileBytes, bytes.size()), 0);
    // The RIFF size counts everything after its own 8 bytes. The VP8L chunk size counts everything
    // after the 20 bytes of RIFF header, form type and chunk header.
    setLe(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8), 4);
    setLe(bytes, 16, static_cast<std::uint32_t>(bytes.size() - 20), 4);
    return bytes;
}

TEST(PhoneFormatLimitsTest, SmallFilesMayOnlyClaimPicturesInProportion)
{
    // Refused from the header, before anything is allocated: 2 megapixels, and 1024 more a
    // byte up to 4 KiB, 8192 beyond.
    struct Case {
        std::uint32_t width, height;
        std::size_t fileBytes;
        bool opens;
    };
    // Each case pairs a claimed size with a file length. The same 15000 x 15000 claim is refused
    // at 25 and 4096 bytes but opens at 28,000.
    const Case cases[] = {{1000, 1000, 0, true},        {2000, 1000, 0, true},
                          {2000, 1100, 0, false},       {15000, 15000, 0, false},
                          {3000, 1000, 1000, true},     {3000, 1100, 1000, false},
                          {15000, 15000, 4096, false},  {2000, 3000, 4096, true},
                          {15000, 15000, 28'000, true}, {16383, 16383, 300'000, false}};
    for (const Case& c : cases) {
        const Bytes bytes = webpHeader(c.width, c.height, c.fileBytes);
        WebpDecoder decoder;
        EXPECT_EQ(decoder.open(bytes), c.opens)
            << c.width << " x " << c.height << ", " << bytes.size();
        decoder.close();
    }
    ScratchFolder scratch;
    // The whole conversion path, not only WebpDecoder::open, must turn the oversized claim in a
    // 64-byte file into Undecodable.
    EXPECT_EQ(convertBytes(scratch, webpHeader(15000, 15000), "tiny.webp").status,
              ConvertStatus::Undecodable);
}

}  // namespace
}  // namespace zendavo
