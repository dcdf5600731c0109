// SPDX-License-Identifier: GPL-3.0-or-later
// The window's language: Qt's translator for its captions and gettext for the run's texts,
// always started together so the window never speaks two languages at once.
#pragma once

#include <QString>

#include <filesystem>

#include "util/messages.h"

namespace zendavo {

// <program folder>/../share/zendavo/translations: beside the program in the build tree
// (<build>/app -> <build>/share/...) and once installed (/usr/bin -> /usr/share/...).
QString translationsFolderBeside(const QString& programFolder);

// Installs the window's translator for `language` (English needs none: it is in the code) and
// starts the run's catalogue from `localeFolder` in the same language. Call after QApplication
// exists; a later call replaces the earlier language. False when the Chinese translation is
// missing from `translationsFolder`: the captions then stay English, and so do the run's texts.
bool startWindowLanguage(MessageLanguage language, const QString& translationsFolder,
                         const std::filesystem::path& localeFolder);

}  // namespace zendavo
