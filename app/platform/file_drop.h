// Files dropped on a window: the local file names of a drop, in the order
// the drop lists them, as the file system spells them.
#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace numora::platform {

// True when the drop carries at least one local file.
bool HasDroppedFiles(const QMimeData* data);
std::vector<std::string> DroppedFileNames(const QMimeData* data);

}  // namespace numora::platform
