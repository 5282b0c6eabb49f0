#include "command_guard.h"

#include <new>
#include <stdexcept>

#include "message_box.h"
#include "numora_doc.h"
#include "string_table.h"
#include "text_codec.h"

namespace numora {

bool RunCommand(CNumoraDoc& doc, QWidget* owner, const std::function<void()>& command) {
  const CEntryStore::Mark mark = doc.MarkRows();
  try {
    command();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
    // A size past what a container can hold: memory by another name.
  }
  // The rows go first: their memory is what the message box needs.
  doc.RollBack(mark);
  ShowNotEnoughMemory(owner);
  return false;
}

void ShowNotEnoughMemory(QWidget* owner) {
  platform::ShowMessageBox(owner, platform::FromUtf8(strings::LoadString(strings::IDS_NOT_ENOUGH_MEMORY)));
}

}  // namespace numora
