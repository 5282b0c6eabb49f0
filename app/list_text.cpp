#include "list_text.h"

#include "export_writer.h"
#include "locked_file.h"

namespace numora {

bool WriteSavedList(const CNumoraDoc& doc, int fd) {
  return WriteStoredForm(doc, [fd](std::string_view bytes) { return WriteFully(fd, bytes.data(), bytes.size()); });
}

std::optional<std::string> ClipboardListText(const CNumoraDoc& doc) {
  std::string block;
  if (!BuildClipboardForm(doc, block)) return std::nullopt;
  return block;
}

}  // namespace numora
