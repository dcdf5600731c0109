// SPDX-License-Identifier: GPL-3.0-or-later
// One catalogue for every text the core and zendavo-cli show: English in the code, the other
// languages from gettext's catalogue zendavo.mo. Below every layer, so the run itself can speak.
#pragma once

#include <filesystem>
#include <string>

namespace zendavo {

enum class MessageLanguage { English, Chinese };

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides: zh or zh_* is
// Chinese, anything else (C, a locale that does not exist, a broken name) English.
MessageLanguage languageOf(const char* lcAll, const char* lcMessages, const char* lang);
MessageLanguage languageFromEnvironment();

// The program's faces. Each asks languageFor() which language to start the catalogue in.
enum class Face { Window, CommandLine };

// Both faces follow the locale, so the window's captions (Qt Linguist) and the run's texts
// (gettext) always speak one language.
MessageLanguage languageFor(Face face);

// Makes tr() answer in `language` from the catalogues under `localeFolder`
// (<folder>/zh_CN/LC_MESSAGES/zendavo.mo), whether or not that locale is installed on the
// machine. Call once, before any other thread starts, and in a Qt program after QApplication
// (which resets the locale). Never fails: without a catalogue the messages stay English.
void startMessages(MessageLanguage language, const std::filesystem::path& localeFolder);

// <folder of program>/../share/locale: where the installed package, and the build tree,
// keep the catalogue (/usr/bin/x -> /usr/share/locale, <build>/cli/x -> <build>/share/locale).
std::filesystem::path localeFolderBeside(const std::filesystem::path& program);
// The same for the running executable; empty when it cannot be found.
std::filesystem::path localeFolderBesideProgram();

// The translation of an English message of this program.
// Marked as format arguments so printf patterns passed through them stay checked.
const char* tr(const char* english) __attribute__((format_arg(1)));
const char* trPlural(const char* englishOne, const char* englishMany, unsigned long count)
    __attribute__((format_arg(1), format_arg(2)));

// printf into a std::string; with a pattern from tr() the compiler checks the English one.
std::string formatText(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zendavo
