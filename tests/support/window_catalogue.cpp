// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the window's Qt tests: the catalogue starts in the window's language as soon as
// the application exists, as app/main.cpp does (QApplication resets the locale as it starts).
#include <QCoreApplication>

#include "util/messages.h"

namespace {

void startWindowCatalogue()
{
    zendavo::startMessages(zendavo::languageFor(zendavo::Face::Window), ZENDAVO_LOCALE_DIR);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startWindowCatalogue)
