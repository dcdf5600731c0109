// SPDX-License-Identifier: GPL-3.0-or-later
// Painted labels: plain text exactly as given, the end of a long right-aligned path visible,
// their own colour even when disabled, and the press signal.
#include <QSignalSpy>
#include <QTest>

#include "ui/text_label.h"

using zendavo::TextLabel;

namespace {

// Columns holding at least one pixel darker than the background.
struct Ink {
    // A value of -1 in left and right means no column held ink. darkest starts at 255, which is
    // white, and can only fall.
    int left = -1;
    int right = -1;
    int darkest = 255;
};

Ink inkOf(QWidget& widget)
{
    // grab paints the widget into a pixmap. Converting to RGB32 makes pixel() return plain colour
    // values.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    Ink ink;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const int grey = qGray(image.pixel(x, y));
            // darkest covers every pixel, while left and right only count pixels darker than grey
            // 160, so light anti-aliased edges do not widen the ink.
            ink.darkest = std::min(ink.darkest, grey);
            if (grey < 160) {
                if (ink.left < 0) ink.left = x;
                ink.right = x;
            }
        }
    }
    return ink;
}

TextLabel* pathLabel(const QString& text, QWidget* parent)
{
    auto* label = new TextLabel(text, parent);
    // 145 by 24 is the size of a slot's path label. A white background keeps the text clearly
    // below the 160 threshold.
    label->setGeometry(0, 0, 145, 24);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBackground(Qt::white);
    return label;
}

}  // namespace

class TextLabelTest : public QObject {
    Q_OBJECT
private slots:
    // Right-aligned on one line: a path wider than the label shows its end and overflows left.
    void longPathShowsItsEnd()
    {
        QWidget window;
        TextLabel* label =
            pathLabel(QString("/home/someone/Pictures/very/long/folder/names/here/logo.png"), &window);
        const QFontMetrics metrics(label->font());
        // Text at least twice the label's width makes the overflow certain rather than marginal.
        QVERIFY(metrics.horizontalAdvance(label->text()) > 2 * label->width());
        const Ink ink = inkOf(*label);
        // Six pixels of slack allow for the last glyph's side bearing at the right edge.
        QVERIFY2(ink.right >= label->width() - 6, "the end of the text reaches the right edge");
        // Ink within 2 pixels of the left edge shows the start of the text is cut off rather than
        // shrunk to fit.
        QVERIFY2(ink.left <= 2, "the text is cut at the left edge");
    }

    void shortPathSitsAtTheRight()
    {
        QWidget window;
        TextLabel* label = pathLabel(QString("/w/a.png"), &window);
        const Ink ink = inkOf(*label);
        QVERIFY(ink.right >= label->width() - 6);
        // Ink that starts past the middle shows the short text is pushed to the right.
        QVERIFY(ink.left > label->width() / 2);
    }

    // "&" is a character like any other, never the marker of an underlined shortcut.
    void ampersandIsShownAsItself()
    {
        QWidget window;
        TextLabel* with = new TextLabel(QString("W&W"), &window);
        TextLabel* without = new TextLabel(QString("WW"), &window);
        for (TextLabel* l : {with, without}) {
            l->setGeometry(0, 0, 200, 24);
            l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            l->setBackground(Qt::white);
        }
        const Ink a = inkOf(*with);
        const Ink b = inkOf(*without);
        // If & were a shortcut marker, it would draw no glyph and both spans would match. Here W&W
        // must be wider than WW by at least the advance of & minus 2 pixels.
        const int ampersand = QFontMetrics(with->font()).horizontalAdvance(QChar('&'));
        QVERIFY(ampersand > 2);
        QVERIFY2(a.right - a.left >= b.right - b.left + ampersand - 2, "the & takes its own room");
        QCOMPARE(with->text(), QString("W&W"));
    }

    // A disabled path label is drawn in its black, not in the greyed disabled colour.
    void disabledLabelKeepsItsColour()
    {
        QWidget window;
        TextLabel* label = pathLabel(QString("/w/logo.png"), &window);
        // The label is disabled and set to 20-pixel bold so its strokes have fully dark pixels.
        // darkest below 40 means near-black ink, which a greyed colour would not reach.
        label->setEnabled(false);
        QFont bold = label->font();
        bold.setPixelSize(20);
        bold.setBold(true);
        label->setFont(bold);
        QVERIFY(inkOf(*label).darkest < 40);
    }

    void markupIsNotInterpreted()
    {
        TextLabel label(QString("<b>x</b>"));
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QCOMPARE(label.text(), QString("<b>x</b>"));
    }

    void leftPressEmitsPressed_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("presses");
        QTest::newRow("left") << int(Qt::LeftButton) << 1;
        QTest::newRow("right") << int(Qt::RightButton) << 0;
        QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
    }
    void leftPressEmitsPressed()
    {
        QFETCH(int, button);
        QFETCH(int, presses);
        TextLabel label(QString("link"));
        label.resize(100, 20);
        QSignalSpy spy(&label, &TextLabel::pressed);
        // The signal comes on press: the count is checked right after the press and again,
        // unchanged, after the release. Right and middle buttons emit nothing.
        QTest::mousePress(&label, Qt::MouseButton(button), Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(spy.count(), presses);
        QTest::mouseRelease(&label, Qt::MouseButton(button), Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(spy.count(), presses);
    }

    void linkFontIsTwelvePixelsUnderlined()
    {
        const QFont font = zendavo::linkFont();
        QCOMPARE(font.pixelSize(), 12);
        QVERIFY(font.underline());
        QVERIFY(!font.italic());
        QCOMPARE(font.weight(), QFont::Normal);
    }
};

QTEST_MAIN(TextLabelTest)
#include "text_label_test.moc"
