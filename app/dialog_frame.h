// What the system's dialogs share: their frame (a caption with the window
// menu and the close box; no minimize, maximize or help button), their
// caption from the template and the window font.
#pragma once

#include <QRect>
#include <QSize>

#include "dialog_templates.h"
#include "ui_font.h"

class QDialog;
class QWidget;

namespace numora {

// Gives `dialog` the frame, caption and font of `dialogTemplate`.
void SetUpDialogFrame(QDialog& dialog, const dialogs::DialogTemplate& dialogTemplate);

// The size (without its frame) a window that asks for `wanted` is given so
// that the whole window, the `frame` the window manager adds included (title
// bar and borders), fits in `available`, the work area (what panels leave of
// the screen). All three are in Qt's pixels on a screen of `ratio` device
// pixels to one of them. At a fractional ratio each of Qt's pixel sizes is a
// rounded one, the work area's and the frame's perhaps rounded up, so the
// window keeps two device pixels in hand.
QSize FitWindowInto(QSize wanted, QSize frame, QSize available, qreal ratio);

// The room the window manager adds around `window`: what it adds to the
// window's owner when that is on the screen, or a title bar's and borders'
// guess before anything is.
QSize WindowFrameOf(const QWidget& window);

// Where the window whose frame (title bar and borders included) is
// `frame` is moved so that its frame lies whole inside `available`, moving
// it as little as possible; a frame larger than the area keeps its top-left
// corner, and so its title bar, on it.
QPoint KeepFrameInside(const QRect& frame, const QRect& available);

}  // namespace numora
