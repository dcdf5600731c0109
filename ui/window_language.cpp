// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

#include <memory>

namespace zendavo {

namespace {

// The one translator of the window, kept for the life of the program.
std::unique_ptr<QTranslator>& installedTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

QString translationsFolderBeside(const QString& programFolder)
{
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/zendavo/translations"));
}

bool startWindowLanguage(MessageLanguage language, const QString& translationsFolder,
                         const std::filesystem::path& localeFolder)
{
    std::unique_ptr<QTranslator>& installed = installedTranslator();
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (language == MessageLanguage::Chinese) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QStringLiteral("zendavo_zh_CN"), translationsFolder)) {
            startMessages(MessageLanguage::English, localeFolder);
            return false;
        }
        QCoreApplication::installTranslator(translator.get());
        installed = std::move(translator);
    }
    startMessages(language, localeFolder);
    return true;
}

}  // namespace zendavo
