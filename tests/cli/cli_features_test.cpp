// SPDX-License-Identifier: GPL-3.0-or-later
// zendavo-cli end to end: opacity, scaling per photo, recursive folders, skipped files, the
// language of its messages and the system's reason for a failed write.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/watermark_scaling.h"
#include "tests/batch/batch_fixture.h"
#include "tests/cli/cli_process.h"

namespace zendavo::testing {
namespace {

using Names = std::vector<std::string>;

// "p200.png" (built step by step: GCC 12 warns falsely on the chained operator+).
std::string photoName(int width)
{
    // Writes the width into the name, so photoName(333) is "p333.png"; the scaling test uses it
    // both to create each photo and to find that photo's outputs.
    std::string name = "p";
    name += std::to_string(width);
    name += ".png";
    return name;
}

// Adds nothing to CliFolderTest: the root and tmp folders and the run helper used by the tests
// below come from that fixture.
class CliFeatureTest : public CliFolderTest {};

// Expected colours follow photo + (multiplied − photo) × opacity / 100, rounded, where multiplied
// is photo × mark / 255 per channel. Red at 100 is 200 × 100 / 255 ≈ 78, and at 60 it is 200 + (78
// − 200) × 0.6 ≈ 127. Green at 25 is 120 − 120 × 0.25 = 90. Blue stays 30 at every opacity because
// the mark's 255 leaves it unchanged.
TEST_F(CliFeatureTest, OpacityMixesTheMultipliedValueWithThePhoto)
{
    const Rgb photo{200, 120, 30};
    const Rgb mark{100, 0, 255};
    // Mark and photo are both 20 × 10 and the margins are zero, so the mark covers the whole photo
    // and pixel (5, 5) is under it.
    writePicture(root / "p" / "a.png", photo, 20, 10);
    writePicture(root / "w" / "dark.png", mark, 20, 10);
    for (const auto& [opacity, expected] : {std::pair{100, Rgb{78, 0, 30}}, std::pair{60, Rgb{127, 48, 30}},
                                             std::pair{25, Rgb{170, 90, 30}}, std::pair{1, Rgb{199, 119, 30}}}) {
        // A separate output folder per opacity keeps each run from meeting the previous run's
        // a.png.
        const std::string out = "out" + std::to_string(opacity);
        const CliOutcome outcome =
            run({"--slot", "1=w/dark.png", "--format", "png", "--position", "1", "--margin-x", "0", "--margin-y",
                 "0", "--opacity", std::to_string(opacity), "--output-dir", out, "p/a.png"});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        const BmpBuffer result = decodePicture(root / out / "水印1" / "a.png");
        ASSERT_FALSE(result.empty());
        EXPECT_EQ(pixelAt(result, 5, 5), expected) << opacity;
    }
}

TEST_F(CliFeatureTest, ScaledWatermarkFollowsEachPhotoWidthInOneRun)
{
    // A black 40 x 20 mark; photos of three widths; bottom right, margins 2 and 3.
    writePicture(root / "w" / "black.png", {0, 0, 0}, 40, 20);
    // The scaled width, round(0.3 × w), is 60, 27, 100 and 12 for these widths: 0.3 × 90 is
    // exactly 27, and 0.3 × 333 = 99.9 rounds up to 100.
    const std::vector<std::pair<int, int>> sizes{{200, 120}, {90, 70}, {333, 49}, {40, 30}};
    for (const auto& [w, h] : sizes)
        writePicture(root / "p" / photoName(w), kRed, w, h);
    // Three slots, so that each slot's scaled pictures come from its own picture.
    const CliOutcome outcome = run({"--slot", "1=w/black.png", "--slot", "2=w/logo.png", "--slot", "3=w/black.png",
                                    "--format", "png", "--scale", "30", "--margin-x", "2", "--margin-y", "3",
                                    "--jobs", "3", "p"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // Only the 333 x 49 photo gets a mark taller than itself: round(0.3 x 333) = 100 wide,
    // 50 high. The 40-wide photo: 12 x 6.
    const std::string warning =
        "warning: p/p333.png: the watermark picture is larger than the photo, so it may not be drawn whole\n";
    EXPECT_EQ(outcome.err, std::string(warning).append(warning).append(warning));  // 2:1 logos in all three slots

    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(w);
        // The width is checked against (30 × w + 50) / 100, integer rounding half up: for w = 333
        // that is 10040 / 100 = 100. The height is taken from scaledWatermarkSize itself.
        const ScaledSize mark = scaledWatermarkSize(40, 20, w, 30);
        EXPECT_EQ(mark.width, (30 * w + 50) / 100);
        const BmpBuffer out = decodePicture(root / "p" / "水印1" / photoName(w));
        ASSERT_FALSE(out.empty());
        // Slots 1 and 3 use the same picture, so their outputs must match byte for byte even with
        // three jobs running.
        EXPECT_EQ(readFile(root / "p" / "水印3" / photoName(w)), readFile(root / "p" / "水印1" / photoName(w)));
        // The grey logo, scaled the same way, lands in the same place.
        const BmpBuffer grey = decodePicture(root / "p" / "水印2" / photoName(w));
        ASSERT_FALSE(grey.empty());
        // (w − 4, h − 5) lies just inside the mark's bottom-right corner, so the grey logo there
        // is multiplied onto the red photo.
        EXPECT_EQ(pixelAt(grey, w - 4, h - 5), multiplied(kRed, kGrey));
        // right and bottom are exclusive. For the 200 × 120 photo right = 198, so with a 60-wide
        // mark left = 138 and the mark's last column is 197.
        const int right = w - 2, bottom = h - 3;  // one past the mark
        const int left = right - mark.width, top = bottom - mark.height;
        // Inside every corner of the mark: black; just outside: the photo.
        for (const auto& [c, r] : {std::pair{left + 1, top + 1}, std::pair{right - 2, bottom - 2},
                                   std::pair{left + 1, bottom - 2}, std::pair{right - 2, top + 1}}) {
            if (r < 0) continue;  // the mark taller than the photo: its top is cut
            EXPECT_EQ(pixelAt(out, c, r), (Rgb{0, 0, 0})) << c << "," << r;
        }
        // The margins of 2 and 3 keep one pixel beyond the right edge and one below the bottom
        // edge inside the photo, and both must still be red.
        EXPECT_EQ(pixelAt(out, right + 1, bottom - 2), kRed);
        EXPECT_EQ(pixelAt(out, right - 2, bottom + 1), kRed);
        // The left and top checks run only when the mark starts inside the photo. For the 333 × 49
        // photo top is 46 − 50 = −4, so the top check is left out.
        if (left > 0) {
            EXPECT_EQ(pixelAt(out, left - 2, bottom - 2), kRed);
        }
        if (top > 0) {
            EXPECT_EQ(pixelAt(out, right - 2, top - 2), kRed);
        }
    }
}

TEST_F(CliFeatureTest, RecursiveRunKeepsTheTreeAndASecondRunTakesNoOutputs)
{
    writePicture(root / "p" / "a.jpg", kRed);
    writePicture(root / "p" / "2024" / "b.jpg", kBlue);
    writePicture(root / "p" / "2024" / "trip" / "c.png", kGreen);
    writePicture(root / "p" / "2025" / "b.jpg", kGreen);
    writePicture(root / "q" / "2024" / "b.jpg", kRed);  // the same relative path from another folder
    writePicture(root / "q" / "d.jpg", kRed);
    const std::vector<std::string> args{"-r", "--slot", "1=w/logo.png", "--slot", "2=w/logo.png", "p", "q"};
    // Each slot folder's top level holds the top-level photos of p and q together, in name order,
    // next to the sub-folders.
    const Names top{"2024", "2025", "a.jpg", "d.jpg"};
    // The second pass must report 12 written again with the same listings. The slot folders made
    // by the first pass are not read as photos, and existing outputs are replaced rather than
    // numbered, so no b (3).jpg appears.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const CliOutcome outcome = run(args);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        // Six photos across p and q, times two slots, give 12 outputs.
        EXPECT_NE(outcome.out.find("6 images x 2 slots: 12 written, 0 failed"), std::string::npos) << outcome.out;
        for (const char* slot : {"水印1", "水印2"}) {
            const fs::path base = root / "p" / slot;  // the first argument is a folder: the outputs go into it
            EXPECT_EQ(namesIn(base), top);
            // p/2024/b.jpg and q/2024/b.jpg share a relative path. The first argument's photo
            // keeps the name and the other becomes b (2).jpg, as the blue and red pixels below
            // confirm.
            EXPECT_EQ(namesIn(base / "2024"), (Names{"b (2).jpg", "b.jpg", "trip"}));
            // The default output format is JPEG, so c.png keeps its whole name and gains .jpg.
            EXPECT_EQ(namesIn(base / "2024" / "trip"), Names{"c.png.jpg"});
            EXPECT_EQ(namesIn(base / "2025"), Names{"b.jpg"});
            // near rather than equality, because JPEG encoding shifts colours slightly.
            EXPECT_TRUE(near(pixelAt(decodePicture(base / "2024" / "b.jpg"), 1, 1), kBlue));
            EXPECT_TRUE(near(pixelAt(decodePicture(base / "2024" / "b (2).jpg"), 1, 1), kRed));
        }
        EXPECT_FALSE(fs::exists(root / "q" / "水印1"));
    }

    // Without --recursive no sub-folder is entered.
    const CliOutcome flat = run({"--slot", "1=w/logo.png", "--output-dir", "flat", "p"});
    ASSERT_EQ(flat.exitCode, 0) << flat.err;
    EXPECT_EQ(namesIn(root / "flat" / "水印1"), Names{"a.jpg"});
}

TEST_F(CliFeatureTest, SkippedFilesAreCountedOverAllFolders)
{
    // Each file holds real picture data whatever its name, so only the name decides what is
    // skipped. c.jpeg is skipped because only .jpg and .png are taken.
    for (const char* name : {"a.jpg", "b.txt", "c.jpeg", "d.gif"}) writePicture(root / "p" / name, kRed);
    writePicture(root / "p" / "sub" / "e.bmp", kRed);
    writePicture(root / "q" / "f.png", kRed);
    writePicture(root / "q" / "notes", kRed);
    writePicture(root / "r" / "g.jpg", kRed);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string three = "zendavo-cli: 3 files skipped (not named *.jpg or *.png)\n";
    // p has b.txt, c.jpeg and d.gif, giving 3, and adding q's notes makes 4. q alone gives the
    // singular form. -r adds sub/e.bmp, making 4. r has nothing to skip, -q silences the line, and
    // -v lists each skipped path after the count.
    const std::vector<Case> cases = {
        {{"p"}, three},
        {{"p", "q"}, "zendavo-cli: 4 files skipped (not named *.jpg or *.png)\n"},
        {{"q"}, "zendavo-cli: 1 file skipped (not named *.jpg or *.png)\n"},
        {{"-r", "p"}, "zendavo-cli: 4 files skipped (not named *.jpg or *.png)\n"},
        {{"r", "p/b.txt"}, ""},  // a file named on the command line is read, not skipped
        {{"r"}, ""},
        {{"-q", "p", "q"}, ""},
        {{"-v", "p"}, std::string(three).append("skipped: p/b.txt\nskipped: p/c.jpeg\nskipped: p/d.gif\n")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--slot", "1=w/logo.png", "--output-dir", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliOutcome outcome = run(args);
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        // Stderr is compared only up to the first "error: ", leaving out any failure lines after
        // the count. With no error, find gives npos and substr keeps the whole text.
        EXPECT_EQ(outcome.err.substr(0, outcome.err.find("error: ")), c.err) << joined;
    }
}

// Each environment, and the language it must give.
struct LocaleCase {
    std::vector<std::pair<std::string, std::string>> env;
    bool chinese;
};

TEST_F(CliFeatureTest, OneLanguagePerRunChosenByTheLocale)
{
    writePicture(root / "w" / "big.png", kGrey, 60, 30);
    writePicture(root / "p" / "a.jpg", kRed);
    // The cases fix the precedence LC_ALL, then LC_MESSAGES, then LANG, with LANGUAGE ignored. A
    // zh_ value chooses Chinese whatever its country, encoding or modifier, even one the machine
    // lacks. C, de_DE, zhx and an invalid name give English.
    const std::vector<LocaleCase> cases = {
        {{}, false},
        {{{"LANG", "zh_CN.UTF-8"}}, true},  // not generated on most machines
        {{{"LANG", "zh_TW.Big5"}}, true},
        {{{"LC_ALL", "zh_CN"}}, true},
        {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, true},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, false},
        {{{"LC_ALL", "C"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, false},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "zh_CN"}}, false},  // LANGUAGE alone does not choose
        {{{"LANG", "de_DE.UTF-8"}}, false},
        {{{"LANG", "no such locale!@#"}}, false},
        {{{"LC_ALL", "zh_CN.UTF-8@broken=="}}, true},
        {{{"LANG", "zhx"}}, false},
    };
    for (const LocaleCase& c : cases) {
        std::string name;
        for (const auto& [variable, value] : c.env) name += variable + "=" + value + " ";
        SCOPED_TRACE(name);
        // Clears the previous case's slot-1 output so each case writes a.jpg into an empty place.
        fs::remove_all(root / "p" / "水印1");
        // big.png, at 60 × 30, exceeds the photo and raises the warning. p/gone.jpg does not exist
        // and raises the error, so the run ends with one written, one failed and exit status 1.
        const CliOutcome outcome = run({"--slot", "1=w/big.png", "p/a.jpg", "p/gone.jpg"}, {c.env, {}});
        EXPECT_EQ(outcome.exitCode, 1);
        const std::string expectedErr =
            c.chinese ? "警告：p/a.jpg：水印图片大于原图，可能造成加水印失败\n"
                        "错误：p/gone.jpg：水印1：找不到此图片\n"
                      : "warning: p/a.jpg: the watermark picture is larger than the photo, so it may not be drawn whole\n"
                        "error: p/gone.jpg: 水印1: cannot find this picture\n";
        EXPECT_EQ(outcome.err, expectedErr);
        EXPECT_TRUE(outcome.out.starts_with(c.chinese ? "zendavo-cli：2 张图片 × 1 个水印：写出 1 个，失败 1 个"
                                                      : "zendavo-cli: 2 images x 1 slot: 1 written, 1 failed"))
            << outcome.out;
        // Help, a bad value and an unknown option follow the same language choice, with status 0
        // for help and 2 for usage errors.
        const CliOutcome help = run({"--help"}, {c.env, {}});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.starts_with(c.chinese ? "用法：zendavo-cli" : "Usage: zendavo-cli")) << help.out;
        const CliOutcome usage = run({"--slot", "1=w/logo.png", "--opacity", "0", "p"}, {c.env, {}});
        EXPECT_EQ(usage.exitCode, 2);
        EXPECT_EQ(usage.err, c.chinese ? "zendavo-cli：--opacity: 应为 1 到 100 的整数（参见 --help）\n"
                                       : "zendavo-cli: --opacity: expected a whole number from 1 to 100 (see --help)\n");
        const CliOutcome unknown = run({"--slot", "1=w/logo.png", "--frobnicate", "p"}, {c.env, {}});
        EXPECT_EQ(unknown.exitCode, 2);
        // The Chinese line is checked whole; in English only its fixed start and end are checked.
        if (c.chinese) {
            EXPECT_EQ(unknown.err, "zendavo-cli：未知选项、缺少值或多余的参数（参见 --help）\n");
        } else {
            EXPECT_TRUE(unknown.err.starts_with("zendavo-cli: ") && unknown.err.ends_with(" (see --help)\n"))
                << unknown.err;
        }
    }
}

TEST_F(CliFeatureTest, ReadOnlyFolderNamesTheSystemsReason)
{
    writePicture(root / "p" / "a.jpg", kRed);
    writePicture(root / "q" / "b.jpg", kRed);
    fs::create_directories(root / "q" / "水印1");
    // Root writes anywhere: run as nobody then, with everything it needs readable.
    CliLaunch launch;
    // Root bypasses permission checks, so under root the CLI runs through setpriv as nobody. Every
    // folder it reads is opened to group and others for reading and traversal.
    if (::geteuid() == 0) {
        launch.prefix = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        for (const fs::path& folder : {root.path(), root / "w", root / "p", root / "q", root / "q" / "水印1"})
            fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        // tmp is made writable by everyone, with the sticky bit, so the run as nobody can use it
        // too.
        fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
    }
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(root / "p", readOnly);  // the slot folder cannot be made
    fs::permissions(root / "q" / "水印1", readOnly);  // the slot folder exists, files cannot be made
    // Both cases must end with the system's reason, Permission denied, after the fixed part of the
    // line.
    const CliOutcome english = run({"--slot", "1=w/logo.png", "p/a.jpg"}, launch);
    EXPECT_EQ(english.exitCode, 1);
    EXPECT_EQ(english.err, "error: p/a.jpg: 水印1: cannot write the output file: Permission denied\n");
    const CliOutcome inside = run({"--slot", "1=w/logo.png", "q/b.jpg"}, launch);
    EXPECT_EQ(inside.err, "error: q/b.jpg: 水印1: cannot write the output file: Permission denied\n");

    // Only the locale changes here. The reason that follows the translated prefix varies with the
    // machine, so only the prefix is checked on every machine.
    launch.env = {{"LANG", "zh_CN.UTF-8"}};
    const CliOutcome chinese = run({"--slot", "1=w/logo.png", "p/a.jpg"}, launch);
    EXPECT_EQ(chinese.exitCode, 1);
    const std::string prefix = "错误：p/a.jpg：水印1：无法写入输出文件：";
    EXPECT_TRUE(chinese.err.starts_with(prefix)) << chinese.err;
    // The system's own text, in Chinese where the C library's catalogue is installed.
    if (fs::exists("/usr/share/locale/zh_CN/LC_MESSAGES/libc.mo")) {
        EXPECT_EQ(chinese.err, std::string(prefix).append("权限不够\n"));
    }
    // Gives the owner write access back to both folders; without it the files inside them could
    // not be removed.
    fs::permissions(root / "p", fs::perms::owner_all);
    fs::permissions(root / "q" / "水印1", fs::perms::owner_all);
}

TEST_F(CliFeatureTest, FullDeviceNamesTheSystemsReason)
{
    // A 64 KiB file system, where the machine lets us make one (root, outside most containers).
    const fs::path small = root / "small";
    fs::create_directories(small);
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    // At about 120 KB the BMP cannot fit in 64 KiB (65,536 bytes), so its write must run out of
    // space.
    writePicture(root / "p" / "a.png", kRed, 200, 200);  // 120 KB as BMP
    const CliOutcome outcome = run({"--slot", "1=w/logo.png", "--format", "bmp", "--output-dir", "small", "p/a.png"});
    // The listing is taken before umount, since afterwards small shows the empty directory
    // underneath.
    const Names left = namesIn(small / "水印1");
    ::umount(small.c_str());
    EXPECT_EQ(outcome.exitCode, 1);
    // The line must carry the system's reason for ENOSPC, No space left on device.
    EXPECT_EQ(outcome.err, "error: p/a.png: 水印1: cannot write the output file: No space left on device\n");
    EXPECT_EQ(left, Names{});  // no partial file
}

}  // namespace
}  // namespace zendavo::testing
