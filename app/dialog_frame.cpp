#include "dialog_frame.h"

#include <QDialog>

#include "text_codec.h"

namespace numora {

void SetUpDialogFrame(QDialog& dialog, const dialogs::DialogTemplate& dialogTemplate) {
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
  dialog.setWindowTitle(platform::FromUtf8(dialogTemplate.caption));
  dialog.setFont(JapaneseGothicFont());
}

QRect PlaceOf(const DialogUnits& du, const dialogs::Control& control) {
  return QRect(du.X(control.x), du.Y(control.y), du.X(control.cx), du.Y(control.cy));
}

}  // namespace numora
