// SPDX-License-Identifier: GPL-3.0-or-later
// The work folder's paths and its deletion rules, on a real temporary tree.
#include "batch/work_folder.h"

#include <gtest/gtest.h>

#include "tests/batch/batch_fixture.h"

namespace zendavo::testing {
namespace {

// The work folder is "temp" under the given folder. A photo's copy appends ".bmp" to its full
// name, and a watermark copy is named 水印N.bmp after its slot number.
TEST(WorkFolderPaths, FollowTheNamingOfCopies)
{
    EXPECT_EQ(workFolderPath("/opt/Tools/X"), fs::path("/opt/Tools/X/temp"));
    const fs::path work = "/opt/Tools/X/temp";
    EXPECT_EQ(sourceCopyPath(work, "a.jpg"), fs::path("/opt/Tools/X/temp/a.jpg.bmp"));
    EXPECT_EQ(sourceCopyPath(work, "b.png"), fs::path("/opt/Tools/X/temp/b.png.bmp"));
    EXPECT_EQ(watermarkCopyPath(work, 2), fs::path("/opt/Tools/X/temp/水印2.bmp"));
    EXPECT_EQ(watermarkCopyPath(work, 10), fs::path("/opt/Tools/X/temp/水印10.bmp"));
}

// cacheWorkFolderPath(xdg, home) uses xdg only when it is absolute; an empty or relative xdg falls
// back to home/.cache. With both empty it gives an empty path.
TEST(WorkFolderPaths, CacheFallbackFollowsTheBaseDirectoryRules)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    for (const Case& c : {Case{"/var/cache/u", "/home/u", "/var/cache/u/zendavo/temp"},
                          Case{"", "/home/u", "/home/u/.cache/zendavo/temp"},
                          Case{"relative/cache", "/home/u", "/home/u/.cache/zendavo/temp"},
                          Case{"", "", ""}}) {
        EXPECT_EQ(cacheWorkFolderPath(c.xdg, c.home), fs::path(c.expected)) << c.xdg << "|" << c.home;
    }
}

// Refused: empty or blank paths, and any path that resolves to the root after leading spaces are
// trimmed ("  /", "/tmp/.." → "/"). "/tmp/x/.." resolves to "/tmp" and is allowed, as are relative
// paths.
TEST(WorkFolderPaths, RootsAndEmptyPathsAreRefused)
{
    for (const char* path : {"", "   ", "/", "//", "/..", "  /", "/./", "/../..", "/tmp/.."})
        EXPECT_TRUE(isRefusedFolderPath(path)) << '"' << path << '"';
    for (const char* path : {"/tmp/x", "temp", " /tmp/x", "/tmp/x/.."})
        EXPECT_FALSE(isRefusedFolderPath(path)) << '"' << path << '"';
}

// Each test gets a scratch root; the folder under test is root/temp, made only when a test writes
// into it.
class DeleteTreeTest : public ::testing::Test {
protected:
    // Stops before any deletion if the scratch root could not be made, so no test works on an
    // empty base path.
    void SetUp() override { ASSERT_FALSE(root.path().empty()); }
    ScratchFolder root;
    fs::path folder = root / "temp";
};

TEST_F(DeleteTreeTest, RemovesFilesAndNestedFolders)
{
    writeText(folder / "a.jpg.bmp", "x");
    writeText(folder / "sub" / "deeper" / "f", "x");
    writeText(folder / "sub" / "g", "x");
    // Returns true only when the whole tree is gone, the folder included.
    EXPECT_TRUE(deleteFolderTree(folder.native()));
    EXPECT_FALSE(fs::exists(folder));
}

// Entries whose names start with a dot are left alone, and so is every folder that still holds
// one. Other files go, and the call returns false because the tree is not fully gone.
TEST_F(DeleteTreeTest, DotEntriesAreNeverVisitedAndKeepTheirFolder)
{
    writeText(folder / ".keep", "stay");
    writeText(folder / "a.jpg.bmp", "x");
    writeText(folder / "sub" / ".hidden" / "inner", "stay");
    writeText(folder / "sub" / "f", "x");
    EXPECT_FALSE(deleteFolderTree(folder.native()));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".keep", "sub"}));
    EXPECT_EQ(namesIn(folder / "sub"), std::vector<std::string>{".hidden"});
    EXPECT_TRUE(fs::exists(folder / "sub" / ".hidden" / "inner"));
}

// Links inside the tree are removed as entries; their targets outside the tree keep their
// contents.
TEST_F(DeleteTreeTest, LinksAreRemovedNeverFollowed)
{
    writeText(root / "outside" / "precious", "keep me");
    writeText(root / "outside-file", "keep me too");
    fs::create_directories(folder);
    fs::create_directory_symlink(root / "outside", folder / "to-folder");
    fs::create_symlink(root / "outside-file", folder / "to-file");
    EXPECT_TRUE(deleteFolderTree(folder.native()));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(root / "outside" / "precious"));
    EXPECT_TRUE(fs::exists(root / "outside-file"));
}

// A link to a folder, a plain file, a missing path or a blank string gives false and leaves
// everything in place.
TEST_F(DeleteTreeTest, RefusesWhatIsNotAFolderOfItsOwn)
{
    writeText(root / "real" / "f", "x");
    fs::create_directory_symlink(root / "real", root / "link");
    writeText(root / "plain", "x");
    for (const fs::path& path : {root / "link", root / "plain", root / "missing"})
        EXPECT_FALSE(deleteFolderTree(path.native())) << path;
    EXPECT_TRUE(fs::exists(root / "real" / "f"));
    EXPECT_TRUE(fs::exists(root / "plain"));
    EXPECT_FALSE(deleteFolderTree(""));
    EXPECT_FALSE(deleteFolderTree("    "));
}

TEST_F(DeleteTreeTest, LeadingSpacesAreSkipped)
{
    writeText(folder / "a", "x");
    // Leading spaces are stripped before the path is used.
    EXPECT_TRUE(deleteFolderTree("   " + folder.native()));
    EXPECT_FALSE(fs::exists(folder));
}

// After resetWorkFolder the folder exists and holds only dot entries, whether it was missing, full
// or held a ".keep".
TEST_F(DeleteTreeTest, ResetLeavesTheFolderPresentAndEmpty)
{
    struct Case {
        const char* name;
        std::vector<std::string> filesBefore;  // relative to the folder; none: no folder
        std::vector<std::string> namesAfter;
    };
    for (const Case& c : {Case{"missing before", {}, {}},
                          Case{"files and a sub-folder", {"a.jpg.bmp", "水印1.bmp", "sub/x"}, {}},
                          Case{"keep file", {".keep", "a.jpg.bmp"}, {".keep"}}}) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The error code form keeps a missing folder from being an error between cases.
        fs::remove_all(folder, ec);
        // No files means the folder stays absent, which is the "missing before" case.
        for (const std::string& file : c.filesBefore) writeText(folder / file, "x");
        resetWorkFolder(folder);
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(namesIn(folder), c.namesAfter);
    }
}

// prepareWorkFolder(preferred, fallback) returns whichever folder it could make. preferred is
// tried first, then fallback, and nullopt comes back when neither works.
TEST_F(DeleteTreeTest, PrepareUsesThePreferredFolderThenTheFallback)
{
    const fs::path preferred = root / "prog" / "temp";
    const fs::path fallback = root / "cache" / "zendavo" / "temp";
    fs::create_directories(root / "prog");
    // root/prog exists, so the preferred folder is made and the fallback is not touched.
    EXPECT_EQ(prepareWorkFolder(preferred, fallback), preferred);
    EXPECT_TRUE(fs::is_directory(preferred));
    EXPECT_FALSE(fs::exists(fallback));

    writeText(root / "not-a-folder", "x");
    // The preferred folder's parent is a file, so the fallback is used, and its missing parents
    // (root/cache/zendavo) are made.
    EXPECT_EQ(prepareWorkFolder(root / "not-a-folder" / "temp", fallback), fallback);
    EXPECT_TRUE(fs::is_directory(fallback));

    // Both candidates sit below a plain file, so nothing can be made.
    EXPECT_EQ(prepareWorkFolder(root / "not-a-folder" / "temp", root / "not-a-folder" / "c"),
              std::nullopt);
    // Parents of the program folder are not made: only temp itself.
    EXPECT_EQ(prepareWorkFolder(root / "no-prog" / "temp", fallback), fallback);
    EXPECT_FALSE(fs::exists(root / "no-prog"));
}

// Each instance's folder is held by a lock: a reset removes what no running instance holds.
TEST_F(DeleteTreeTest, ResetKeepsTheFoldersOfRunningInstancesOnly)
{
    fs::create_directories(folder);
    writeText(folder / "a.jpg.bmp", "left by an older program");
    writeText(folder / "instance-dead01" / "b.jpg.bmp", "x");  // its instance has ended
    writeText(folder / "instance-dead01.lock", "");
    writeText(folder / "instance-nolock" / "c.jpg.bmp", "x");
    {
        // Makes a folder and a matching ".lock" file under `folder` and holds the lock for the
        // object's lifetime. Both are removed when it goes out of scope.
        const InstanceFolder running(folder);
        ASSERT_FALSE(running.path().empty());
        EXPECT_EQ(running.path().parent_path(), folder);
        writeText(running.path() / "d.jpg.bmp", "in use");
        EXPECT_TRUE(heldByRunningInstance(running.path()));
        // A lock file existing on disk is not enough; the lock must be held.
        EXPECT_FALSE(heldByRunningInstance(folder / "instance-dead01"));

        resetWorkFolder(folder);

        const std::string name = running.path().filename().native();
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{name, name + ".lock"}));
        EXPECT_TRUE(fs::exists(running.path() / "d.jpg.bmp"));
    }
    // Gone with its object, lock file and all.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(namesIn(folder).empty());
}

// Two objects over the same folder get different subfolders, and each counts as held.
TEST_F(DeleteTreeTest, TwoInstancesGetFoldersOfTheirOwn)
{
    fs::create_directories(folder);
    const InstanceFolder first(folder);
    const InstanceFolder second(folder);
    ASSERT_FALSE(first.path().empty());
    ASSERT_FALSE(second.path().empty());
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(heldByRunningInstance(first.path()));
    EXPECT_TRUE(heldByRunningInstance(second.path()));
}

TEST_F(DeleteTreeTest, InstanceFolderIsEmptyPathWhereNothingCanBeMade)
{
    // The parent of temp does not exist and is not made, so path() is empty.
    const InstanceFolder nowhere(root / "missing" / "temp");
    EXPECT_TRUE(nowhere.path().empty());
}

}  // namespace
}  // namespace zendavo::testing
