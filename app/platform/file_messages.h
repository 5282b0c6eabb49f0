// The messages for a file step that failed: the text for the
// cause (an errno value) with the file's path, or the general text of the
// step when the cause is no fault of the file.
#pragma once

#include <QString>
#include <string>

namespace numora::platform {

// The string number for a file fault with `error` (an errno value).
int FileFaultString(int error);
// That string with `path` for "%1".
QString FileFaultMessage(int error, const std::string& path);

}  // namespace numora::platform
