/*
 * Converts between CP932 bytes on the caller's side and the Unicode text of Qt's clipboard, one
 * function for each direction.
 */
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "text_codec.h"

namespace numora::platform {

bool PutClipboardText(std::string_view cp932Block) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  // At most one zero byte is dropped; the empty test comes first because back() on an empty view
  // is undefined.
  if (!cp932Block.empty() && cp932Block.back() == '\0') cp932Block.remove_suffix(1);
  clipboard->setText(FromCp932(cp932Block), QClipboard::Clipboard);
  return true;
}

std::optional<std::string> GetClipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return std::nullopt;
  const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
  if (data == nullptr || !data->hasText()) return std::nullopt;
  return ToCp932(data->text());
}

}  // namespace numora::platform
