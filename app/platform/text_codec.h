// Text at the display edge: the system keeps CP932 bytes; widgets show
// QString. Bytes that are no CP932 character show as U+FFFD and are never
// written back. The conversion is the core's (encoding.h), so the window
// shows a text exactly as the command-line tool does.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace numora::platform {

QString FromCp932(std::string_view cp932);
// A character CP932 cannot hold becomes the encoder's substitute.
std::string ToCp932(const QString& text);
// The string table and other texts of our own are UTF-8.
inline QString FromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// File names: the bytes the file system uses, as the user sees them.
QString FromFileName(const std::string& path);
std::string ToFileName(const QString& path);

}  // namespace numora::platform
