/*
 * Gives dialogs their shared frame and computes, from plain sizes and rectangles, how large a
 * window may be and where it must move to fit the work area.
 */
#include "dialog_frame.h"

#include <QDialog>
#include <QtMath>

#include "text_codec.h"

namespace numora {

void SetUpDialogFrame(QDialog& dialog, const dialogs::DialogTemplate& dialogTemplate) {
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
  dialog.setWindowTitle(platform::FromUtf8(dialogTemplate.caption));
  dialog.setFont(JapaneseGothicFont());
}

QSize FitWindowInto(QSize wanted, QSize frame, QSize available, qreal ratio) {
  // At ratio 1.25 the slack is ceil(2 / 1.25) = 2, so a 1000 by 700 area less a 16 by 48 frame
  // leaves 982 by 650.
  const bool fractional = !qFuzzyCompare(ratio, qRound(ratio) == 0 ? 1.0 : static_cast<qreal>(qRound(ratio)));
  const int slack = fractional && ratio > 0 ? qCeil(2.0 / ratio) : 0;
  const QSize room = (available - frame - QSize(slack, slack)).expandedTo(QSize(1, 1));
  return wanted.boundedTo(room);
}

QSize WindowFrameOf(const QWidget& window) {
  const QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
  // Before the window manager has framed anything: a title bar and borders
  // of the usual desktops, at least.
  QSize frame(16, 48);
  if (owner != nullptr && owner->isVisible()) {
    // Both sizes are equal until the window manager has framed the owner; the guess then stays.
    const QSize extra = owner->frameGeometry().size() - owner->geometry().size();
    if (extra.height() > 0) frame = extra;
  }
  return frame;
}

QPoint KeepFrameInside(const QRect& frame, const QRect& available) {
  // QRect's right() is left + width - 1, hence the + 1. In an area from 0 to 999, a frame 300 wide
  // at 800 moves to 700; one 1200 wide gives -200, which the outer qMax raises to 0.
  const int x = qMax(available.left(), qMin(frame.left(), available.right() + 1 - frame.width()));
  const int y = qMax(available.top(), qMin(frame.top(), available.bottom() + 1 - frame.height()));
  return QPoint(x, y);
}

}  // namespace numora
