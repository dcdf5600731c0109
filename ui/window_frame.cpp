// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zendavo {

// Gives a top-level window a fixed client size and title-bar buttons without maximize, then
// centres it on the primary screen by its outer size. The window type bits are kept and every
// other hint is replaced, since CustomizeWindowHint lets only the listed hints apply.
void makeFixedWindow(QWidget& window, QSize clientSize, QSize outerSize)
{
    const Qt::WindowFlags type = window.windowFlags() & Qt::WindowType_Mask;
    window.setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    window.setFixedSize(clientSize);
    centreOnScreen(window, outerSize);
}

void centreOnScreen(QWidget& window, QSize outerSize)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect whole = screen->geometry();
    // E.g. a 1920×1080 screen and a 650×429 window give (635, 325), the odd pixel dropped by
    // integer division.
    window.move(whole.left() + (whole.width() - outerSize.width()) / 2,
                whole.top() + (whole.height() - outerSize.height()) / 2);
}

}  // namespace zendavo
