// What Qt itself draws in this window: its own texts (file dialogs, standard
// buttons, the edit fields' context menus) in Japanese, like every text of
// the system, and the number box's context menu without key names that this
// window gives to its own commands.
#pragma once

#include <functional>

class QKeySequence;
class QLineEdit;

namespace numora::platform {

// Installs Qt's Japanese translation (qtbase_ja, from Qt's translations
// folder) once per process. False when it cannot be found; Qt's texts then
// stay English.
bool InstallToolkitTranslation();

// Gives `edit` the standard context menu (cut, copy, paste and undo work on
// the field), but an item's key name is left out when `isWindowKey` says the
// window takes that key for a command of its own: Ctrl+V in the number box
// pastes into the list, not into the field.
void UseContextMenuWithoutWindowKeys(QLineEdit* edit, std::function<bool(const QKeySequence&)> isWindowKey);

}  // namespace numora::platform
