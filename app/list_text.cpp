#include "list_text.h"

#include <cerrno>
#include <unistd.h>

#include "export_lines.h"

namespace numora {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

bool WriteSavedList(const CNumoraDoc& doc, int fd) {
  CTextLines lines;
  doc.ExportLines(lines);
  return WriteAll(fd, StoredForm(lines));
}

std::string ClipboardListText(const CNumoraDoc& doc) {
  CTextLines lines;
  doc.ExportLines(lines);
  return ClipboardForm(lines);
}

}  // namespace numora
