// SPDX-License-Identifier: GPL-3.0-or-later
// The run engine under both faces: what it reports, in which order, and what it writes.
#include "batch/run_engine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "batch/shard.h"
#include "tests/batch/batch_fixture.h"
#include "util/file_io.h"

namespace zendavo::testing {
namespace {

// Everything the engine says, as text, with the photo outcomes kept whole.
struct Recorder : RunListener {
    // Returned by waitsOnSizeWarnings. Only the waiting-listener test sets it, and there warnings
    // show up as "warn" events; the ordering test reads them from each slot's outcome instead.
    bool waits = false;
    // Text log in arrival order of namings, stage starts and warnings; photoDone is kept apart in
    // photos, so tests compare this list whole.
    std::vector<std::string> events;
    // Outcomes are stored whole so a test can check a row's number, its repeat flag and each
    // slot's failure, skip and warnings.
    std::vector<PhotoOutcome> photos;

    // The ordering test expects this first, with 4 for five listed rows because one row repeats
    // another.
    void photosNamed(int count) override { events.push_back("named " + std::to_string(count)); }
    void stageBegins(int stage) override { events.push_back("stage " + std::to_string(stage)); }
    bool waitsOnSizeWarnings() const override { return waits; }
    // The warning's kind is dropped and only stage and row are logged, so a photo both wider and
    // taller than the picture gives two identical lines, as "warn 1:1" twice for tiny.jpg.
    void sizeWarning(int stage, int row, SizeWarning) override
    {
        events.push_back("warn " + std::to_string(stage) + ":" + std::to_string(row));
    }
    void photoDone(const PhotoOutcome& outcome) override { photos.push_back(outcome); }
};

// Each test gets a fresh scratch tree: photos under p, watermark pictures under w, the output base
// out and the work folder work.
class RunEngineTest : public ::testing::Test {
protected:
    RunEngineTest()
    {
        // The photo folders and the work folder exist before any test lists a photo or runs the
        // engine.
        fs::create_directories(root / "p" / "sub");
        fs::create_directories(root / "work");
        // The shared 8x6 grey watermark. Its size sets up the warnings: small.png at 5 wide is
        // narrower, and tiny.jpg at 4x4 is smaller both ways.
        writePicture(root / "w" / "logo.png", kGrey, 8, 6);
        // Outputs land in out/水印N, with N the slot number, and makeBase lets the engine create out
        // itself.
        plan.base = root / "out";
        plan.makeBase = true;
        // Tests check that this folder is empty again once a run ends.
        plan.workFolder = root / "work";
    }

    // Writes a picture under p and lists it. The parent of `relative` becomes the photo's relative
    // folder: "sub/a.jpg" gives "sub" and "a.jpg" gives "". That folder is rebuilt under each slot
    // folder, as 水印7/sub/a.jpg shows.
    void addPhoto(const std::string& relative, Rgb colour, int width = 48, int height = 40)
    {
        const fs::path path = root / "p" / relative;
        writePicture(path, colour, width, height);
        // Fields in order: full path, file name, relative folder.
        plan.photos.push_back({path.string(), path.filename().string(), fs::path(relative).parent_path().string()});
    }

    ScratchFolder root;
    RunPlan plan;
    Recorder recorder;
};

TEST_F(RunEngineTest, PhotosAreReportedInListOrderWithEachSlotsOutcome)
{
    // Runs once with one worker and once with three, so report order must not depend on which
    // worker finishes first.
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        // Plan, recorder and out are reused across iterations, so each one is cleared here or at
        // the end of the loop body.
        plan.photos.clear();
        addPhoto("a.jpg", kRed);
        addPhoto("sub/a.jpg", kBlue);  // the same name below another folder keeps it
        writeText(root / "p" / "bad.jpg", "not a picture");
        plan.photos.push_back({(root / "p" / "bad.jpg").string(), "bad.jpg", ""});
        // Row 3 repeats row 0; it must come back marked as a repeat with no slot outcomes.
        plan.photos.push_back(plan.photos.front());  // listed twice
        addPhoto("small.png", kGreen, 5, 40);         // narrower than the logo
        // Two slots share the logo. Outputs go to 水印2 and 水印7, and each photo's outcome lists them
        // in this order.
        plan.slots = {{2, (root / "w" / "logo.png").string()}, {7, (root / "w" / "logo.png").string()}};
        plan.workers = workers;
        recorder = {};

        const RunOutcome outcome = executeRun(plan, recorder);

        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.photos, 4);
        // 6 = 3 readable distinct photos (rows 0, 1 and 4) × 2 slots; bad.jpg fails in both slots
        // and the repeat writes nothing.
        EXPECT_EQ(outcome.outputsWritten, 6);
        EXPECT_EQ(recorder.events.front(), "named 4");
        ASSERT_EQ(recorder.photos.size(), 5u);
        // Rows come back in list order with the worker count as given.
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
        // small.png is written as a JPEG, so ".jpg" is appended to its whole name; a.jpg keeps its
        // name; sub holds the second a.jpg, so the same name does not collide.
        EXPECT_EQ(namesIn(root / "out" / "水印2"), (std::vector<std::string>{"a.jpg", "small.png.jpg", "sub"}));
        EXPECT_EQ(namesIn(root / "out" / "水印7" / "sub"), std::vector<std::string>{"a.jpg"});
        // Copies made in the work folder during the run are gone afterwards.
        EXPECT_TRUE(namesIn(root / "work").empty());
        fs::remove_all(root / "out");
    }
}

// tiny.jpg (4x4) is both narrower and shorter than the 8x6 logo, so row 1 gets two warnings at
// stage 1. a.jpg (48x40) gets none. Photo outcomes are not logged as events.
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

// With unusablePictureStops set, every slot picture is checked before any photo. The good logo is
// passed over, and both bad slots are reported in slot order.
TEST_F(RunEngineTest, AnUnusablePictureCanStopTheRunBeforeAnyPhoto)
{
    addPhoto("a.jpg", kRed);
    writeText(root / "w" / "broken.png", "not a picture");
    plan.slots = {{1, (root / "w" / "logo.png").string()},
                  {3, (root / "w" / "broken.png").string()},
                  {4, (root / "w" / "gone.png").string()}};
    // Without this flag a bad picture would presumably only fail its own slot; here it ends the
    // run.
    plan.unusablePictureStops = true;

    const RunOutcome outcome = executeRun(plan, recorder);

    EXPECT_FALSE(outcome.finished);
    ASSERT_EQ(outcome.pictureFailures.size(), 2u);
    EXPECT_EQ(outcome.pictureFailures[0].slot, 3);
    EXPECT_EQ(outcome.pictureFailures[0].failure, RowFailure{FailureKind::WatermarkUnreadable});
    EXPECT_EQ(outcome.pictureFailures[1].slot, 4);
    // The missing file carries its error number (ENOENT); the unreadable one has none.
    EXPECT_EQ(outcome.pictureFailures[1].failure, (RowFailure{FailureKind::WatermarkUnreadable, ENOENT}));
    // Nothing is reported, not even the photo count, and the output base is never created.
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(fs::exists(root / "out"));
    EXPECT_TRUE(namesIn(root / "work").empty());
}

// A plain file named 水印1 sits where slot 1's folder must go. Each photo's slot-1 output fails with
// EEXIST, and slot 2 still writes both photos: 2 outputs.
TEST_F(RunEngineTest, ASlotFolderThatCannotBeMadeFailsItsOutputsWithTheReason)
{
    addPhoto("a.jpg", kRed);
    addPhoto("b.jpg", kBlue);
    // out is made ahead so the blocking file can be written into it.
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

// Sets the file's modification time `seconds` from now.
void touch(const fs::path& path, int seconds)
{
    // Moves both access and modification time to now plus `seconds`. A negative value puts the
    // file in the past, so outputs written later look newer.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec += seconds;
    const timespec times[2] = {now, now};
    // A flags value of 0 follows symbolic links. ASSERT_EQ in a void helper returns only from the
    // helper, not from the calling test.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(RunEngineTest, SkippingRewritesOnlyWhatIsOlderThanItsPhotoOrPicture)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) addPhoto(name, kRed);
    plan.slots = {{1, (root / "w" / "logo.png").string()}, {2, (root / "w" / "mark.png").string()}};
    writePicture(root / "w" / "mark.png", kGrey, 8, 6);
    for (const fs::path& source : {root / "p" / "a.jpg", root / "p" / "b.jpg", root / "p" / "c.jpg",
                                   root / "w" / "logo.png", root / "w" / "mark.png"})
        touch(source, -100);
    executeRun(plan, recorder);
    const auto first = modificationTimes(root / "out");
    // 3 photos × 2 slots.
    ASSERT_EQ(first.size(), 6u);

    // All up to date: nothing written, and a photo is not even opened (this one is no picture
    // any more, but looks older than its outputs).
    writeText(root / "p" / "b.jpg", "not a picture any more");
    // At -50 s the broken b.jpg is still older than its outputs. It is skipped unopened; had it
    // been decoded, it would have failed as unreadable.
    touch(root / "p" / "b.jpg", -50);
    plan.skipExisting = true;
    recorder = {};
    RunOutcome outcome = executeRun(plan, recorder);
    // All 3 × 2 outputs skipped, none rewritten, and every recorded time is unchanged.
    EXPECT_EQ(outcome.outputsSkipped, 6);
    EXPECT_EQ(outcome.outputsWritten, 0);
    for (const PhotoOutcome& photo : recorder.photos)
        for (const SlotOutcome& slot : photo.slots) {
            EXPECT_TRUE(slot.skipped);
            EXPECT_EQ(slot.failure, std::nullopt);
        }
    for (const auto& [name, time] : modificationTimes(root / "out")) EXPECT_TRUE(sameTime(time, first.at(name))) << name;

    // A touched photo rewrites its outputs; a touched picture every output of its slot.
    writePicture(root / "p" / "b.jpg", kBlue);
    // A newer b.jpg rewrites 水印1/b.jpg and 水印2/b.jpg. A newer mark.png rewrites all of 水印2.
    // Together that is 4 distinct files; only 水印1/a.jpg and 水印1/c.jpg are skipped.
    touch(root / "p" / "b.jpg", 100);
    touch(root / "w" / "mark.png", 100);
    recorder = {};
    outcome = executeRun(plan, recorder);
    EXPECT_EQ(outcome.outputsWritten, 4);
    EXPECT_EQ(outcome.outputsSkipped, 2);
    const auto second = modificationTimes(root / "out");
    for (const auto& [name, time] : second) {
        // Keys of modificationTimes are relative to out and include the slot folder.
        const bool rewritten = name == "水印1/b.jpg" || name.starts_with("水印2/");
        EXPECT_EQ(!sameTime(time, first.at(name)), rewritten) << name;
    }
}

// Worked keys: the folder, then "/", then the lowercased name with trailing " (n)" groups before
// the extension stripped, repeatedly ("IMG_1 (2) (3).jpg" → "/img_1.jpg"). A name with no
// extension strips them from the end ("notes (4)"), as does a dot-file. Nothing is stripped when
// the group sits inside the extension ("a.b (2)"), holds no number ("a (x)") or has no name before
// it ("(2).jpg").
TEST(Shard, KeysGroupEveryNameTheCollisionRuleNumbersTogether)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* key;
    };
    for (const Case& c : {Case{"", "IMG_1.jpg", "/img_1.jpg"}, Case{"", "img_1 (2).JPG", "/img_1.jpg"},
                          Case{"", "IMG_1 (2) (3).jpg", "/img_1.jpg"}, Case{"2024", "IMG_1.jpg", "2024/img_1.jpg"},
                          Case{"", "notes", "/notes"}, Case{"", "notes (4)", "/notes"}, Case{"", ".hidden (2)", "/.hidden"},
                          Case{"", "a.b (2)", "/a.b (2)"}, Case{"", "a (x).jpg", "/a (x).jpg"},
                          Case{"", "(2).jpg", "/(2).jpg"}, Case{"", "水印 (2).jpg", "/水印.jpg"}})
        EXPECT_EQ(shareKey(c.folder, c.name), c.key) << c.name;
}

// Over 300 photos, every third in "sub", each photo must fall into exactly one of the `count`
// shares.
TEST(Shard, SharesAreDisjointAndCoverEveryPhoto)
{
    for (int count : {1, 2, 4, 7}) {
        for (int k = 0; k < 300; ++k) {
            const PlannedPhoto photo{"/p/" + std::to_string(k) + ".jpg", std::to_string(k) + ".jpg", k % 3 ? "" : "sub"};
            int shares = 0;
            // Shares are numbered 1 to count; the boolean results are summed to count how many
            // claim the photo.
            for (int index = 1; index <= count; ++index) shares += inShare(photo, EncoderFormat::Jpeg, {index, count});
            EXPECT_EQ(shares, 1) << photo.path << " in " << count;
        }
    }
}

TEST_F(RunEngineTest, SharesWriteTheFilesOneWholeRunWrites)
{
    // Colliding names across folders, numbered names that collide with numbering, a repeat.
    for (const char* name : {"a.jpg", "x/a.jpg", "y/A.JPG", "a (2).jpg", "b.png", "x/b.png", "c.jpg"})
        addPhoto(name, kRed);
    // Clearing the relative folders puts every output into one folder, so a.jpg, x/a.jpg, y/A.JPG
    // and "a (2).jpg" all compete for names.
    for (PlannedPhoto& photo : plan.photos) photo.relativeFolder.clear();
    // A repeat of x/a.jpg writes nothing, so 8 listed rows give 7 files.
    plan.photos.push_back(plan.photos[1]);
    plan.slots = {{1, (root / "w" / "logo.png").string()}};
    executeRun(plan, recorder);
    std::map<std::string, Bytes> whole;
    for (const std::string& name : namesIn(root / "out" / "水印1")) whole[name] = readFile(root / "out" / "水印1" / name);
    ASSERT_EQ(whole.size(), 7u);

    fs::remove_all(root / "out");
    // Keeps the full list so each share can be drawn from it.
    const RunPlan all = plan;
    for (int index = 1; index <= 3; ++index) {
        plan.photos.clear();
        for (const PlannedPhoto& photo : all.photos)
            if (inShare(photo, plan.output.format, {index, 3})) plan.photos.push_back(photo);
        recorder = {};
        // The three shares run one after another into the same out folder.
        executeRun(plan, recorder);
    }
    std::map<std::string, Bytes> sharded;
    for (const std::string& name : namesIn(root / "out" / "水印1")) sharded[name] = readFile(root / "out" / "水印1" / name);
    // Both the set of names and each file's bytes must match the whole run.
    EXPECT_EQ(sharded, whole);
}

}  // namespace
}  // namespace zendavo::testing
