#include "file_drop.h"

#include <QMimeData>
#include <QUrl>

#include "text_codec.h"

namespace numora::platform {

bool HasDroppedFiles(const QMimeData* data) { return !DroppedFileNames(data).empty(); }

std::vector<std::string> DroppedFileNames(const QMimeData* data) {
  std::vector<std::string> names;
  if (data == nullptr || !data->hasUrls()) return names;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) names.push_back(ToFileName(url.toLocalFile()));
  }
  return names;
}

}  // namespace numora::platform
