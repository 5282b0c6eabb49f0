/*
 * Maps an errno value to a string number by cause, then loads that string and puts the file's path
 * into it.
 */
#include "file_messages.h"

#include <cerrno>

#include "string_table.h"
#include "text_codec.h"

namespace numora::platform {

int FileFaultString(int error) {
  using namespace numora::strings;
  switch (error) {
    case ENOENT: return AFX_IDP_FILE_NOT_FOUND;
    case ENOTDIR:
    case EISDIR:
    case EINVAL:
    case ELOOP: return AFX_IDP_FILE_BAD_PATH;
    case EMFILE:
    case ENFILE: return AFX_IDP_FILE_TOO_MANY_OPEN;
    case EACCES:
    case EPERM:
    case EROFS: return AFX_IDP_FILE_ACCESS_DENIED;
    // A non-blocking lock request fails with this value while another holder has the file locked.
    case EWOULDBLOCK: return AFX_IDP_FILE_SHARING;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return AFX_IDP_FILE_DISK_FULL;
    case EIO: return AFX_IDP_FILE_HARD_IO;
    case ENAMETOOLONG: return AFX_IDP_FILE_NAME_TOO_LONG;
    // Zero and unlisted values also get a string, so callers need no check of their own.
    default: return AFX_IDP_FILE_GENERIC;
  }
}

QString FileFaultMessage(int error, const std::string& path) {
  // Not QString::arg: a path holding "%1" must stay as it is.
  QString text = FromUtf8(strings::LoadString(FileFaultString(error)));
  // A string without the marker is shown as it stands, without the path.
  const qsizetype at = text.indexOf("%1");
  if (at >= 0) text.replace(at, 2, FromFileName(path));
  return text;
}

}  // namespace numora::platform
