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
    if (!url.isLocalFile()) continue;
    // The bytes the URL was made of: a name that is no UTF-8 (bad%FF%FE.txt)
    // would come out of QString with U+FFFD for its bytes, and name a file
    // that does not exist.
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty()) continue;
    // A host other than this one names a share, as toLocalFile() has it.
    if (!url.host().isEmpty() && url.host() != "localhost") path.prepend(("//" + url.host(QUrl::FullyEncoded)).toLatin1());
    names.push_back(path.toStdString());
  }
  return names;
}

}  // namespace numora::platform
