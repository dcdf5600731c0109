// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the window's Qt tests: the window's language starts as soon as the application
// exists, as app/main.cpp starts it, from the catalogues of the build tree.
#include <QCoreApplication>

#include "ui/window_language.h"

namespace {

void startLanguage()
{
    zendavo::startWindowLanguage(zendavo::languageFor(zendavo::Face::Window),
                                 QStringLiteral(ZENDAVO_TRANSLATIONS_DIR), ZENDAVO_LOCALE_DIR);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startLanguage)
