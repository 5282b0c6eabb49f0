#include "text_codec.h"

#include <QFile>

#include "encoding.h"

namespace numora::platform {

QString FromCp932(std::string_view cp932) {
  // Numbers are nearly all the text on screen: they need no conversion.
  if (IsAscii(cp932)) return QString::fromLatin1(cp932.data(), static_cast<qsizetype>(cp932.size()));
  // The core's conversion, so that the window shows every byte as the
  // command-line tool does (a byte that is no character as U+FFFD).
  return FromUtf8(Cp932ToUtf8(cp932));
}

std::string ToCp932(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const std::string_view whole(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (IsAscii(whole)) return std::string(whole);
  std::string out;
  if (Utf8ToCp932(whole, out)) return out;
  // One character at a time: one that CP932 lacks becomes "?".
  out.clear();
  std::string one;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray character = text.mid(i, length).toUtf8();
    i += length;
    if (Utf8ToCp932(std::string_view(character.constData(), static_cast<std::size_t>(character.size())), one)) {
      out += one;
    } else {
      out += '?';
    }
  }
  return out;
}

QString FromFileName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string ToFileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace numora::platform
