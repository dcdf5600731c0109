// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the run's tests, whose texts are the Chinese window's: the catalogue starts in
// Chinese before main(), whatever the locale the tests run under.
#include "util/messages.h"

namespace {

struct WindowCatalogue {
    WindowCatalogue()
    {
        zendavo::startMessages(zendavo::MessageLanguage::Chinese, ZENDAVO_LOCALE_DIR);
    }
};

const WindowCatalogue started;

}  // namespace
