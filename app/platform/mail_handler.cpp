#include "mail_handler.h"

#include <QDesktopServices>

namespace numora::platform {

namespace {

std::function<void(const QUrl&)>& Seam() {
  static std::function<void(const QUrl&)> seam;
  return seam;
}

bool IsAsciiDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Labels of letters, digits and hyphens, joined by single dots.
bool IsPlainHostName(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  bool labelStart = true;
  for (const char c : text) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == '.') {
      if (labelStart) return false;  // an empty label
      labelStart = true;
      continue;
    }
    if (!alnum && c != '-') return false;
    labelStart = false;
  }
  return !labelStart;
}

}  // namespace

void SetMailHandlerSeam(std::function<void(const QUrl&)> seam) { Seam() = std::move(seam); }

std::optional<QUrl> MakeMailUrl(std::string_view number, std::string_view domain) {
  if (!IsAsciiDigits(number) || !IsPlainHostName(domain)) return std::nullopt;
  QUrl url;
  url.setScheme("mailto");
  url.setPath(QString::fromLatin1(number.data(), static_cast<qsizetype>(number.size())) + '@' +
              QString::fromLatin1(domain.data(), static_cast<qsizetype>(domain.size())));
  if (!url.isValid()) return std::nullopt;
  return url;
}

bool OpenMailLink(std::string_view number, std::string_view domain) {
  const std::optional<QUrl> url = MakeMailUrl(number, domain);
  if (!url) return false;
  if (Seam()) {
    Seam()(*url);
  } else {
    QDesktopServices::openUrl(*url);
  }
  return true;
}

}  // namespace numora::platform
