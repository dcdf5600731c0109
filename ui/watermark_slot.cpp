// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/watermark_slot.h"

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>

#include "ui/text_label.h"

namespace zendavo {

// Builds one watermark row directly on the window: a check box, a right-aligned path label and a
// "…" button, placed by slot number. Only the check box shows at first; clicking it shows or hides
// the label and button through toggle. The button emits chooseRequested with the slot number, and
// the chosen path returns through setCaption. setCaption also marks the slot chosen, so picture()
// stops returning nullopt.
QString picturePlaceholder()
{
    return WatermarkSlot::tr("Choose a picture");
}

WatermarkSlot::WatermarkSlot(int number, QWidget* window) : QObject(window), number_(number)
{
    // Rows are 35 pixels apart from y = 38: slot 1 at 38, slot 2 at 73, slot 10 at 353.
    const int top = 38 + 35 * (number - 1);

    //: The output folder stays 水印N in every language; this is only the box's caption.
    checkBox_ = new QCheckBox(tr("Mark %1").arg(number), window);
    checkBox_->setObjectName(checkBoxName(number));
    checkBox_->setGeometry(258, top, 64, 24);
    checkBox_->setFocusPolicy(Qt::StrongFocus);
    fitCaptionToRoom(*checkBox_);

    pathLabel_ = new TextLabel(picturePlaceholder(), window);
    pathLabel_->setObjectName(labelName(number));
    pathLabel_->setGeometry(314, top, 145, 24);
    pathLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pathLabel_->setWordWrap(false);
    // Disabled so it takes no input; TextLabel still paints it in its own colour.
    pathLabel_->setEnabled(false);
    pathLabel_->setVisible(false);

    selectButton_ = new QPushButton(QString::fromUtf8("…"), window);
    selectButton_->setObjectName(buttonName(number));
    selectButton_->setGeometry(474, top + 5, 32, 16);
    selectButton_->setFocusPolicy(Qt::StrongFocus);
    fitCaptionToRoom(*selectButton_);
    selectButton_->setVisible(false);

    // clicked, not toggled: setChecked from code emits no clicked, so it does not show or hide the
    // label and button.
    connect(checkBox_, &QCheckBox::clicked, this, &WatermarkSlot::toggle);
    connect(selectButton_, &QPushButton::clicked, this, [this] { emit chooseRequested(number_); });
}

bool WatermarkSlot::checked() const
{
    return checkBox_->isChecked();
}

QString WatermarkSlot::caption() const
{
    return pathLabel_->text();
}

std::optional<QString> WatermarkSlot::picture() const
{
    if (!chosen_) return std::nullopt;
    return pathLabel_->text();
}

void WatermarkSlot::setCaption(const QString& path)
{
    pathLabel_->setText(path);
    chosen_ = true;
}

void WatermarkSlot::setChangesAllowed(bool allowed)
{
    checkBox_->setEnabled(allowed);
    selectButton_->setEnabled(allowed);
}

void WatermarkSlot::toggle()
{
    const bool on = checkBox_->isChecked();
    pathLabel_->setVisible(on);
    selectButton_->setVisible(on);
}

QString WatermarkSlot::checkBoxName(int number)
{
    return QString::fromUtf8("选择框") + QString::number(number);
}

QString WatermarkSlot::buttonName(int number)
{
    // The suffix is number + 2: slot 1 ends in 3, slot 10 in 12.
    return QString::fromUtf8("按钮") + QString::number(number + 2);
}

// Suffixes run 1, 3, 4, … 11 for slots 1 to 10.
QString WatermarkSlot::labelName(int number)
{
    // 标签2 is the list's drop hint, so the labels skip it.
    return QString::fromUtf8("标签") + QString::number(number == 1 ? 1 : number + 1);
}

}  // namespace zendavo
