// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTranslator>

#include <memory>

namespace zendavo {

namespace {

// The one translator of the window; the application owns it and deletes it as it ends.
QPointer<QTranslator>& installedTranslator()
{
    // Switches the window's language by replacing one application-wide translator, then starts the
    // run's message catalogue in the same language. The QPointer keeps the installed translator
    // between calls and turns null if the application deletes it. Each call removes and deletes
    // the previous translator before loading another.
    static QPointer<QTranslator> translator;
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
    QPointer<QTranslator>& installed = installedTranslator();
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed.data();
    }
    if (language == MessageLanguage::Chinese) {
        auto translator = std::make_unique<QTranslator>();
        // The old translator is already gone here, so after a failed load the captions fall back
        // to English and the messages start in English to match.
        if (!translator->load(QStringLiteral("zendavo_zh_CN"), translationsFolder)) {
            startMessages(MessageLanguage::English, localeFolder);
            return false;
        }
        // With the application as parent it owns the translator; release() then leaves the
        // unique_ptr empty so it is not deleted twice.
        translator->setParent(QCoreApplication::instance());
        QCoreApplication::installTranslator(translator.get());
        installed = translator.release();
    }
    startMessages(language, localeFolder);
    return true;
}

}  // namespace zendavo
