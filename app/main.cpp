// SPDX-License-Identifier: GPL-3.0-or-later
// zendavo: the desktop program. One settings record for the whole run, one main window.
#include <QApplication>
#include <QDir>

#include <cstdio>

#include "app/main_window.h"
#include "util/allocator_tuning.h"
#include "util/messages.h"
#include "imaging/watermark_settings.h"
#include "platform/desktop_services.h"
#include "platform/display_check.h"
#include "ui/builtin_pictures.h"
#include "ui/window_language.h"
#include "update/update_check.h"

// Checks that a display can be reached before any Qt object exists, printing a hint and exiting
// with code 3 when none can. It tunes the allocator before QApplication, then sets the program's
// name, desktop-file name and icon. After the language is started, it makes the program's folder
// the working directory. The services and the settings record are declared before the window,
// which holds references to both, so they outlive it. The window runs its start-up sequence while
// being built, then the event loop runs until the program quits.
int main(int argc, char** argv)
{
    if (!zendavo::displayReachable()) {
        std::fprintf(stderr, "zendavo: no display found; start it in a desktop session "
                             "(or over ssh -X), or use zendavo-cli\n");
        return 3;
    }
    zendavo::keepLargeBuffersInTheHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zendavo"));
    QApplication::setDesktopFileName(QStringLiteral("zendavo"));
    QApplication::setWindowIcon(zendavo::programIcon());
    // After QApplication, which resets the locale; before any window, whose captions it translates.
    zendavo::startWindowLanguage(zendavo::languageFor(zendavo::Face::Window),
                                 zendavo::translationsFolderBeside(QCoreApplication::applicationDirPath()),
                                 zendavo::localeFolderBesideProgram());

    zendavo::DesktopServices services;
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    zendavo::WatermarkSettings settings;
    zendavo::MainWindow window(settings, services, zendavo::buildTimeUpdateServer());
    window.show();
    return QApplication::exec();
}
