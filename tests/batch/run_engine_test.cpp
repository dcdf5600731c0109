// SPDX-License-Identifier: GPL-3.0-or-later
// The run engine under both faces: what it reports, in which order, and what it writes.
#include "batch/run_engine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/batch/batch_fixture.h"
#include "util/file_io.h"

namespace zendavo::testing {
namespace {

// Everything the engine says, as text, with the photo outcomes kept whole.
struct Recorder : RunListener {
    bool waits = false;
    std::vector<std::string> events;
    std::vector<PhotoOutcome> photos;

    void photosNamed(int count) override { events.push_back("named " + std::to_string(count)); }
    void stageBegins(int stage) override { events.push_back("stage " + std::to_string(stage)); }
    bool waitsOnSizeWarnings() const override { return waits; }
    void sizeWarning(int stage, int row, SizeWarning) override
    {
        events.push_back("warn " + std::to_string(stage) + ":" + std::to_string(row));
    }
    void photoDone(const PhotoOutcome& outcome) override { photos.push_back(outcome); }
};

class RunEngineTest : public ::testing::Test {
protected:
    RunEngineTest()
    {
        fs::create_directories(root / "p" / "sub");
        fs::create_directories(root / "work");
        writePicture(root / "w" / "logo.png", kGrey, 8, 6);
        plan.base = root / "out";
        plan.makeBase = true;
        plan.workFolder = root / "work";
    }

    void addPhoto(const std::string& relative, Rgb colour, int width = 48, int height = 40)
    {
        const fs::path path = root / "p" / relative;
        writePicture(path, colour, width, height);
        plan.photos.push_back({path.string(), path.filename().string(), fs::path(relative).parent_path().string()});
    }

    ScratchFolder root;
    RunPlan plan;
    Recorder recorder;
};

TEST_F(RunEngineTest, PhotosAreReportedInListOrderWithEachSlotsOutcome)
{
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        plan.photos.clear();
        addPhoto("a.jpg", kRed);
        addPhoto("sub/a.jpg", kBlue);  // the same name below another folder keeps it
        writeText(root / "p" / "bad.jpg", "not a picture");
        plan.photos.push_back({(root / "p" / "bad.jpg").string(), "bad.jpg", ""});
        plan.photos.push_back(plan.photos.front());  // listed twice
        addPhoto("small.png", kGreen, 5, 40);         // narrower than the logo
        plan.slots = {{2, (root / "w" / "logo.png").string()}, {7, (root / "w" / "logo.png").string()}};
        plan.workers = workers;
        recorder = {};

        const RunOutcome outcome = executeRun(plan, recorder);

        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.photos, 4);
        EXPECT_EQ(outcome.outputsWritten, 6);
        EXPECT_EQ(recorder.events.front(), "named 4");
        ASSERT_EQ(recorder.photos.size(), 5u);
        for (int row = 0; row < 5; ++row) EXPECT_EQ(recorder.photos[row].row, row);
        EXPECT_TRUE(recorder.photos[3].repeat);
        EXPECT_TRUE(recorder.photos[3].slots.empty());
        for (int row : {0, 1, 2, 4}) {
            ASSERT_EQ(recorder.photos[row].slots.size(), 2u);
            EXPECT_EQ(recorder.photos[row].slots[0].slot, 2);
            EXPECT_EQ(recorder.photos[row].slots[1].slot, 7);
        }
        for (const SlotOutcome& slot : recorder.photos[2].slots)
            EXPECT_EQ(slot.failure, RowFailure{FailureKind::SourceUnreadable});
        for (const SlotOutcome& slot : recorder.photos[4].slots)
            EXPECT_EQ(slot.sizeWarnings, std::vector<SizeWarning>{SizeWarning::WiderThanPicture});
        EXPECT_EQ(namesIn(root / "out" / "水印2"), (std::vector<std::string>{"a.jpg", "small.png.jpg", "sub"}));
        EXPECT_EQ(namesIn(root / "out" / "水印7" / "sub"), std::vector<std::string>{"a.jpg"});
        EXPECT_TRUE(namesIn(root / "work").empty());
        fs::remove_all(root / "out");
    }
}

TEST_F(RunEngineTest, AWaitingListenerHearsEachSizeWarningAtItsStageAndRow)
{
    addPhoto("a.jpg", kRed);
    addPhoto("tiny.jpg", kRed, 4, 4);
    plan.slots = {{1, (root / "w" / "logo.png").string()}};
    plan.workers = 2;
    recorder.waits = true;
    executeRun(plan, recorder);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"named 2", "stage 0", "stage 1", "warn 1:1", "warn 1:1"}));
}

TEST_F(RunEngineTest, AnUnusablePictureCanStopTheRunBeforeAnyPhoto)
{
    addPhoto("a.jpg", kRed);
    writeText(root / "w" / "broken.png", "not a picture");
    plan.slots = {{1, (root / "w" / "logo.png").string()},
                  {3, (root / "w" / "broken.png").string()},
                  {4, (root / "w" / "gone.png").string()}};
    plan.unusablePictureStops = true;

    const RunOutcome outcome = executeRun(plan, recorder);

    EXPECT_FALSE(outcome.finished);
    ASSERT_EQ(outcome.pictureFailures.size(), 2u);
    EXPECT_EQ(outcome.pictureFailures[0].slot, 3);
    EXPECT_EQ(outcome.pictureFailures[0].failure, RowFailure{FailureKind::WatermarkUnreadable});
    EXPECT_EQ(outcome.pictureFailures[1].slot, 4);
    EXPECT_EQ(outcome.pictureFailures[1].failure, (RowFailure{FailureKind::WatermarkUnreadable, ENOENT}));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(fs::exists(root / "out"));
    EXPECT_TRUE(namesIn(root / "work").empty());
}

TEST_F(RunEngineTest, ASlotFolderThatCannotBeMadeFailsItsOutputsWithTheReason)
{
    addPhoto("a.jpg", kRed);
    addPhoto("b.jpg", kBlue);
    fs::create_directories(root / "out");
    writeText(root / "out" / "水印1", "a file where the folder should be");
    plan.slots = {{1, (root / "w" / "logo.png").string()}, {2, (root / "w" / "logo.png").string()}};

    const RunOutcome outcome = executeRun(plan, recorder);

    EXPECT_EQ(outcome.outputsWritten, 2);
    ASSERT_EQ(recorder.photos.size(), 2u);
    for (const PhotoOutcome& photo : recorder.photos) {
        EXPECT_EQ(photo.slots[0].failure, (RowFailure{FailureKind::OutputNotWritten, EEXIST}));
        EXPECT_EQ(photo.slots[1].failure, std::nullopt);
    }
}

}  // namespace
}  // namespace zendavo::testing
