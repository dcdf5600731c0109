// SPDX-License-Identifier: GPL-3.0-or-later
// The built zendavo-cli on small generated photos: exit codes, files written, messages, and
// the private work folder gone afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "tests/batch/batch_fixture.h"
#include "tests/cli/cli_process.h"

namespace zendavo::testing {
namespace {

using Names = std::vector<std::string>;

// Runs the built CLI with root as working folder. tmp is the folder where it makes its private
// work folder, checked empty after each run.
class CliTest : public CliFolderTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base setup ends this SetUp before the extra picture is written.
        ASSERT_NO_FATAL_FAILURE(CliFolderTest::SetUp());
        // mark.jpg is 12x6, wider than the 8x6 logo.
        writePicture(root / "w" / "mark.jpg", {60, 60, 60}, 12, 6);
    }

    void expectNoPrivateFolderLeft() { EXPECT_EQ(namesIn(tmp), Names{}); }
};

// With no --output-dir, the slot folders are made in the first photo's folder (p/水印2, p/水印5).
// b.png is written as JPEG under "b.png.jpg", and c.JPG keeps its name.
TEST_F(CliTest, WritesEverySlotBesideTheFirstImage)
{
    writePicture(root / "p" / "a.jpg", kRed);
    writePicture(root / "p" / "b.png", kBlue);
    writePicture(root / "p" / "c.JPG", kRed);
    const CliOutcome outcome = run({"--slot", "2=w/logo.png", "--slot", "5=w/mark.jpg",
                                    "p/a.jpg", "p/b.png", "p/c.JPG"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // Standard error is not a terminal here, so no progress bar is drawn on it.
    EXPECT_EQ(outcome.err, "");  // not a terminal: no progress bar
    EXPECT_NE(outcome.out.find("6 written, 0 failed"), std::string::npos) << outcome.out;
    // Only the summary line is written to standard output.
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 1);
    for (const char* slot : {"水印2", "水印5"}) {
        EXPECT_EQ(namesIn(root / "p" / slot), (Names{"a.jpg", "b.png.jpg", "c.JPG"}));
        EXPECT_TRUE(startsWithJpegMarker(root / "p" / slot / "b.png.jpg"));
    }
    const BmpBuffer b = decodePicture(root / "p" / "水印2" / "b.png.jpg");
    ASSERT_FALSE(b.empty());
    // Inside the mark the pixel is the photo's blue multiplied by the grey, within 14 for JPEG
    // loss; the corner pixel stays plain blue.
    EXPECT_TRUE(near(pixelAt(b, 20, 26), multiplied(kBlue, kGrey), 14));
    EXPECT_TRUE(near(pixelAt(b, 2, 2), kBlue));
    expectNoPrivateFolderLeft();
}

// The folder argument "p" brings in its pictures. bad.jpg and the missing gone.jpg fail once per
// slot, one error line each in list and slot order, which gives status 1 and 4 written, 4 failed.
TEST_F(CliTest, FailuresAreListedOnePerLineAndGiveStatusOne)
{
    writePicture(root / "p" / "a.jpg", kRed);
    writeText(root / "p" / "bad.jpg", "not a picture");
    writePicture(root / "p" / "c.png", kBlue);
    const CliOutcome outcome =
        run({"--slot", "1=w/logo.png", "--slot", "3=w/mark.jpg", "p", "p/gone.jpg"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(namesIn(root / "p" / "水印1"), (Names{"a.jpg", "c.png.jpg"}));
    EXPECT_EQ(namesIn(root / "p" / "水印3"), (Names{"a.jpg", "c.png.jpg"}));
    const std::string expected =
        "error: p/bad.jpg: 水印1: cannot read this picture\n"
        "error: p/bad.jpg: 水印3: cannot read this picture\n"
        "error: p/gone.jpg: 水印1: cannot find this picture\n"
        "error: p/gone.jpg: 水印3: cannot find this picture\n";
    EXPECT_EQ(outcome.err, expected);
    EXPECT_NE(outcome.out.find("4 written, 4 failed"), std::string::npos) << outcome.out;
    expectNoPrivateFolderLeft();
}

// Slot pictures are checked before any photo: the unreadable one has no reason, the missing one
// adds the system message. Nothing is printed on standard output, and no slot folder is made, not
// even slot 1's.
TEST_F(CliTest, SlotPicturesAreCheckedBeforeAnyPhoto)
{
    for (int k = 0; k < 5; ++k) writePicture(root / "p" / ("img" + std::to_string(k) + ".jpg"), kRed);
    writeText(root / "w" / "broken.png", "not a picture");
    const CliOutcome outcome = run({"--slot", "1=w/logo.png", "--slot", "3=w/broken.png", "--slot",
                                    "4=w/missing.png", "p"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err,
              "error: w/broken.png: 水印3: cannot read the watermark picture\n"
              "error: w/missing.png: 水印4: cannot read the watermark picture: No such file or directory\n");
    EXPECT_EQ(outcome.out, "");
    Names photos;
    for (int k = 0; k < 5; ++k) photos.push_back("img" + std::to_string(k) + ".jpg");
    EXPECT_EQ(namesIn(root / "p"), photos);  // no slot folder, not even the good slot's
    expectNoPrivateFolderLeft();
}

// A run with no slot, "--position 12" and a folder without pictures each give status 2 and a
// one-line error. Nothing is printed on standard output and no slot folder is made.
TEST_F(CliTest, UsageErrorsGiveStatusTwoAndTouchNothing)
{
    writePicture(root / "p" / "a.jpg", kRed);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"p/a.jpg"}, {"--slot", "1=w/logo.png", "--position", "12", "p/a.jpg"},
          {"--slot", "1=w/logo.png", root.path() / "w" / "empty-folder"}}) {
        // Made on each pass so the third case names an existing but empty folder.
        fs::create_directories(root / "w" / "empty-folder");
        const CliOutcome outcome = run(args);
        EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(namesIn(root / "p"), Names{"a.jpg"});
    expectNoPrivateFolderLeft();
}

TEST_F(CliTest, QuietDropsTheSummaryAndOutputDirFormatAndQualityApply)
{
    writePicture(root / "p" / "a.jpg", kRed, 64, 48);
    writePicture(root / "p" / "b.png", kBlue, 64, 48);
    // -q leaves standard output empty. With --format png, a.jpg becomes "a.jpg.png" and b.png
    // keeps its name, under out relative to the working folder.
    EXPECT_EQ(run({"-q", "--slot", "1=w/logo.png", "--format", "png", "--output-dir", "out",
                   "p/a.jpg", "p/b.png"})
                  .out,
              "");
    EXPECT_EQ(namesIn(root / "out" / "水印1"), (Names{"a.jpg.png", "b.png"}));

    const CliOutcome low = run({"--slot", "1=w/logo.png", "--quality", "5", "--output-dir", "low", "p/a.jpg"});
    const CliOutcome high = run({"--slot", "1=w/logo.png", "--quality", "100", "--output-dir", "high", "p/a.jpg"});
    ASSERT_EQ(low.exitCode, 0);
    ASSERT_EQ(high.exitCode, 0);
    // Quality 5 must give a smaller file than quality 100 for the same photo.
    EXPECT_LT(fs::file_size(root / "low" / "水印1" / "a.jpg"), fs::file_size(root / "high" / "水印1" / "a.jpg"));
}

TEST_F(CliTest, PlacementOptionsMoveTheMark)
{
    writePicture(root / "p" / "a.png", kRed, 64, 48);
    // Position 1 with margins 3 and 2 puts the mark's corner at x=3, y=2. PNG is lossless, so
    // exact pixel values can be compared.
    ASSERT_EQ(run({"--slot", "1=w/logo.png", "--format", "png", "--position", "1", "--margin-x", "3",
                   "--margin-y", "2", "p/a.png"})
                  .exitCode,
              0);
    const BmpBuffer out = decodePicture(root / "p" / "水印1" / "a.png");
    ASSERT_FALSE(out.empty());
    // (3,2) is blended, (2,2) just outside the margin is not, and (60,40) far from the mark is
    // plain.
    EXPECT_EQ(pixelAt(out, 3, 2), multiplied(kRed, kGrey));
    EXPECT_EQ(pixelAt(out, 2, 2), kRed);
    EXPECT_EQ(pixelAt(out, 60, 40), kRed);
}

TEST_F(CliTest, SameNamesFromTwoFoldersAndTheSameFileTwice)
{
    writePicture(root / "p" / "IMG_1.jpg", kRed);
    writePicture(root / "q" / "IMG_1.jpg", kBlue);
    // q/IMG_1.jpg collides with p's and is numbered "(2)". p/./IMG_1.jpg is the first file again
    // and adds no output, leaving two files.
    const CliOutcome outcome =
        run({"--slot", "1=w/logo.png", "p/IMG_1.jpg", "q/IMG_1.jpg", "p/./IMG_1.jpg"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(namesIn(root / "p" / "水印1"), (Names{"IMG_1 (2).jpg", "IMG_1.jpg"}));
    const BmpBuffer second = decodePicture(root / "p" / "水印1" / "IMG_1 (2).jpg");
    ASSERT_FALSE(second.empty());
    // The numbered output holds q's blue photo, so numbering follows list order.
    EXPECT_TRUE(near(pixelAt(second, 2, 2), kBlue));
}

TEST_F(CliTest, OutputsAreByteIdenticalWhateverTheJobs)
{
    // Seven photos of different sizes and colours, plus q/img0.jpg, which collides with
    // p/img0.jpg.
    for (int k = 0; k < 7; ++k)
        writePicture(root / "p" / ("img" + std::to_string(k) + (k % 2 ? ".png" : ".jpg")),
                     {static_cast<std::uint8_t>(30 * k), 90, static_cast<std::uint8_t>(200 - 20 * k)},
                     40 + 8 * k, 30 + 5 * k);
    writePicture(root / "q" / "img0.jpg", kBlue);
    std::map<int, std::map<std::string, std::vector<std::uint8_t>>> outputs;
    for (int jobs : {1, 2, 4}) {
        const std::string out = "out" + std::to_string(jobs);
        const CliOutcome outcome = run({"--jobs", std::to_string(jobs), "--slot", "1=w/logo.png",
                                        "--slot", "4=w/mark.jpg", "--output-dir", out, "p", "q/img0.jpg"});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        for (const char* slot : {"水印1", "水印4"})
            for (const std::string& name : namesIn(root / out / slot))
                outputs[jobs][std::string(slot) + "/" + name] = readFile(root / out / slot / name);
    }
    // 8 photos × 2 slots = 16 outputs. q's photo is numbered "(2)" in slot 4 as well.
    EXPECT_EQ(outputs[1].size(), 16u);
    EXPECT_TRUE(outputs[1].contains("水印4/img0 (2).jpg"));
    // Bytes and names must match whatever the number of jobs.
    EXPECT_EQ(outputs[1], outputs[2]);
    EXPECT_EQ(outputs[1], outputs[4]);
}

TEST_F(CliTest, SizeWarningsGoToStandardErrorOncePerOccurrence)
{
    // Against a.jpg, big.png gives one warning and huge.png gives two.
    writePicture(root / "w" / "big.png", kGrey, 60, 30);  // wider, not taller
    writePicture(root / "w" / "huge.png", kGrey, 60, 60);  // both
    writePicture(root / "p" / "a.jpg", kRed);
    const CliOutcome outcome = run({"--slot", "1=w/big.png", "--slot", "2=w/huge.png", "p/a.jpg"});
    EXPECT_EQ(outcome.exitCode, 0);
    const std::string line =
        "warning: p/a.jpg: the watermark picture is larger than the photo, so it may not be drawn whole\n";
    // The line names neither slot nor direction, so the three occurrences print identical lines.
    EXPECT_EQ(outcome.err, line + line + line);
}

TEST_F(CliTest, NoOutputReplacesAnImageOfTheRun)
{
    writePicture(root / "p" / "a.jpg", kRed);
    // p/水印1/a.jpg is both a listed photo and the path the run would write a.jpg's slot-1 output
    // to.
    writePicture(root / "p" / "水印1" / "a.jpg", kBlue);
    const std::vector<std::uint8_t> before = readFile(root / "p" / "水印1" / "a.jpg");
    const CliOutcome outcome = run({"--slot", "1=w/logo.png", "p/a.jpg", "p/水印1/a.jpg"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "error: p/a.jpg: 水印1: the output would replace a photo of the run\n");
    // The photo is untouched. Its own output collides with a.jpg's name and goes to "a (2).jpg" in
    // the same folder.
    EXPECT_EQ(readFile(root / "p" / "水印1" / "a.jpg"), before);
    EXPECT_TRUE(startsWithJpegMarker(root / "p" / "水印1" / "a (2).jpg"));
}

TEST_F(CliTest, SignalStopsTheRunCleansUpAndLeavesOnlyWholeFiles)
{
    // Forty 900x700 photos on one job keep the run busy long enough for a signal to land mid-run.
    for (int k = 0; k < 40; ++k) writePicture(root / "p" / ("img" + std::to_string(k) + ".jpg"), kRed, 900, 700);
    // Each signal must end the run with status 128 plus its number.
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(signal);
        std::error_code ec;
        // Clears the previous pass's outputs so each signal starts from nothing.
        fs::remove_all(root / "p" / "水印1", ec);
        CliProcess process({"--jobs", "1", "--slot", "1=w/logo.png", "p"}, root.path(), tmp);
        // Wait for the first output, so the signal lands while the run is busy.
        for (int tries = 0; tries < 20000 && namesIn(root / "p" / "水印1").empty(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(process.pid(), signal);
        const CliOutcome outcome = process.wait();
        EXPECT_EQ(outcome.exitCode, status) << outcome.err;
        const Names written = namesIn(root / "p" / "水印1");
        // At least one file but not all 40 were written, each is a whole JPEG, and the private
        // folder is gone.
        EXPECT_GE(written.size(), 1u);
        EXPECT_LT(written.size(), 40u);
        for (const std::string& name : written) EXPECT_TRUE(startsWithJpegMarker(root / "p" / "水印1" / name)) << name;
        expectNoPrivateFolderLeft();
        // The resume check runs once, after the SIGINT pass.
        if (signal != SIGINT) continue;
        // Started again with --skip-existing, the run finishes the rest and leaves what was done.
        std::vector<fs::file_time_type> before;
        for (const std::string& name : written) before.push_back(fs::last_write_time(root / "p" / "水印1" / name));
        // With --skip-existing and two jobs, the rerun writes only the missing outputs. It counts
        // the rest as up to date and leaves their modification times unchanged.
        const CliOutcome rest = run({"--jobs", "2", "--slot", "1=w/logo.png", "--skip-existing", "p"});
        EXPECT_EQ(rest.exitCode, 0) << rest.err;
        EXPECT_EQ(namesIn(root / "p" / "水印1").size(), 40u);
        const std::string counts = std::to_string(40 - written.size()) + " written, " +
                                   std::to_string(written.size()) + " up to date, 0 failed";
        EXPECT_NE(rest.out.find(counts), std::string::npos) << rest.out;
        for (std::size_t k = 0; k < written.size(); ++k)
            EXPECT_EQ(fs::last_write_time(root / "p" / "水印1" / written[k]), before[k]) << written[k];
    }
}

}  // namespace
}  // namespace zendavo::testing
