// SPDX-License-Identifier: GPL-3.0-or-later
// The language choice for each face, where the catalogue is looked for, and tr() answering from it.
#include "util/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zendavo {
namespace {

TEST(MessageLanguage, FirstSetVariableDecides)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        MessageLanguage expected;
    };
    const auto zh = MessageLanguage::Chinese;
    const auto en = MessageLanguage::English;
    for (const Case& c : {Case{nullptr, nullptr, nullptr, en}, Case{nullptr, nullptr, "zh_CN.UTF-8", zh},
                          Case{nullptr, nullptr, "zh", zh}, Case{nullptr, nullptr, "zh_TW.Big5", zh},
                          Case{nullptr, nullptr, "zh.GBK", zh}, Case{nullptr, nullptr, "zhx_CN", en},
                          Case{nullptr, nullptr, "en_US.UTF-8", en}, Case{"", "", "zh_SG", zh},
                          Case{"C", "zh_CN", "zh_CN", en}, Case{"", "zh_HK", "en_GB", zh},
                          Case{"zh_CN.GB18030", "en_US", "en_US", zh}, Case{nullptr, "C.UTF-8", "zh_CN", en},
                          Case{nullptr, nullptr, "@#!garbage", en}, Case{nullptr, nullptr, "ZH_cn", en}}) {
        EXPECT_EQ(languageOf(c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

// The window and the command line follow the locale alike.
TEST(MessageLanguage, EachFaceAsksTheOneFunction)
{
    const char* saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    struct Case {
        const char* locale;
        MessageLanguage expected;
    };
    for (const Case& c : {Case{"C", MessageLanguage::English}, Case{"en_US.UTF-8", MessageLanguage::English},
                          Case{"zh_CN.UTF-8", MessageLanguage::Chinese}}) {
        ::setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(languageFor(Face::CommandLine), c.expected) << c.locale;
        EXPECT_EQ(languageFor(Face::Window), c.expected) << c.locale;
    }
    if (saved) ::setenv("LC_ALL", before.c_str(), 1);
    else ::unsetenv("LC_ALL");
}

TEST(MessageCatalogue, LiesBesideTheProgramsFolder)
{
    EXPECT_EQ(localeFolderBeside("/usr/bin/zendavo-cli"), std::filesystem::path("/usr/share/locale"));
    EXPECT_EQ(localeFolderBeside("/b/cli/zendavo-cli"), std::filesystem::path("/b/share/locale"));
    EXPECT_EQ(localeFolderBesideProgram().filename(), "locale");
}

// Chinese from the catalogue; English again when asked, or when no catalogue is found.
TEST(MessageCatalogue, AnswersInTheLanguageStarted)
{
    startMessages(MessageLanguage::Chinese, ZENDAVO_LOCALE_DIR);
    EXPECT_STREQ(tr("failed"), "失败");
    EXPECT_EQ(formatText(trPlural("Finished, %zu file failed", "Finished, %zu files failed", 2), std::size_t{2}),
              "已完成，有2个文件失败");
    startMessages(MessageLanguage::English, ZENDAVO_LOCALE_DIR);
    EXPECT_STREQ(tr("failed"), "failed");
    EXPECT_EQ(formatText(trPlural("Finished, %zu file failed", "Finished, %zu files failed", 1), std::size_t{1}),
              "Finished, 1 file failed");
    startMessages(MessageLanguage::Chinese, "/nonexistent/locale");
    EXPECT_STREQ(tr("failed"), "failed");
    startMessages(MessageLanguage::English, ZENDAVO_LOCALE_DIR);
}

TEST(FormatText, PrintsIntoAString)
{
    EXPECT_EQ(formatText("%s/%s: %d", "水印2", "b.png", 7), "水印2/b.png: 7");
    EXPECT_EQ(formatText("%s", ""), "");
    const std::string longText(5000, 'x');
    EXPECT_EQ(formatText("<%s>", longText.c_str()), "<" + longText + ">");
}

}  // namespace
}  // namespace zendavo
