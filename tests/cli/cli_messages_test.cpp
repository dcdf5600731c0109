// SPDX-License-Identifier: GPL-3.0-or-later
// zendavo-cli's lines in Chinese and English.
#include <gtest/gtest.h>

#include <cerrno>

#include "cli/cli_messages.h"
#include "util/messages.h"

namespace zendavo::testing {
namespace {

// Switches this process to Chinese for one test and back to English after it.
class ChineseCatalogue : public ::testing::Test {
protected:
    // startMessages takes the language and the locale folder. TearDown restores English so later
    // tests in the same process are not left in Chinese.
    void SetUp() override { startMessages(MessageLanguage::Chinese, ZENDAVO_LOCALE_DIR); }
    void TearDown() override { startMessages(MessageLanguage::English, ZENDAVO_LOCALE_DIR); }
};

TEST_F(ChineseCatalogue, ReasonsAndWarningsReadAsTheWindowsDo)
{
    EXPECT_EQ(sizeWarningText(), "水印图片大于原图，可能造成加水印失败");
    EXPECT_EQ(decodeWarningText(DecodeWarning::IncompleteData), "图片数据不完整，缺失部分以灰色填充");
    // A failure is given as source path, slot number, kind and errno. The errno is 0 here, as this
    // kind names no system reason.
    EXPECT_EQ(cliFailureLine({"a/b.png", 2, FailureKind::SourceUnreadable, 0}), "错误：a/b.png：水印2：无法读取此图片");
    EXPECT_EQ(skippedLine(1), "zendavo-cli：跳过了 1 个文件（文件名不以 jpg 或 png 结尾）");
}

TEST(EnglishMessages, LinesAndPlurals)
{
    // Sets English itself rather than relying on another test's TearDown.
    startMessages(MessageLanguage::English, ZENDAVO_LOCALE_DIR);
    EXPECT_EQ(cliFailureLine({"a/b.png", 2, FailureKind::OutputNotWritten, ENOSPC}),
              "error: a/b.png: 水印2: cannot write the output file: No space left on device");
    EXPECT_EQ(cliFailureLine({"a/b.png", 10, FailureKind::SourceMissing, 0}), "error: a/b.png: 水印10: cannot find this picture");
    EXPECT_EQ(skippedLine(1), "zendavo-cli: 1 file skipped (not named *.jpg or *.png)");
    EXPECT_EQ(skippedLine(12), "zendavo-cli: 12 files skipped (not named *.jpg or *.png)");
    // The 0.25 seconds are printed with one decimal, as 0.2.
    EXPECT_EQ(summaryLine(1, 2, 1, 1, 0.25), "zendavo-cli: 1 image x 2 slots: 1 written, 1 failed in 0.2 s");
}

}  // namespace
}  // namespace zendavo::testing
