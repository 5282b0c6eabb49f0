// What the system's dialogs share: their frame (a caption with the window
// menu and the close box; no minimize, maximize or help button), their
// caption from the template and the window font, and the place of a control
// given in dialog units.
#pragma once

#include <QRect>

#include "dialog_templates.h"
#include "ui_font.h"

class QDialog;

namespace numora {

// Gives `dialog` the frame, caption and font of `dialogTemplate`.
void SetUpDialogFrame(QDialog& dialog, const dialogs::DialogTemplate& dialogTemplate);

// The control's place and size in pixels.
QRect PlaceOf(const DialogUnits& du, const dialogs::Control& control);

}  // namespace numora
