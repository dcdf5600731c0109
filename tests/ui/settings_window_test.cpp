// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window: margin boxes, the nine positions, restore and the preview.
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "imaging/compositor.h"
#include "ui/builtin_pictures.h"
#include "ui/settings_window.h"
#include "test_language.h"

namespace zendavo {

// Declared in zendavo so that argument-dependent lookup finds it from QCOMPARE; only the position
// and the two margins are compared.
bool operator==(const WatermarkSettings& a, const WatermarkSettings& b)
{
    return a.position == b.position && a.marginX == b.marginX && a.marginY == b.marginY;
}

// QTest prints this string when a QCOMPARE of settings fails, e.g. "{position 9, marginX 20,
// marginY 10}".
char* toString(const WatermarkSettings& s)
{
    return QTest::toString(
        QString("{position %1, marginX %2, marginY %3}").arg(s.position).arg(s.marginX).arg(s.marginY));
}

}  // namespace zendavo

using zendavo::SettingsWindow;
using zendavo::WatermarkSettings;
using zendavo::testing::expectedText;

namespace {

// Box 1 sits next to the left/right label and box 2 next to the top/bottom label; findChild gives
// null if no child has the name.
QLineEdit* edit(SettingsWindow& w, int n)
{
    return w.findChild<QLineEdit*>(QString::fromUtf8("编辑框") + QString::number(n));
}

// The rows of controlsAreBuiltAsDesigned lay the buttons out three per row, running from top left
// (1) to bottom right (9).
QRadioButton* radio(SettingsWindow& w, int n)
{
    return w.findChild<QRadioButton*>(QString::fromUtf8("单选框") + QString::number(n));
}

// name is UTF-8, e.g. "按钮1" for preview and save or "按钮2" for restore defaults.
QPushButton* button(SettingsWindow& w, const char* name)
{
    return w.findChild<QPushButton*>(QString::fromUtf8(name));
}

// The texts an edit box shows after each typed key.
QStringList typeInto(QLineEdit* box, const QString& keys)
{
    QStringList seen;
    // Sends one key at a time and records the text after each one, so a test can see which key
    // changed the text, not only the final result.
    for (const QChar ch : keys) {
        QTest::keyClicks(box, QString(ch));
        seen << box->text();
    }
    return seen;
}

void paste(QLineEdit* box, const QString& text)
{
    // Goes through the real clipboard and Ctrl+V, so the box's own paste handling runs instead of
    // setText; this overwrites whatever the clipboard held.
    QApplication::clipboard()->setText(text);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

}  // namespace

// Each slot builds its own SettingsWindow over a local WatermarkSettings, which the window writes
// to as boxes change and buttons are clicked; each slot ending in _data supplies the rows that
// QTest runs the slot of the same name with.
class SettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void controlsAreBuiltAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // Each row holds a control's object name, its exact geometry and its Chinese and English
        // text; expectedText picks the text for the language the tests run in, and an empty text
        // means the text is not checked.
        const struct { const char* name; QRect g; const char* chinese; const char* english; } rows[] = {
            {"图片框1", {0, 0, 650, 450}, "", ""},
            {"图片框2", {31, 470, 161, 50}, "", ""},
            {"标签1", {40, 520, 104, 24}, "左右边距（0-1000）", "Left/right (0-1000)"},
            {"编辑框1", {144, 520, 48, 24}, "20", "20"},
            {"标签2", {40, 559, 104, 24}, "上下边距（0-1000）", "Top/bottom (0-1000)"},
            {"编辑框2", {144, 559, 48, 24}, "10", "10"},
            {"单选框1", {247, 487, 64, 24}, "左上角", "Top left"},
            {"单选框2", {320, 487, 64, 24}, "上居中", "Top"},
            {"单选框3", {396, 487, 64, 24}, "右上角", "Top right"},
            {"单选框4", {247, 524, 64, 24}, "左居中", "Left"},
            {"单选框5", {320, 524, 64, 24}, "居  中", "Centre"},
            {"单选框6", {396, 524, 64, 24}, "右居中", "Right"},
            {"单选框7", {247, 558, 64, 24}, "左下角", "Btm left"},
            {"单选框8", {320, 557, 64, 24}, "下居中", "Bottom"},
            {"单选框9", {396, 558, 64, 24}, "右下角", "Btm right"},
            {"按钮2", {496, 484, 120, 32}, "恢复默认", "Restore defaults"},
            {"按钮1", {496, 525, 120, 56}, "预览并保存", "Preview and save"},
            {"标签3", {0, 598, 648, 24}, "本版本暂只支持水印扣白，更多功能期待后续更新...",
             "This version only keys out white; more is coming in later updates..."},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << QString::fromUtf8(r.name) << r.g << expectedText(r.chinese, r.english);
    }
    void controlsAreBuiltAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        WatermarkSettings settings;
        SettingsWindow window(settings);
        QWidget* control = window.findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), geometry);
        // Reading the "text" property works the same way for labels, boxes, radio buttons and push
        // buttons; the picture boxes have empty rows, so their text is skipped.
        const QVariant shown = control->property("text");
        if (!text.isEmpty()) QCOMPARE(shown.toString(), text);
        // Only the edit boxes are also required to centre their text.
        if (auto* box = qobject_cast<QLineEdit*>(control)) QCOMPARE(box->alignment(), Qt::AlignCenter);
    }

    void windowIsFixedAndTitled()
    {
        WatermarkSettings settings;
        SettingsWindow window(settings);
        QCOMPARE(window.windowTitle(), expectedText("水印设置", "Watermark settings"));
        // Equal minimum and maximum sizes stop the window from being resized.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(radio(window, 9)->isChecked());
        for (int n = 1; n <= 8; ++n) QVERIFY(!radio(window, n)->isChecked());
    }

    // Typing "1500" into an emptied box: "1", "15", "150" stay, the fourth key gives "1000".
    void typedMarginIsCappedAtTheFourthKey()
    {
        WatermarkSettings settings;
        SettingsWindow window(settings);
        QLineEdit* box = edit(window, 1);
        // Clearing the box already writes 0 into marginX, so the box updates the settings on every
        // change and not only on preview.
        box->clear();
        QCOMPARE(settings.marginX, 0);
        QCOMPARE(typeInto(box, "1500"), (QStringList{"1", "15", "150", "1000"}));
        QCOMPARE(settings.marginX, 1000);
    }

    void typedMarginY_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("margin");
        QTest::newRow("minus alone stays") << "-" << "-" << 0;
        QTest::newRow("negative becomes 0") << "-5" << "0" << 0;
        QTest::newRow("in range") << "999" << "999" << 999;
        QTest::newRow("exactly 1000") << "1000" << "1000" << 1000;
        QTest::newRow("zero") << "0" << "0" << 0;
        QTest::newRow("letters refused") << "1a2b" << "12" << 12;
        QTest::newRow("space and dot refused") << "3 .5" << "35" << 35;
    }
    void typedMarginY()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, margin);
        WatermarkSettings settings;
        // Starts from a nonzero value, so a row that expects 0 shows that the box really wrote 0
        // and did not simply leave the margin alone.
        settings.marginY = 77;
        SettingsWindow window(settings);
        QLineEdit* box = edit(window, 2);
        box->clear();
        QTest::keyClicks(box, keys);
        QCOMPARE(box->text(), text);
        QCOMPARE(settings.marginY, margin);
    }

    void editingKeysStillWork()
    {
        WatermarkSettings settings;
        SettingsWindow window(settings);
        QLineEdit* box = edit(window, 1);
        box->setFocus();
        // The box starts with its design text "20". Backspace at the end leaves "2", then Home and
        // Delete empty the box, and an empty box counts as margin 0.
        box->end(false);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QString("2"));
        QCOMPARE(settings.marginX, 2);
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->text(), QString());
        QCOMPARE(settings.marginX, 0);
    }

    // Held modifiers never let a letter through; the editing shortcuts still work.
    void modifiedKeys_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Alt") << int(Qt::AltModifier);
        QTest::newRow("Super") << int(Qt::MetaModifier);
        QTest::newRow("Shift") << int(Qt::ShiftModifier);
        QTest::newRow("Alt+Shift") << int(Qt::AltModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Alt") << int(Qt::ControlModifier | Qt::AltModifier);
    }
    void modifiedKeys()
    {
        QFETCH(int, modifiers);
        WatermarkSettings settings;
        SettingsWindow window(settings);
        QLineEdit* box = edit(window, 1);
        box->setFocus();
        box->setText("1");
        box->end(false);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        for (const auto& [key, text] : {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_B, "b"}, std::pair{Qt::Key_X, "x"},
                                        std::pair{Qt::Key_Period, "."}, std::pair{Qt::Key_Space, " "}}) {
            // Each key event goes straight to the box and carries the character the key would
            // type, so the box's own key filtering is tested whatever modifier is held.
            QKeyEvent press(QEvent::KeyPress, key, mods, QString::fromLatin1(text));
            QApplication::sendEvent(box, &press);
        }
        QCOMPARE(box->text(), QString("1"));
        QCOMPARE(settings.marginX, 1);  // the letters changed nothing
    }

    void editingShortcutsStillWork()
    {
        WatermarkSettings settings;
        SettingsWindow window(settings);
        QLineEdit* box = edit(window, 1);
        box->setFocus();
        box->setText("123");
        // Each shortcut is checked before the next one: select all, copy to the clipboard, cut to
        // empty, then undo back to "123".
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(box->selectedText(), QString("123"));
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("123"));
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(box->text(), QString());
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->text(), QString("123"));
        box->end(false);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);  // 123123, capped
        QCOMPARE(box->text(), QString("1000"));
        QCOMPARE(settings.marginX, 1000);
    }

    // Pasting may bring any text; the number is read the way the program reads numbers.
    void pastedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("margin");
        QTest::newRow("full-width digits") << QString::fromUtf8("２０") << QString::fromUtf8("２０") << 20;
        QTest::newRow("ideographic space first") << QString::fromUtf8("\u300035") << QString::fromUtf8("\u300035") << 35;
        QTest::newRow("not a number") << "abc" << "abc" << 0;
        QTest::newRow("fraction truncated") << "12.9px" << "12.9px" << 12;
        // Only "2e3", read as 2000, is above the cap, so its box text itself becomes "1000"; text
        // read as an in-range number, a negative number or no number stays as pasted, and only the
        // margin is clamped or set to 0.
        QTest::newRow("too large") << "2e3" << "1000" << 1000;
        QTest::newRow("negative fraction") << "-0.5" << "-0.5" << 0;
    }
    void pastedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, margin);
        WatermarkSettings settings;
        SettingsWindow window(settings);
        QLineEdit* box = edit(window, 1);
        box->clear();
        paste(box, text);
        QCOMPARE(box->text(), shown);
        QCOMPARE(settings.marginX, margin);
    }

    // A click takes both margins from the boxes and the clicked position.
    void radioClickTakesPositionAndBothMargins_data()
    {
        QTest::addColumn<int>("n");
        for (int n = 1; n <= 9; ++n) QTest::newRow(qPrintable(QString("position %1").arg(n))) << n;
    }
    void radioClickTakesPositionAndBothMargins()
    {
        QFETCH(int, n);
        WatermarkSettings settings;
        SettingsWindow window(settings);
        // The window is shown and exposed so that mouse clicks reach visible buttons.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit(window, 1)->setText("35");
        edit(window, 2)->setText("7");
        // Overwriting settings before the click shows that the click reads the boxes again (35 and
        // 7) instead of keeping 500 and 600.
        settings = WatermarkSettings{4, 500, 600};  // as if changed elsewhere since
        QTest::mouseClick(radio(window, n), Qt::LeftButton);
        QVERIFY(radio(window, n)->isChecked());
        // Exactly one position button stays checked after the click.
        for (int k = 1; k <= 9; ++k) QCOMPARE(radio(window, k)->isChecked(), k == n);
        QCOMPARE(settings, (WatermarkSettings{n, 35, 7}));
    }

    void restoreDefaultsResetsEverythingAndPreviews()
    {
        WatermarkSettings settings;
        SettingsWindow window(settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit(window, 1)->setText("300");
        edit(window, 2)->setText("0");
        QTest::mouseClick(radio(window, 5), Qt::LeftButton);
        QCOMPARE(settings, (WatermarkSettings{5, 300, 0}));

        QTest::mouseClick(button(window, "按钮2"), Qt::LeftButton);
        QCOMPARE(settings, (WatermarkSettings{9, 20, 10}));
        QCOMPARE(edit(window, 1)->text(), QString("20"));
        QCOMPARE(edit(window, 2)->text(), QString("10"));
        QVERIFY(radio(window, 9)->isChecked());
        QVERIFY(!radio(window, 5)->isChecked());
        // The expected preview is the compositor's output for default-constructed settings.
        const QImage expected = zendavo::imageOfBmp(
            zendavo::composite(zendavo::samplePhoto(), zendavo::sampleWatermark(), WatermarkSettings{}));
        QCOMPARE(window.shownPreview().convertToFormat(QImage::Format_RGB888), expected);
    }

    // The preview is the sample photo with the sample watermark multiplied in at the placement.
    void previewDrawsTheWatermarkAt_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("marginX");
        QTest::addColumn<QString>("marginY");
        QTest::addColumn<QPoint>("topLeft");
        // The numbers follow from the 650x450 photo and the 131x47 mark: defaults give x =
        // 650-131-20 = 499 and y = 450-47-10 = 393, and the centre gives (650-131)/2 = 259 and
        // (450-47)/2 = 201 after integer division.
        QTest::newRow("defaults") << 9 << "20" << "10" << QPoint(499, 393);
        QTest::newRow("centre") << 5 << "20" << "10" << QPoint(259, 201);
        QTest::newRow("top left without margins") << 1 << "0" << "0" << QPoint(0, 0);
        QTest::newRow("top right") << 3 << "5" << "6" << QPoint(650 - 131 - 5, 6);
    }
    void previewDrawsTheWatermarkAt()
    {
        QFETCH(int, n);
        QFETCH(QString, marginX);
        QFETCH(QString, marginY);
        QFETCH(QPoint, topLeft);
        WatermarkSettings settings;
        SettingsWindow window(settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit(window, 1)->setText(marginX);
        edit(window, 2)->setText(marginY);
        QTest::mouseClick(radio(window, n), Qt::LeftButton);
        QTest::mouseClick(button(window, "按钮1"), Qt::LeftButton);

        const QImage shown = window.shownPreview().convertToFormat(QImage::Format_RGB888);
        const QImage photo = zendavo::imageOfBmp(zendavo::samplePhoto());
        const QImage mark = zendavo::imageOfBmp(zendavo::sampleWatermark());
        QCOMPARE(shown.size(), QSize(650, 450));
        QCOMPARE(mark.size(), QSize(131, 47));
        int darkened = 0;
        for (int y = 0; y < 450; ++y) {
            for (int x = 0; x < 650; ++x) {
                const QRgb p = photo.pixel(x, y);
                QRgb want = p;
                const QPoint m(x - topLeft.x(), y - topLeft.y());
                if (m.x() >= 0 && m.y() >= 0 && m.x() < 131 && m.y() < 47) {
                    const QRgb w = mark.pixel(m);
                    if ((w & 0xFFFFFF) != 0xFFFFFF) {
                        // The watermark's pure white pixels leave the photo unchanged; the other
                        // pixels multiply each channel, e.g. photo 200 with mark 128 gives
                        // 200*128/255 = 100.
                        want = qRgb(qRed(p) * qRed(w) / 255, qGreen(p) * qGreen(w) / 255, qBlue(p) * qBlue(w) / 255);
                        if (want != p) ++darkened;
                    }
                }
                // Stops at the first differing pixel and names it, instead of reporting every
                // pixel.
                if (shown.pixel(x, y) != want)
                    QFAIL(qPrintable(QString("pixel (%1, %2) differs").arg(x).arg(y)));
            }
        }
        // At least 201 pixels must actually change, so the loop cannot pass when no watermark is
        // drawn.
        QVERIFY(darkened > 200);
        const QImage compositor = zendavo::imageOfBmp(
            zendavo::composite(zendavo::samplePhoto(), zendavo::sampleWatermark(), settings));
        // The settings now hold what the preview used, so this ties the window's drawing to the
        // compositor's output.
        QCOMPARE(shown, compositor);
    }

    // A margin typed without a click on a position is used with the position chosen last.
    void previewUsesANewMarginWithTheLastPosition()
    {
        WatermarkSettings settings{1, 0, 0};
        SettingsWindow window(settings);
        edit(window, 1)->setText("40");
        // Without a click, preview() still reads the box's 40 into marginX and keeps position 1
        // from the settings.
        window.preview();
        QCOMPARE(settings, (WatermarkSettings{1, 40, 0}));
        const QImage compositor = zendavo::imageOfBmp(
            zendavo::composite(zendavo::samplePhoto(), zendavo::sampleWatermark(), WatermarkSettings{1, 40, 0}));
        QCOMPARE(window.shownPreview().convertToFormat(QImage::Format_RGB888), compositor);
    }

    // Every opening shows the design state; the settings keep what the last window gave them.
    void reopeningShowsTheDesignStateAndKeepsTheSettings()
    {
        WatermarkSettings settings;
        {
            // The inner scope destroys the first window before the settings are checked.
            SettingsWindow window(settings);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            edit(window, 1)->setText("50");
            QTest::mouseClick(radio(window, 1), Qt::LeftButton);
            window.preview();
        }
        // marginY is 10 because the untouched second box still holds its design text.
        QCOMPARE(settings, (WatermarkSettings{1, 50, 10}));
        // The new window shows the design texts and position 9 even though the settings hold {1,
        // 50, 10}; opening it leaves the settings unchanged, and its preview is the bare sample
        // photo until a preview is asked for.
        SettingsWindow again(settings);
        QCOMPARE(edit(again, 1)->text(), QString("20"));
        QCOMPARE(edit(again, 2)->text(), QString("10"));
        QVERIFY(radio(again, 9)->isChecked());
        QCOMPARE(settings, (WatermarkSettings{1, 50, 10}));
        QCOMPARE(again.shownPreview().convertToFormat(QImage::Format_RGB888),
                 zendavo::imageOfBmp(zendavo::samplePhoto()));
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot; the .moc include supplies the
// meta-object code that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"
