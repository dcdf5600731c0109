// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings_window.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "imaging/compositor.h"
#include "util/number_text.h"
#include "ui/builtin_pictures.h"
#include "ui/margin_edit.h"
#include "ui/text_label.h"
#include "ui/window_frame.h"

namespace zendavo {

namespace {

struct RadioDesign {
    const char* caption;
    int left;
    int top;
};

constexpr RadioDesign kRadios[9] = {
    {QT_TRANSLATE_NOOP("zendavo::SettingsWindow", "Top left"), 247, 487},
    {QT_TRANSLATE_NOOP("zendavo::SettingsWindow", "Top"), 320, 487},
    {QT_TRANSLATE_NOOP("zendavo::SettingsWindow", "Top right"), 396, 487},
    {QT_TRANSLATE_NOOP("zendavo::SettingsWindow", "Left"), 247, 524},
    {QT_TRANSLATE_NOOP("zendavo::SettingsWindow", "Centre"), 320, 524},
    {QT_TRANSLATE_NOOP("zendavo::SettingsWindow", "Right"), 396, 524},
    {QT_TRANSLATE_NOOP("zendavo::SettingsWindow", "Btm left"), 247, 558},
    {QT_TRANSLATE_NOOP("zendavo::SettingsWindow", "Bottom"), 320, 557},
    {QT_TRANSLATE_NOOP("zendavo::SettingsWindow", "Btm right"), 396, 558},
};

int numberIn(const QLineEdit* edit)
{
    return textToInt(edit->text().toStdString());
}

TextLabel* addLabel(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* label = new TextLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

}  // namespace

SettingsWindow::SettingsWindow(WatermarkSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), photo_(samplePhoto()), watermark_(sampleWatermark())
{
    setWindowTitle(tr("Watermark settings"));
    setWindowIcon(programIcon());
    makeFixedWindow(*this, QSize(650, 622), QSize(650, 650));

    previewBox_ = new QLabel(this);
    previewBox_->setObjectName(QString::fromUtf8("图片框1"));
    previewBox_->setGeometry(0, 0, 650, 450);
    previewBox_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    previewBox_->setPixmap(QPixmap::fromImage(imageOfBmp(photo_)));

    auto* markBox = new QLabel(this);
    markBox->setObjectName(QString::fromUtf8("图片框2"));
    markBox->setGeometry(31, 470, 161, 50);
    markBox->setAlignment(Qt::AlignCenter);  // the 131 x 47 picture centred, unscaled
    markBox->setPixmap(QPixmap::fromImage(imageOfBmp(watermark_)));

    fitTextToWidth(*addLabel(this, "标签1", tr("Left/right (0-1000)"), QRect(40, 520, 104, 24)));
    editX_ = new MarginEdit(QStringLiteral("20"), this);
    editX_->setObjectName(QString::fromUtf8("编辑框1"));
    editX_->setGeometry(144, 520, 48, 24);
    fitTextToWidth(*addLabel(this, "标签2", tr("Top/bottom (0-1000)"), QRect(40, 559, 104, 24)));
    editY_ = new MarginEdit(QStringLiteral("10"), this);
    editY_->setObjectName(QString::fromUtf8("编辑框2"));
    editY_->setGeometry(144, 559, 48, 24);

    positions_ = new QButtonGroup(this);
    positions_->setExclusive(true);
    for (int n = 1; n <= 9; ++n) {
        const RadioDesign& d = kRadios[n - 1];
        auto* radio = new QRadioButton(tr(d.caption), this);
        radio->setObjectName(QString::fromUtf8("单选框") + QString::number(n));
        radio->setGeometry(d.left, d.top, 64, 24);
        fitCaptionToRoom(*radio);
        positions_->addButton(radio, n);
    }
    positions_->button(9)->setChecked(true);

    auto* restore = new QPushButton(tr("Restore defaults"), this);
    restore->setObjectName(QString::fromUtf8("按钮2"));
    restore->setGeometry(496, 484, 120, 32);
    restore->setAutoDefault(false);
    auto* show = new QPushButton(tr("Preview and save"), this);
    show->setObjectName(QString::fromUtf8("按钮1"));
    show->setGeometry(496, 525, 120, 56);
    show->setAutoDefault(false);

    TextLabel* notice =
        addLabel(this, "标签3", tr("This version only keys out white; more is coming in later updates..."),
                 QRect(0, 598, 648, 24));
    notice->setAlignment(Qt::AlignCenter);
    notice->setTextColour(QColor(0, 0, 255));

    // Connected last, so building the design state changes no setting.
    connect(editX_, &QLineEdit::textChanged, this, [this] { marginChanged(editX_, &WatermarkSettings::marginX); });
    connect(editY_, &QLineEdit::textChanged, this, [this] { marginChanged(editY_, &WatermarkSettings::marginY); });
    connect(positions_, &QButtonGroup::idClicked, this, &SettingsWindow::positionClicked);
    connect(restore, &QPushButton::clicked, this, &SettingsWindow::restoreDefaults);
    connect(show, &QPushButton::clicked, this, &SettingsWindow::preview);
}

QImage SettingsWindow::shownPreview() const
{
    return previewBox_->pixmap().toImage();
}

void SettingsWindow::marginChanged(MarginEdit* edit, int WatermarkSettings::*margin)
{
    // Each replacement changes the text again and comes back here with an in-range number.
    if (numberIn(edit) < 0) edit->setText(QStringLiteral("0"));
    if (numberIn(edit) > 1000) edit->setText(QStringLiteral("1000"));
    settings_.*margin = numberIn(edit);
}

void SettingsWindow::positionClicked(int position)
{
    if (!positions_->button(position)->isChecked()) return;
    settings_.marginX = numberIn(editX_);
    settings_.marginY = numberIn(editY_);
    settings_.position = position;
}

void SettingsWindow::restoreDefaults()
{
    editX_->setText(QStringLiteral("20"));
    editY_->setText(QStringLiteral("10"));
    positions_->button(9)->setChecked(true);
    settings_ = WatermarkSettings{9, 20, 10};
    preview();
}

void SettingsWindow::preview()
{
    previewImage_ = composite(photo_, watermark_, settings_);
    previewBox_->setPixmap(QPixmap::fromImage(imageOfBmp(previewImage_)));
}

}  // namespace zendavo
