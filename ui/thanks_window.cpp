// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/thanks_window.h"

#include <QLabel>

#include "ui/builtin_pictures.h"
#include "ui/window_frame.h"

namespace zendavo {

// Builds a fixed, centred dialog whose client area is one frameless 650×400 label showing the
// built-in picture. The picture fills the client size exactly; 429 is the outer height used only
// for centring.
ThanksWindow::ThanksWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Thanks for your support"));
    setWindowIcon(programIcon());
    makeFixedWindow(*this, QSize(650, 400), QSize(650, 429));

    auto* picture = new QLabel(this);
    picture->setObjectName(QString::fromUtf8("图片框1"));
    picture->setGeometry(0, 0, 650, 400);
    picture->setFrameShape(QFrame::NoFrame);
    picture->setPixmap(QPixmap::fromImage(thanksPicture()));
}

}  // namespace zendavo
