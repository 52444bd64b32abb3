#pragma once

// Qt
#include <QWidget>
// std
#include <cmath>

// What the windows share in how they are laid out.

// A size given in pixels at 120 pixels per inch, in Qt's logical pixels (96 per inch).
inline int D(int designPixels)
{
    return static_cast<int>(std::lround(designPixels * 0.8));
}

// Makes window a dialog of fixed size (design pixels) with a title and a close button only.
inline void MakeFixedDialog(QWidget &window, int designWidth, int designHeight)
{
    window.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint);
    window.setFixedSize(D(designWidth), D(designHeight));
}
