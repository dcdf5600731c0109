// SPDX-License-Identifier: GPL-3.0-or-later
// zendavo-screenshots FOLDER: renders the windows offscreen into FOLDER as main-window.png (rows
// and two ticked slots), main-window-empty.png, settings-window.png and thanks-window.png, in the
// locale's language as the program would show them (LANG=zh_CN.UTF-8 or LANG=en_US.UTF-8).
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPixmap>

#include <cstdio>

#include "app/main_window.h"
#include "platform/desktop_services.h"
#include "ui/settings_window.h"
#include "ui/source_list.h"
#include "ui/thanks_window.h"
#include "ui/watermark_slot.h"
#include "ui/watermark_slots.h"
#include "ui/window_language.h"
#include "util/messages.h"

namespace {

// Nothing is opened or asked while rendering.
class QuietServices : public zendavo::DesktopServices {
public:
    // Each message, warning and folder request is dropped, so rendering never stops to wait for an
    // answer.
    void showMessage(const QString&) override {}
    void showSizeWarning(const QString&) override {}
    void openFolder(const std::string&) override {}
    bool openLink(const std::string&) override { return false; }
    // A fixed program folder, so the windows do not depend on where the tool is installed.
    std::filesystem::path programFolder() const override { return "/opt/zendavo"; }
};

bool save(QWidget& window, const QString& path)
{
    window.show();
    // Events are processed once so the shown window is laid out and painted before it is grabbed.
    QApplication::processEvents();
    const bool ok = window.grab().save(path, "PNG");
    if (!ok) std::fprintf(stderr, "zendavo-screenshots: cannot write %s\n", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // A platform that has already been chosen is kept; otherwise the windows render without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The check comes after QApplication, which removes the Qt options it recognises from argc and
    // argv, so those options can be passed alongside FOLDER.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zendavo-screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const int font = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
    // When the font file is missing, addApplicationFont gives -1 and the default font stays.
    if (font >= 0) QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(font).value(0), 9));

    if (!zendavo::startWindowLanguage(zendavo::languageFor(zendavo::Face::Window),
                                      zendavo::translationsFolderBeside(QCoreApplication::applicationDirPath()),
                                      zendavo::localeFolderBesideProgram())) {
        // Without the translation the pictures would show the wrong language, so nothing is
        // rendered.
        std::fprintf(stderr, "zendavo-screenshots: the window's translation is missing\n");
        return 1;
    }
    QuietServices services;
    zendavo::WatermarkSettings settings;
    bool ok = true;
    {
        // Each window lives in its own block, so it is destroyed before the next one is built.
        zendavo::MainWindow empty(settings, services, zendavo::UpdateServerConfig{});
        // save is called before `&& ok`, so every picture is attempted even after an earlier one
        // failed.
        ok = save(empty, folder + "/main-window-empty.png") && ok;
    }
    {
        zendavo::MainWindow window(settings, services, zendavo::UpdateServerConfig{});
        window.acceptDroppedFiles({"/home/you/Pictures/trip/beach.jpg", "/home/you/Pictures/trip/harbour.JPG",
                                   "/home/you/Pictures/trip/hills.png", "/home/you/Pictures/trip/market.jpg",
                                   "/home/you/Pictures/trip/sunset.png"});
        zendavo::WatermarkSlots& rows = window.watermarkSlots();
        // Ticked by a click, as a user would tick it, so the slot reacts just as it would in use.
        rows.slotAt(1).checkBox()->click();
        rows.slotAt(1).setCaption(QStringLiteral("/home/you/Pictures/marks/logo.png"));
        rows.slotAt(3).checkBox()->click();
        rows.slotAt(3).setCaption(QStringLiteral("/home/you/Pictures/marks/signature.bmp"));
        ok = save(window, folder + "/main-window.png") && ok;
    }
    {
        zendavo::SettingsWindow window(settings);
        // preview is called before the grab so the settings window shows its sample rather than an
        // empty area.
        window.preview();
        ok = save(window, folder + "/settings-window.png") && ok;
    }
    {
        zendavo::ThanksWindow window;
        ok = save(window, folder + "/thanks-window.png") && ok;
    }
    return ok ? 0 : 1;
}
