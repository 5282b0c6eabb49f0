#include "list_text.h"

#include <cerrno>
#include <unistd.h>

#include "export_writer.h"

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
  return WriteStoredForm(doc, [fd](std::string_view bytes) { return WriteAll(fd, bytes); });
}

std::optional<std::string> ClipboardListText(const CNumoraDoc& doc) {
  std::string block;
  if (!BuildClipboardForm(doc, block)) return std::nullopt;
  return block;
}

}  // namespace numora
