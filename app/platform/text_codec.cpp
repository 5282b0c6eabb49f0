#include "text_codec.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "encoding.h"

namespace numora::platform {

QString FromCp932(std::string_view cp932) {
  // Numbers are nearly all the text on screen: they need no decoder.
  if (IsAscii(cp932)) return QString::fromLatin1(cp932.data(), static_cast<qsizetype>(cp932.size()));
  QStringDecoder decoder("windows-31j");
  if (decoder.isValid()) return decoder.decode(QByteArrayView(cp932.data(), static_cast<qsizetype>(cp932.size())));
  return FromUtf8(Cp932ToUtf8(cp932));
}

std::string ToCp932(const QString& text) {
  QStringEncoder encoder("windows-31j");
  if (encoder.isValid()) {
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  std::string out;
  const QByteArray utf8 = text.toUtf8();
  if (Utf8ToCp932(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), out)) return out;
  return std::string(text.toLatin1().constData());
}

QString FromFileName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string ToFileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace numora::platform
