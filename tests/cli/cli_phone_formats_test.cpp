// SPDX-License-Identifier: GPL-3.0-or-later
// zendavo-cli with photos from phones and the web: a folder of .heic, .webp, .avif and .jxl
// files is read whole, a WebP picture serves as a watermark, and --format webp writes WebP that
// dwebp reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/batch/batch_fixture.h"
#include "tests/cli/cli_process.h"

namespace zendavo::testing {
namespace {

// Runs `command -v` through the shell once per name and stops at the first one the shell cannot
// find. Only a true result lets the test go on rather than skip.
bool haveTools(std::initializer_list<const char*> tools)
{
    for (const char* tool : tools)
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
            return false;
    return true;
}

// The parentheses make the silencing redirection cover the whole command. The result is true only
// when the shell reports exit status 0.
bool shell(const std::string& command)
{
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

// Single quotes let the shell take a scratch path holding spaces as one word.
std::string quoted(const fs::path& path)
{
    std::string text(1, '\'');
    text += path.string();
    text += '\'';
    return text;
}

// Inherits `root`, `tmp` and the 16x8 grey `w/logo.png` from `CliFolderTest`.
class CliPhoneFormatsTest : public CliFolderTest {};

TEST_F(CliPhoneFormatsTest, FolderOfPhoneAndWebPhotosIsWatermarkedWhole)
{
    if (!haveTools({"heif-enc", "cwebp", "avifenc", "cjxl"}))
        GTEST_SKIP() << "the encoders are not installed (scripts/setup)";
    const Rgb photo{200, 160, 120};
    // One 48x40 single-colour PNG is the input to all four encoders, so every output should decode
    // to about `photo`.
    writePicture(root / "source.png", photo, 48, 40);
    const fs::path in = root / "in";
    fs::create_directories(in);
    ASSERT_TRUE(shell("heif-enc -q 90 " + quoted(root / "source.png") + " -o " +
                      quoted(in / "IMG_0001.HEIC")));
    ASSERT_TRUE(shell("cwebp -quiet -q 90 " + quoted(root / "source.png") + " -o " +
                      quoted(in / "b.webp")));
    ASSERT_TRUE(
        shell("avifenc -s 10 " + quoted(root / "source.png") + " " + quoted(in / "c.avif")));
    ASSERT_TRUE(shell("cjxl " + quoted(root / "source.png") + " " + quoted(in / "d.jxl")));
    // A file that is not a picture sits in the folder. The expected list of names leaves it out,
    // so the run must pass over it without failing.
    writeText(in / "notes.txt", "not a photo");

    // The child starts in `root`, so `in` and `w/logo.png` are relative to it. Zero margins put
    // the logo flush against the corner chosen by position 1.
    const CliOutcome outcome = run(
        {"--slot", "1=w/logo.png", "--position", "1", "--margin-x", "0", "--margin-y", "0", "in"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // Each output keeps its full source name, extension included, and gains `.jpg`.
    EXPECT_EQ(namesIn(in / "水印1"), (std::vector<std::string>{"IMG_0001.HEIC.jpg", "b.webp.jpg",
                                                               "c.avif.jpg", "d.jxl.jpg"}));
    for (const std::string& name : namesIn(in / "水印1")) {
        const BmpBuffer out = decodePicture(in / "水印1" / name);
        ASSERT_FALSE(out.bytes.empty()) << name;
        // (2,2) falls inside the 16x8 logo at the corner, so it should be the photo multiplied by
        // grey. (40,30) falls outside it, so it is plain photo colour. A tolerance of 8 absorbs
        // lossy coding.
        EXPECT_TRUE(near(pixelAt(out, 2, 2), multiplied(photo, kGrey), 8)) << name;
        EXPECT_TRUE(near(pixelAt(out, 40, 30), photo, 8)) << name;
    }
}

TEST_F(CliPhoneFormatsTest, FormatWebpWritesWebpThatDwebpReads)
{
    // `cwebp` makes the WebP logo and `dwebp` reads the result back, independently of zendavo's
    // own decoders.
    if (!haveTools({"cwebp", "dwebp"}))
        GTEST_SKIP() << "webp tools are not installed (scripts/setup)";
    const Rgb photo{30, 140, 220};
    writePicture(root / "in" / "a.jpg", photo, 64, 48);
    // The watermark picture is a WebP too.
    writePicture(root / "logo.png", kGrey, 16, 8);
    // Lossless coding keeps the logo exactly `kGrey`, so the expected blend below stays the same
    // as with a PNG logo.
    ASSERT_TRUE(shell("cwebp -quiet -lossless " + quoted(root / "logo.png") + " -o " +
                      quoted(root / "logo.webp")));
    const CliOutcome outcome =
        run({"--slot", "1=logo.webp", "--position", "1", "--margin-x", "0", "--margin-y", "0",
             "--format", "webp", "--quality", "90", "in/a.jpg"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const fs::path written = root / "in" / "水印1" / "a.jpg.webp";
    ASSERT_TRUE(fs::exists(written));
    // A RIFF file starts with "RIFF" and a 4-byte size, so bytes 8 to 11 carry the form type
    // "WEBP". The size check keeps that slice inside the file.
    const std::vector<std::uint8_t> bytes = readFile(written);
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "WEBP");
    ASSERT_TRUE(shell("dwebp " + quoted(written) + " -o " + quoted(root / "back.png")));
    const BmpBuffer back = decodePicture(root / "back.png");
    ASSERT_FALSE(back.bytes.empty());
    EXPECT_TRUE(near(pixelAt(back, 2, 2), multiplied(photo, kGrey), 8));
    // (60,44) is near the far corner of the 64x48 photo, well clear of the 16x8 logo.
    EXPECT_TRUE(near(pixelAt(back, 60, 44), photo, 8));
}

}  // namespace
}  // namespace zendavo::testing
