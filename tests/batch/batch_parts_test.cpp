// SPDX-License-Identifier: GPL-3.0-or-later
// The rules both drivers of a run share: unique output names, one entry per listed file,
// protected files, progress values, the failure report and the run's texts.
#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

#include "batch/batch_steps.h"
#include "batch/failure_report.h"
#include "batch/file_identities.h"
#include "batch/run_texts.h"
#include "batch/source_table.h"
#include "batch/unique_names.h"
#include "tests/batch/batch_fixture.h"
#include "util/messages.h"

namespace zendavo::testing {
namespace {

// Names collide case-insensitively and the number goes before the last extension only, so
// "b.png.jpg" becomes "b.png (2).jpg", while a name whose only dot leads, like ".hidden", is
// treated as having no extension. The last case shows numbering skips names already taken: after
// "a (2).jpg" and "a.jpg", the next "a.jpg" gets "(3)".
TEST(UniqueNames, NumbersTakenNamesBeforeTheirExtension)
{
    struct Case {
        std::vector<std::string> claims;
        std::vector<std::string> given;
    };
    const Case cases[] = {
        {{"IMG_1.jpg", "IMG_1.jpg", "IMG_1.jpg"}, {"IMG_1.jpg", "IMG_1 (2).jpg", "IMG_1 (3).jpg"}},
        {{"b.png.jpg", "b.png.jpg"}, {"b.png.jpg", "b.png (2).jpg"}},
        {{"noext", "noext"}, {"noext", "noext (2)"}},
        {{".hidden", ".hidden"}, {".hidden", ".hidden (2)"}},
        {{"a.jpg", "A.JPG"}, {"a.jpg", "A (2).JPG"}},
        {{"a (2).jpg", "a.jpg", "a.jpg"}, {"a (2).jpg", "a.jpg", "a (3).jpg"}},
        {{"水印.jpg", "水印.jpg"}, {"水印.jpg", "水印 (2).jpg"}},
    };
    for (const Case& c : cases) {
        // A fresh UniqueNames per case, so claims from one case never collide with another's.
        UniqueNames names;
        std::vector<std::string> given;
        for (const std::string& claim : c.claims) given.push_back(names.claim(claim));
        EXPECT_EQ(given, c.given);
    }
}

TEST(SourceTable, EachListedFileGetsItsOwnCopyAndOutputName)
{
    SourceTable table("/w", EncoderFormat::Jpeg);
    bool isNew = false;
    // isNew is an out parameter that each call overwrites, so each check reads the flag left by
    // the call just before it.
    const auto entry = [&](const char* path, const char* name, const char* folder = "") -> const SourceEntry& {
        return table.entryFor(path, name, folder, isNew);
    };
    const SourceEntry& a = entry("/p/IMG_1.jpg", "IMG_1.jpg");
    EXPECT_TRUE(isNew);
    const SourceEntry& b = entry("/q/IMG_1.jpg", "IMG_1.jpg");
    // The "./" spelling leads to the same entry as the first call, so no new entry, copy or output
    // name is made.
    const SourceEntry& again = entry("/p/./IMG_1.jpg", "IMG_1.jpg");
    EXPECT_FALSE(isNew);
    const SourceEntry& png = entry("/p/b.png", "b.png");
    const SourceEntry& named = entry("/p/水印1", "水印1");
    // Only the last path component of the name is kept, so "../../etc/passwd" yields "passwd" for
    // both the copy and the output.
    const SourceEntry& sneaky = entry("/p/x", "../../etc/passwd");
    // Names are claimed per relative folder: the same name below another folder stays as it is.
    const SourceEntry& below = entry("/p/2024/IMG_1.jpg", "IMG_1.jpg", "2024");
    const SourceEntry& belowAgain = entry("/q/2024/img_1.JPG", "img_1.JPG", "2024");
    EXPECT_EQ(&again, &a);
    EXPECT_EQ(below.outputName, "2024/IMG_1.jpg");
    // Within folder 2024 the two names differ only in case, so the second is numbered and keeps
    // its own spelling and extension case.
    EXPECT_EQ(belowAgain.outputName, "2024/img_1 (2).JPG");
    // Work copies all sit flat in "/w" whatever their folder, so this third IMG_1.jpg copy is
    // numbered (3) after a's and b's.
    EXPECT_EQ(below.copyPath, fs::path("/w/IMG_1.jpg (3).bmp"));
    EXPECT_EQ(a.copyPath, fs::path("/w/IMG_1.jpg.bmp"));
    EXPECT_EQ(b.copyPath, fs::path("/w/IMG_1.jpg (2).bmp"));
    EXPECT_EQ(a.outputName, "IMG_1.jpg");
    EXPECT_EQ(b.outputName, "IMG_1 (2).jpg");
    // ".png" is not the output format's extension, so ".jpg" is appended rather than replacing it.
    EXPECT_EQ(png.outputName, "b.png.jpg");
    EXPECT_EQ(named.copyPath, fs::path("/w/水印1 (2).bmp"));  // 水印1.bmp is slot 1's
    EXPECT_EQ(sneaky.copyPath, fs::path("/w/passwd.bmp"));
    EXPECT_EQ(sneaky.outputName, "passwd.jpg");
}

// A name keeps its extension only when it already matches the format, compared case-insensitively:
// "c.JPG" stays, but ".jpeg" is not ".jpg", so "a.jpeg" becomes "a.jpeg.jpg".
TEST(SourceTable, OutputNamesFollowTheFormatsExtension)
{
    struct Case {
        EncoderFormat format;
        const char* fileName;
        const char* output;
    };
    for (const Case& c : {Case{EncoderFormat::Jpeg, "c.JPG", "c.JPG"},
                          Case{EncoderFormat::Jpeg, "a.jpeg", "a.jpeg.jpg"},
                          Case{EncoderFormat::Png, "a.jpg", "a.jpg.png"},
                          Case{EncoderFormat::Png, "b.PNG", "b.PNG"},
                          Case{EncoderFormat::Bmp, "a.jpg", "a.jpg.bmp"}}) {
        SourceTable table("/w", c.format);
        bool isNew = false;
        EXPECT_EQ(table.entryFor(std::string("/p/") + c.fileName, c.fileName, "", isNew).outputName, c.output);
    }
}

// The hard link shows matching goes by the file itself rather than by path text, while other.jpg,
// holding the same bytes, is not matched.
TEST(FileIdentities, KnowAFileByWhateverPathLeadsToIt)
{
    ScratchFolder root;
    const fs::path file = root / "p" / "a.jpg";
    writeText(file, "x");
    writeText(root / "p" / "other.jpg", "x");
    fs::create_hard_link(file, root / "hard.jpg");
    fs::create_symlink(file, root / "soft.jpg");
    FileIdentities ids;
    ids.add(file);
    // Adding a path that does not exist must not make it, or anything else, count as contained.
    ids.add(root / "missing.jpg");
    for (const fs::path& same : {file, root / "p" / ".." / "p" / "a.jpg", root / "hard.jpg", root / "soft.jpg"})
        EXPECT_TRUE(ids.contains(same)) << same;
    for (const fs::path& other : {root / "p" / "other.jpg", root / "missing.jpg"})
        EXPECT_FALSE(ids.contains(other)) << other;
}

// k/n is taken as a fraction before scaling, so 29/100 gives 0.29, which times 100 lands just
// under 29 and truncates to 28. A zero total and k above n both give 100.
TEST(Progress, DividesFirstThenTruncates)
{
    struct Case {
        int k, n, percent;
    };
    for (const Case& c : {Case{29, 100, 28}, Case{57, 100, 56}, Case{58, 100, 57}, Case{1, 3, 33},
                          Case{2, 3, 66}, Case{3, 3, 100}, Case{0, 5, 0}, Case{1, 0, 100},
                          Case{5, 2, 100}}) {
        EXPECT_EQ(progressPercent(c.k, c.n), c.percent) << c.k << "/" << c.n;
    }
}

// Row k goes to slot k % 10 + 1, so the first failure is slot 2 and the tenth is slot 1.
std::vector<BatchFailure> failures(int count)
{
    std::vector<BatchFailure> list;
    for (int k = 1; k <= count; ++k)
        list.push_back({k % 10 + 1, std::to_string(k) + ".jpg", "/p/" + std::to_string(k) + ".jpg",
                        reasonText(FailureKind::OutputNotWritten), FailureKind::OutputNotWritten});
    return list;
}

// Up to twenty failures give one line each; from 21 on, twenty lines are listed and a twenty-first
// line gives the total, so 57 failures still give 21 lines.
TEST(FailureReport, ListsAtMostTwentyLinesThenTheCount)
{
    struct Case {
        int count;
        std::size_t lines;
        bool trailer;
    };
    for (const Case& c : {Case{1, 1, false}, Case{20, 20, false}, Case{21, 21, true}, Case{57, 21, true}}) {
        const std::string text = failureMessage(failures(c.count));
        // Lines are counted as newlines plus one, so the message must not end in a newline.
        const std::size_t lines = std::count(text.begin(), text.end(), '\n') + 1;
        EXPECT_EQ(lines, c.lines) << c.count;
        const std::string trailer = "\n……共" + std::to_string(c.count) + "个";
        EXPECT_EQ(text.ends_with(trailer), c.trailer) << c.count;
        // Each line reads slot folder, "/", file name, a full-width colon, then the reason.
        EXPECT_TRUE(text.starts_with("水印2/1.jpg：无法写入输出文件"));
    }
    EXPECT_EQ(failureStatusText(3), "已完成，有3个文件失败");
}

// These tests run with the window's Chinese catalogue (tests/support/chinese_catalogue.cpp); in
// English the same texts come out of the code, and the folder names stay 水印N.
TEST(RunTexts, EnglishWithoutTheCatalogue)
{
    // startMessages switches the language for every later call, so this test switches back to
    // Chinese at the end before the other tests read their texts.
    startMessages(MessageLanguage::English, ZENDAVO_LOCALE_DIR);
    const BatchFailure failure{2, "b.png", "/p/b.png", reasonText(FailureKind::SourceUnreadable),
                               FailureKind::SourceUnreadable};
    EXPECT_EQ(failureLine(failure), "水印2/b.png: cannot read this picture");
    EXPECT_EQ(warningLine(10, "x.jpg", DecodeWarning::IncompleteData),
              "水印10/x.jpg: the picture data is incomplete; the missing part is filled with grey");
    // The English status picks singular or plural by the count.
    EXPECT_EQ(failureStatusText(1), "Finished, 1 file failed");
    EXPECT_EQ(failureStatusText(3), "Finished, 3 files failed");
    EXPECT_EQ(slotStatusText(10), "Making watermark 10...");
    EXPECT_EQ(noSlotTickedText(), "Tick a watermark slot first");
    EXPECT_TRUE(failureMessage(std::vector<BatchFailure>(21, failure)).ends_with("\n...21 in all"));
    startMessages(MessageLanguage::Chinese, ZENDAVO_LOCALE_DIR);
    EXPECT_EQ(failureLine({2, "b.png", "/p/b.png", reasonText(FailureKind::SourceUnreadable),
                           FailureKind::SourceUnreadable}),
              "水印2/b.png：无法读取此图片");
}

// Both missing-source statuses give the same kind, and Ok gives no failure at all.
TEST(FailureReport, EveryConversionFailureHasAReason)
{
    EXPECT_EQ(sourceFailureOf(ConvertStatus::Ok), std::nullopt);
    EXPECT_EQ(sourceFailureOf(ConvertStatus::SourceMissing), FailureKind::SourceMissing);
    EXPECT_EQ(sourceFailureOf(ConvertStatus::MissingPath), FailureKind::SourceMissing);
    EXPECT_EQ(sourceFailureOf(ConvertStatus::Undecodable), FailureKind::SourceUnreadable);
    EXPECT_EQ(sourceFailureOf(ConvertStatus::WriteFailed), FailureKind::WorkCopyFailed);
    // Collecting the texts in a set means two kinds sharing a text would leave fewer than six
    // entries.
    std::set<std::string> texts;
    for (int k = 1; k <= 6; ++k) texts.insert(reasonText(static_cast<FailureKind>(k)));
    EXPECT_EQ(texts.size(), 6u);  // each kind tells its own reason
}

TEST(BatchSteps, OutputThatCannotBeWrittenIsReported)
{
    ScratchFolder root;
    const fs::path copy = root / "a.jpg.bmp";
    writeBytes(copy, makeSolidBmp(20, 20, {200, 100, 50}).bytes);
    const BmpBuffer mark = makeSolidBmp(4, 4, {0, 0, 0});
    writeText(root / "blocked", "a file where the output folder should be");
    const FileIdentities none;
    // An empty FileIdentities, so no output path counts as a protected file.
    const WatermarkSettings settings;
    // A plain file where the output folder should be gives OutputNotWritten together with the
    // system error ENOTDIR.
    EXPECT_EQ(writeWatermarked(copy, mark, settings, {root / "blocked" / "a.jpg"}, none),
              (RowFailure{FailureKind::OutputNotWritten, ENOTDIR}));
    // A missing work copy is blamed on the copy, with no system error attached.
    EXPECT_EQ(writeWatermarked(root / "gone.bmp", mark, settings, {root / "out" / "a.jpg"}, none),
              RowFailure{FailureKind::WorkCopyFailed});
    EXPECT_EQ(writeWatermarked(copy, mark, settings, {root / "out" / "a.jpg"}, none),
              (RowFailure{FailureKind::OutputNotWritten, ENOENT}));  // the folder is not made here
    fs::create_directory(root / "out");
    EXPECT_EQ(writeWatermarked(copy, mark, settings, {root / "out" / "a.jpg"}, none), std::nullopt);
    // The ".jpg" output path yields JPEG bytes.
    EXPECT_TRUE(startsWithJpegMarker(root / "out" / "a.jpg"));
}

TEST(BatchSteps, SlotFolderIsOneFolderNeverItsParents)
{
    ScratchFolder root;
    // createSlotFolder returns 0 on success, otherwise the system error number.
    EXPECT_EQ(createSlotFolder(root.path(), 3), 0);
    EXPECT_TRUE(fs::is_directory(root / "水印3"));
    EXPECT_EQ(createSlotFolder(root.path(), 3), 0);  // an existing folder is fine
    EXPECT_TRUE(fs::is_directory(root / "水印3"));
    // With the parent missing it returns ENOENT and creates no parent on the way.
    EXPECT_EQ(createSlotFolder(root / "gone" / "deep", 1), ENOENT);
    EXPECT_FALSE(fs::exists(root / "gone"));
}

}  // namespace
}  // namespace zendavo::testing
