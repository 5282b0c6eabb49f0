#include "list_text.h"

#include <cerrno>

#include "export_writer.h"
#include "locked_file.h"

namespace numora {

int WriteSavedList(const CNumoraDoc& doc, int fd) {
  // The cause is taken where the write failed, before anything else runs.
  int error = 0;
  const bool written = WriteStoredForm(doc, [fd, &error](std::string_view bytes) {
    if (WriteFully(fd, bytes.data(), bytes.size())) return true;
    error = errno != 0 ? errno : -1;
    return false;
  });
  return written ? 0 : error;
}

std::optional<std::string> ClipboardListText(const CNumoraDoc& doc) {
  std::string block;
  if (!BuildClipboardForm(doc, block)) return std::nullopt;
  return block;
}

}  // namespace numora
