// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the run's tests, whose texts are the window's: the catalogue starts in the window's
// language before main(), whatever the locale the tests run under.
#include "util/messages.h"

namespace {

struct WindowCatalogue {
    WindowCatalogue()
    {
        zendavo::startMessages(zendavo::languageFor(zendavo::Face::Window), ZENDAVO_LOCALE_DIR);
    }
};

const WindowCatalogue started;

}  // namespace
