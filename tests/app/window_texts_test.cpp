// SPDX-License-Identifier: GPL-3.0-or-later
// The window speaks Chinese under any locale: run under LC_ALL=C and LANG=en_US.UTF-8, the
// catalogue is started as app/main.cpp starts it, and the run's texts, read directly and on
// the real window, are the Chinese ones.
#include <QApplication>
#include <QCheckBox>
#include <QMimeData>
#include <QPushButton>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/main_window.h"
#include "batch/run_texts.h"
#include "fake_desktop_services.h"
#include "file_drop.h"
#include "imaging/watermark_settings.h"
#include "ui/source_list.h"
#include "ui/text_label.h"
#include "ui/watermark_slot.h"
#include "ui/watermark_slots.h"
#include "util/messages.h"

namespace fs = std::filesystem;
using namespace zendavo;

namespace {

QString u8(const std::string& text)
{
    return QString::fromStdString(text);
}

// A drop of files on the list, as the desktop delivers it.
void drop(MainWindow& window, const QStringList& paths)
{
    QWidget* target = window.sourceList().viewport();
    const std::unique_ptr<QMimeData> mime = testing::filesMime(paths);
    const QPoint at(30, 60);
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

}  // namespace

class WindowTextsTest : public QObject {
    Q_OBJECT
private slots:
    // Otherwise the test would prove nothing: this locale asks for English.
    void localeAsksForEnglish()
    {
        QCOMPARE(std::string(std::getenv("LC_ALL")), std::string("C"));
        QVERIFY(languageFromEnvironment() == MessageLanguage::English);
        QVERIFY(languageFor(Face::CommandLine) == MessageLanguage::English);
        QVERIFY(languageFor(Face::Window) == MessageLanguage::Chinese);
    }

    // Where the window looks for the catalogue from the build tree and once installed.
    void catalogueLiesBesideTheWindow()
    {
        const fs::path folder = localeFolderBeside(ZENDAVO_WINDOW_EXE);
        QCOMPARE(fs::weakly_canonical(folder), fs::weakly_canonical(ZENDAVO_LOCALE_DIR));
        QVERIFY(fs::is_regular_file(folder / "zh_CN" / "LC_MESSAGES" / "zendavo.mo"));
        QCOMPARE(localeFolderBeside("/usr/bin/zendavo"), fs::path("/usr/share/locale"));
    }

    void runTextsAreChinese_data()
    {
        QTest::addColumn<std::function<std::string()>>("text");
        QTest::addColumn<QString>("chinese");
        const auto row = [](const char* name, std::function<std::string()> text, const char* chinese) {
            QTest::newRow(name) << text << QString::fromUtf8(chinese);
        };
        row("no slot", noSlotTickedText, "请先选择水印图");
        row("no image", noImageListedText, "请先拖入要加水印的图片");
        row("no picture", slotWithoutPictureText, "请选择有效的水印图");
        row("preparing", preparingText, "源文件预处理...");
        row("slot 1", [] { return slotStatusText(1); }, "水印1制作中...");
        row("slot 10", [] { return slotStatusText(10); }, "水印10制作中...");
        row("finished", finishedText, "已全部制作完成");
        row("failed", [] { return failureStatusText(1000); }, "已完成，有1000个文件失败");
        row("size", sizeWarningText, "水印图片大于原图，可能造成加水印失败");
        row("line", [] { return failureLine({2, "b.png", "/p/b.png", reasonText(FailureKind::SourceUnreadable),
                                             FailureKind::SourceUnreadable}); },
            "水印2/b.png：无法读取此图片");
        row("warning", [] { return warningLine(1, "x.jpg", DecodeWarning::IncompleteData); },
            "水印1/x.jpg：图片数据不完整，缺失部分以灰色填充");
        row("tail", [] { return moreLinesText(57); }, "……共57个");
    }
    void runTextsAreChinese()
    {
        QFETCH(std::function<std::string()>, text);
        QFETCH(QString, chinese);
        QCOMPARE(u8(text()), chinese);
    }

    // A run over one photo and one that is gone: the pass's status, the failure's line and
    // the status at the end are shown in Chinese on the window itself.
    void windowRunShowsChinese()
    {
        QTemporaryDir root;
        const QString photo = root.filePath("a.jpg");
        const QString mark = root.filePath("mark.png");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(qRgb(200, 200, 200));
        QVERIFY(image.save(photo, "JPEG"));
        QVERIFY(image.copy(0, 0, 8, 6).save(mark, "PNG"));

        WatermarkSettings settings;
        testing::FakeDesktopServices services;
        services.folder = fs::path(root.path().toStdString());
        MainWindow window(settings, services, UpdateServerConfig{});
        drop(window, {photo, root.filePath("gone.jpg")});
        WatermarkSlot& slot = window.watermarkSlots().slotAt(1);
        QTest::mouseClick(slot.checkBox(), Qt::LeftButton);
        services.fileAnswers.push_back(mark);
        QTest::mouseClick(slot.selectButton(), Qt::LeftButton);

        auto* status = window.findChild<TextLabel*>(QString::fromUtf8("标签12"));
        QVERIFY(status);
        QStringList stages;
        services.onPump = [&](int) { stages << status->text(); };
        QSignalSpy ended(&window, &MainWindow::runFinished);
        QTest::mouseClick(window.findChild<QWidget*>(QString::fromUtf8("按钮1")), Qt::LeftButton);
        QVERIFY(!ended.isEmpty() || ended.wait(60000));

        QVERIFY(stages.contains(QString::fromUtf8("水印1制作中...")));
        QCOMPARE(status->text(), QString::fromUtf8("已完成，有1个文件失败"));
        QCOMPARE(services.messages, std::vector<QString>{QString::fromUtf8("水印1/gone.jpg：找不到此图片")});
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As app/main.cpp, with the window's own executable in place of this test's.
    startMessages(languageFor(Face::Window), localeFolderBeside(ZENDAVO_WINDOW_EXE));
    WindowTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_texts_test.moc"
