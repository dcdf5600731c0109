// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_label.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <QPainter>

namespace zendavo {

// Paints a label's plain text in a colour the widget keeps itself, and provides helpers that
// shrink fonts until fixed-size captions fit. paintEvent replaces QLabel's drawing, so
// setTextColour acts through colour_ and update(), while setBackground works through the palette
// and auto-fill. fitTextToWidth and fitCaptionToRoom both measure with the current font and step
// it down 0.25 point at a time until the text fits or 6 points is reached. Both read the widget's
// current geometry, so they belong after its size is set.
TextLabel::TextLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void TextLabel::setTextColour(const QColor& colour)
{
    colour_ = colour;
    update();
}

void TextLabel::setBackground(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    setAutoFillBackground(true);
}

void TextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(colour_);
    painter.setFont(font());
    // The wrap flag joins the alignment flags, so a right- and vertically-centred single-line
    // label draws flush right.
    int flags = static_cast<int>(alignment());
    flags |= wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    // No clipping: text wider than the label overflows on the side away from its alignment.
    painter.drawText(contentsRect(), flags, text());
}

void TextLabel::mousePressEvent(QMouseEvent* event)
{
    // Only the left button is taken, and pressed() fires on the press, not the release; other
    // buttons go to QLabel.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit pressed();
        return;
    }
    QLabel::mousePressEvent(event);
}

void fitTextToWidth(TextLabel& label)
{
    QFont font = label.font();
    const int room = label.contentsRect().width();
    constexpr double kSmallest = 6;
    // A font set in pixels reports pointSizeF -1, so the loop never runs for it; e.g. a 12 pt text
    // 130 px wide in 120 px of room goes 11.75, 11.5, … until it fits.
    while (QFontMetrics(font).horizontalAdvance(label.text()) > room && font.pointSizeF() > kSmallest)
        font.setPointSizeF(std::max(kSmallest, font.pointSizeF() - 0.25));
    label.setFont(font);
}

void fitCaptionToRoom(QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // Check boxes and radio buttons have their own text rectangles in the style; any other button
    // is measured as a push button.
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(&button)) element = QStyle::SE_CheckBoxContents;
    if (qobject_cast<QRadioButton*>(&button)) element = QStyle::SE_RadioButtonContents;
    const QRect room = button.style()->subElementRect(element, &option, &button);
    QFont font = button.font();
    constexpr double kSmallest = 6;
    const auto tooBig = [&] {
        // The 10000-pixel height lets the bounding rectangle report the text's real height, which
        // is then checked against the room's height.
        const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextSingleLine,
                                                             button.text());
        return needed.width() > room.width() || needed.height() > room.height();
    };
    while (tooBig() && font.pointSizeF() > kSmallest)
        font.setPointSizeF(std::max(kSmallest, font.pointSizeF() - 0.25));
    // The button's font is only set when a smaller size was chosen.
    if (font != button.font()) button.setFont(font);
}

QFont linkFont()
{
    QFont font;
    // Pixel-sized, so its pointSizeF() is -1 and fitTextToWidth would leave it unchanged.
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    font.setUnderline(true);
    font.setItalic(false);
    return font;
}

}  // namespace zendavo
