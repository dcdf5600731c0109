// SPDX-License-Identifier: GPL-3.0-or-later
// zendavo-cli for large catalogues: lists of paths, runs that leave what is up to date, shares
// of one run in parallel processes, and the JSON Lines report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <sstream>

#include "tests/batch/batch_fixture.h"
#include "tests/cli/cli_process.h"
#include "util/file_io.h"

namespace zendavo::testing {
namespace {

using Files = std::map<std::string, Bytes>;

// Every file below `folder` with its bytes, by path relative to it.
Files filesBelow(const fs::path& folder)
{
    // Walks the tree and maps each regular file's path, relative to folder, to its bytes. Two
    // trees compare equal only when they hold the same names with the same contents.
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).native()] = readFile(entry.path());
    return files;
}

// Splits on '\n' with getline. A final line without a newline is still kept, and the newline after
// the last line adds no empty entry.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The value of a string or number field of one report line, as written ("" when absent).
std::string field(const std::string& line, const std::string& name)
{
    // The key "name": is searched anywhere in the line. For {"slot":1,"source":"p/a.jpg"},
    // field(line, "slot") returns 1, cut at the next comma or brace, and field(line, "source")
    // returns p/a.jpg.
    const std::string key = "\"" + name + "\":";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    // Unquoted values such as numbers, true and null are returned as their text.
    if (line[start] != '"') return line.substr(start, line.find_first_of(",}", start) - start);
    std::size_t end = start + 1;
    while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    return line.substr(start + 1, end - start - 1);
}

class CliLargeRunTest : public CliFolderTest {};

TEST_F(CliLargeRunTest, ListedPathsOfAnyBytesAreTaken)
{
    // The names hold a space, a newline, CJK characters and a byte that is not valid UTF-8.
    const std::vector<std::string> names = {"with space.jpg", "line\nbreak.jpg", "照片.png", "latin\xE9.jpg"};
    std::string nulList;
    std::string lineList = "\n";  // blank lines are passed over
    for (const std::string& name : names) {
        writePicture(root / "p" / name, kRed);
        nulList += "p/" + name + '\0';
        // A line list cannot hold a name containing a newline, so that name is left out of it. The
        // other lines end in CRLF, which must be stripped for the three files to be found.
        if (name.find('\n') == std::string::npos) lineList += "p/" + name + "\r\n";
    }
    lineList += "p/gone.jpg\n";
    writeBytes(root / "nul.list", Bytes(nulList.begin(), nulList.end()));
    writeBytes(root / "lines.list", Bytes(lineList.begin(), lineList.end()));

    // NUL-separated from standard input, with the report on standard output.
    CliLaunch fromStdin;
    // bash -c takes the word after the script, the CLI itself, as $0 and the rest as $@. exec then
    // replaces the shell with the CLI, reading nul.list as standard input.
    fromStdin.prefix = {"bash", "-c", "exec \"$0\" \"$@\" < nul.list"};
    const CliOutcome nul = run({"--slot", "1=w/logo.png", "--files-from", "-", "--null", "--report", "-",
                                "--output-dir", "a"}, fromStdin);
    EXPECT_EQ(nul.exitCode, 0) << nul.err;
    EXPECT_EQ(namesIn(root / "a" / "水印1"),
              (std::vector<std::string>{"latin\xE9.jpg", "line\nbreak.jpg", "with space.jpg", "照片.png.jpg"}));
    const std::vector<std::string> report = linesOf(nul.out);
    // Four photo lines and the summary line. The human summary goes to standard error instead, as
    // checked below.
    ASSERT_EQ(report.size(), 5u) << nul.out;  // only the report on standard output
    EXPECT_EQ(field(report[0], "source"), "p/with space.jpg");
    // The newline in the name appears as the JSON escape \n, which field returns undecoded.
    EXPECT_EQ(field(report[1], "source"), "p/line\\nbreak.jpg");
    EXPECT_EQ(field(report[2], "source"), "p/照片.png");
    EXPECT_EQ(field(report[3], "source"), "p/latin\\udce9.jpg");  // not UTF-8: escaped
    EXPECT_EQ(field(report[4], "summary"), "true");
    EXPECT_NE(nul.err.find("4 written, 0 failed"), std::string::npos) << nul.err;

    // A list of lines from a file: a missing file is one failure.
    const CliOutcome lines = run({"--slot", "1=w/logo.png", "--files-from", "lines.list", "--output-dir", "b"});
    EXPECT_EQ(lines.exitCode, 1);
    EXPECT_EQ(namesIn(root / "b" / "水印1").size(), 3u);
    EXPECT_NE(lines.err.find("error: p/gone.jpg: 水印1: cannot find this picture"), std::string::npos) << lines.err;

    const CliOutcome unreadable = run({"--slot", "1=w/logo.png", "--files-from", "none.list"});
    // An unreadable list is refused with the usage status 2, not the failure status 1.
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_NE(unreadable.err.find("cannot read the list none.list: No such file or directory"), std::string::npos);
}

TEST_F(CliLargeRunTest, ReportNamesEveryStatusAndReason)
{
    writePicture(root / "p" / "a.jpg", kRed);
    writePicture(root / "p" / "tiny.jpg", kRed, 4, 4);
    writeText(root / "p" / "bad.jpg", "not a picture");
    const std::vector<std::string> args = {"--slot", "1=w/logo.png", "--format", "jpg", "--skip-existing",
                                           "--report", "run.jsonl", "--jobs", "2", "p"};
    // The first run writes a.jpg and tiny.jpg and fails bad.jpg. b.jpg then arrives, so the second
    // run writes only b.jpg, leaves two up to date and fails bad.jpg again.
    ASSERT_EQ(run(args).exitCode, 1);
    writePicture(root / "p" / "b.jpg", kBlue);
    const CliOutcome second = run(args);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.out.find("1 written, 2 up to date, 1 failed"), std::string::npos) << second.out;

    std::map<std::string, std::string> status;
    std::map<std::string, std::string> lineOf;
    const Bytes bytes = readFile(root / "run.jsonl");
    const std::vector<std::string> report = linesOf(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(report.size(), 5u);
    // k + 1 < size leaves out the last line, the summary.
    for (std::size_t k = 0; k + 1 < report.size(); ++k) {
        EXPECT_EQ(field(report[k], "slot"), "1");
        const std::string name = fs::path(field(report[k], "source")).filename().native();
        status[name] = field(report[k], "status");
        lineOf[name] = report[k];
    }
    EXPECT_EQ(status, (std::map<std::string, std::string>{
                          {"a.jpg", "skipped"}, {"b.jpg", "written"}, {"bad.jpg", "failed"}, {"tiny.jpg", "skipped"}}));
    EXPECT_EQ(field(lineOf["bad.jpg"], "reason"), "source-unreadable");
    EXPECT_EQ(field(lineOf["bad.jpg"], "output"), "p/水印1/bad.jpg");
    // An up-to-date photo has the JSON null as its reason, which field returns as the text null.
    EXPECT_EQ(field(lineOf["a.jpg"], "reason"), "null");
    EXPECT_TRUE(report.back().starts_with("{\"summary\":true,\"photos\":4,\"slots\":1,")) << report.back();
    EXPECT_EQ(field(report.back(), "written"), "1");
    EXPECT_EQ(field(report.back(), "skipped"), "2");
    EXPECT_EQ(field(report.back(), "failed"), "1");

    // The first run's report told of the size warning, in stable words.
    writePicture(root / "p" / "tiny.jpg", kRed, 4, 4);
    // The 4 × 4 photo is smaller than the logo in both directions, so both warning codes appear,
    // in this order.
    const CliOutcome third = run({"--slot", "1=w/logo.png", "--report", "-", "p/tiny.jpg"});
    EXPECT_NE(third.out.find(R"("warnings":["watermark-taller-than-photo","watermark-wider-than-photo"])"),
              std::string::npos) << third.out;
}

TEST_F(CliLargeRunTest, AReportThatCannotBeWrittenFailsTheRun)
{
    writePicture(root / "p" / "a.jpg", kRed);
    // /dev/full can be opened but fails every write with ENOSPC, giving status 1. A report whose
    // folder is missing cannot be opened at all and is refused with status 2.
    const CliOutcome full = run({"--slot", "1=w/logo.png", "--report", "/dev/full", "p"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("cannot write the report /dev/full: No space left on device"), std::string::npos)
        << full.err;
    const CliOutcome nowhere = run({"--slot", "1=w/logo.png", "--report", "gone/run.jsonl", "p"});
    EXPECT_EQ(nowhere.exitCode, 2);
    EXPECT_NE(nowhere.err.find("cannot write the report gone/run.jsonl: No such file or directory"),
              std::string::npos) << nowhere.err;
}

TEST_F(CliLargeRunTest, ShardsRunAtOnceWriteWhatOneRunWrites)
{
    // Colliding names across folders, with letter case and numbering.
    int k = 0;
    for (const char* name : {"IMG_1.jpg", "x/IMG_1.jpg", "x/y/img_1.JPG", "z/IMG_1 (2).jpg", "a.png", "x/a.png",
                             "b.jpg", "x/b.jpg", "c.jpg", "d.jpg", "e.jpg", "x/f.jpg"})
        writePicture(root / "p" / name, Rgb{static_cast<std::uint8_t>(40 + 15 * k++), 90, 120});
    // Two slots, recursion and one job. The shards add only their share, their own report and a
    // shared output folder.
    const std::vector<std::string> common = {"--slot", "1=w/logo.png", "--slot", "3=w/logo.png", "-r", "--jobs", "1"};

    std::vector<std::string> whole = common;
    for (const char* arg : {"--output-dir", "one", "p"}) whole.push_back(arg);
    ASSERT_EQ(run(whole).exitCode, 0);

    std::vector<std::unique_ptr<CliProcess>> shards;
    for (int index = 1; index <= 4; ++index) {
        std::vector<std::string> args = common;
        for (const std::string& arg : {std::string("--output-dir"), std::string("four"), std::string("--shard"),
                                      std::to_string(index) + "/4", std::string("--report"),
                                      "shard" + std::to_string(index) + ".jsonl", std::string("p")})
            args.push_back(arg);
        // All four processes are started before any is waited for, so they write into four at the
        // same time.
        shards.push_back(std::make_unique<CliProcess>(args, root.path(), tmp));
    }
    std::multiset<std::string> sources;
    for (int index = 1; index <= 4; ++index) {
        EXPECT_EQ(shards[index - 1]->wait().exitCode, 0);
        const Bytes bytes = readFile(root / ("shard" + std::to_string(index) + ".jsonl"));
        for (const std::string& line : linesOf(std::string(bytes.begin(), bytes.end())))
            if (field(line, "slot") == "1") sources.insert(field(line, "source"));
    }
    EXPECT_EQ(filesBelow(root / "four"), filesBelow(root / "one"));
    EXPECT_EQ(sources.size(), 12u);  // every photo in exactly one share
    EXPECT_EQ(std::set<std::string>(sources.begin(), sources.end()).size(), 12u);

    // One share again alone rewrites only its own outputs.
    const auto before = modificationTimes(root / "four");
    std::vector<std::string> again = common;
    for (const char* arg : {"--output-dir", "four", "--shard", "2/4", "--report", "again.jsonl", "p"}) again.push_back(arg);
    ASSERT_EQ(run(again).exitCode, 0);
    std::set<std::string> rewritten;
    for (const auto& [name, time] : modificationTimes(root / "four"))
        if (!sameTime(time, before.at(name))) rewritten.insert(name);
    std::set<std::string> share;
    const Bytes bytes = readFile(root / "again.jsonl");
    for (const std::string& line : linesOf(std::string(bytes.begin(), bytes.end())))
        if (!field(line, "output").empty()) share.insert(fs::relative(field(line, "output"), "four").native());
    EXPECT_EQ(rewritten, share);
}

}  // namespace
}  // namespace zendavo::testing
