// SPDX-License-Identifier: GPL-3.0-or-later
// The window speaks the locale's language, captions and run texts alike: registered under
// LANG=zh_CN.UTF-8 (a locale the machine need not have) and under LC_ALL=C, with the language
// started as app/main.cpp starts it from the catalogues beside the window's own executable.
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
#include "test_language.h"
#include "imaging/watermark_settings.h"
#include "ui/source_list.h"
#include "ui/text_label.h"
#include "ui/watermark_slot.h"
#include "ui/watermark_slots.h"
#include "ui/window_language.h"
#include "util/messages.h"

namespace fs = std::filesystem;
using namespace zendavo;
using zendavo::testing::expectedText;
using zendavo::testing::runsInChinese;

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
    // The window and zendavo-cli decide alike, and the Chinese run has no Chinese locale to
    // lean on: the texts below come from our own catalogues.
    void localeDecidesTheLanguage()
    {
        const MessageLanguage expected = runsInChinese() ? MessageLanguage::Chinese : MessageLanguage::English;
        QVERIFY(languageFor(Face::Window) == expected);
        QVERIFY(languageFor(Face::CommandLine) == expected);
        if (runsInChinese()) QCOMPARE(std::string(std::getenv("LANG")), std::string("zh_CN.UTF-8"));
    }

    // Where the window looks for the catalogue from the build tree and once installed.
    void catalogueLiesBesideTheWindow()
    {
        const fs::path folder = localeFolderBeside(ZENDAVO_WINDOW_EXE);
        QCOMPARE(fs::weakly_canonical(folder), fs::weakly_canonical(ZENDAVO_LOCALE_DIR));
        QVERIFY(fs::is_regular_file(folder / "zh_CN" / "LC_MESSAGES" / "zendavo.mo"));
        QCOMPARE(localeFolderBeside("/usr/bin/zendavo"), fs::path("/usr/share/locale"));
        const QString program = QString::fromUtf8(fs::path(ZENDAVO_WINDOW_EXE).parent_path().c_str());
        QVERIFY(fs::is_regular_file(translationsFolderBeside(program).toStdString() + "/zendavo_zh_CN.qm"));
    }

    void runTextsFollowTheLocale_data()
    {
        QTest::addColumn<std::function<std::string()>>("text");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, std::function<std::string()> text, const char* chinese,
                            const char* english) { QTest::newRow(name) << text << expectedText(chinese, english); };
        row("no slot", noSlotTickedText, "请先选择水印图", "Tick a watermark slot first");
        row("no image", noImageListedText, "请先拖入要加水印的图片", "Drag in the pictures to watermark first");
        row("no picture", slotWithoutPictureText, "请选择有效的水印图", "Choose a valid watermark picture");
        row("preparing", preparingText, "源文件预处理...", "Preparing the source files...");
        row("slot 1", [] { return slotStatusText(1); }, "水印1制作中...", "Making watermark 1...");
        row("slot 10", [] { return slotStatusText(10); }, "水印10制作中...", "Making watermark 10...");
        row("finished", finishedText, "已全部制作完成", "All finished");
        row("failed", [] { return failureStatusText(1000); }, "已完成，有1000个文件失败", "Finished, 1000 files failed");
        row("size", sizeWarningText, "水印图片大于原图，可能造成加水印失败",
            "the watermark picture is larger than the photo, so it may not be drawn whole");
        row("line", [] { return failureLine({2, "b.png", "/p/b.png", reasonText(FailureKind::SourceUnreadable),
                                             FailureKind::SourceUnreadable}); },
            "水印2/b.png：无法读取此图片", "水印2/b.png: cannot read this picture");
        row("warning", [] { return warningLine(1, "x.jpg", DecodeWarning::IncompleteData); },
            "水印1/x.jpg：图片数据不完整，缺失部分以灰色填充",
            "水印1/x.jpg: the picture data is incomplete; the missing part is filled with grey");
        row("tail", [] { return moreLinesText(57); }, "……共57个", "...57 in all");
    }
    void runTextsFollowTheLocale()
    {
        QFETCH(std::function<std::string()>, text);
        QFETCH(QString, expected);
        QCOMPARE(u8(text()), expected);
    }

    // A run over one photo and one that is gone: the captions, the pass's status, the failure's
    // line and the status at the end are all in the one language on the window itself.
    void windowRunSpeaksOneLanguage()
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
        QCOMPARE(window.findChild<QPushButton*>(QString::fromUtf8("按钮1"))->text(), expectedText("开始", "Start"));
        QCOMPARE(window.findChild<QPushButton*>(QString::fromUtf8("按钮2"))->text(),
                 expectedText("清空列表", "Clear list"));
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

        QVERIFY(stages.contains(expectedText("水印1制作中...", "Making watermark 1...")));
        QCOMPARE(status->text(), expectedText("已完成，有1个文件失败", "Finished, 1 file failed"));
        QCOMPARE(services.messages,
                 std::vector<QString>{expectedText("水印1/gone.jpg：找不到此图片", "水印1/gone.jpg: cannot find this picture")});
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As app/main.cpp, with the window's own executable in place of this test's.
    const fs::path window = ZENDAVO_WINDOW_EXE;
    startWindowLanguage(languageFor(Face::Window), translationsFolderBeside(QString::fromUtf8(window.parent_path().c_str())),
                        localeFolderBeside(window));
    WindowTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_texts_test.moc"
