/*
 * Rebuilds mail and web addresses as new QUrl values and hands them to the desktop. OpenMailLink
 * and OpenDesktopLink each call their Make function first and pass on only the URL it returns, so
 * a refused address stops there and the caller's own link object is never opened. Both end in
 * HandToDesktop, which prefers the process-wide seam while one is set; setting an empty function
 * brings the desktop back.
 */
#include "mail_handler.h"

#include <QDesktopServices>

#include "mail_link.h"

namespace numora::platform {

namespace {

std::function<void(const QUrl&)>& Seam() {
  static std::function<void(const QUrl&)> seam;
  return seam;
}

void HandToDesktop(const QUrl& url) {
  if (Seam()) {
    Seam()(url);
  } else {
    QDesktopServices::openUrl(url);
  }
}

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The part of a mail address before "@": letters, digits and the few signs
// addresses use, no quoting, no comma (another recipient) or "?" (headers).
bool IsPlainLocalPart(std::string_view text) {
  // The empty test must come first, since front() and back() need at least one character. With the
  // last line, a dot may only stand between other characters: "a.b" passes, ".a", "a." and "a..b"
  // do not.
  if (text.empty() || text.size() > 64 || text.front() == '.' || text.back() == '.') return false;
  for (const char c : text) {
    if (!IsAsciiAlnum(c) && std::string_view("._+-").find(c) == std::string_view::npos) return false;
  }
  return text.find("..") == std::string_view::npos;
}

std::optional<QUrl> MakeMailAddressUrl(std::string_view address) {
  const std::size_t at = address.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  if (!IsPlainLocalPart(address.substr(0, at)) || !IsPlainHostName(address.substr(at + 1))) return std::nullopt;
  QUrl url;
  url.setScheme("mailto");
  url.setPath(QString::fromLatin1(address.data(), static_cast<qsizetype>(address.size())));
  if (!url.isValid()) return std::nullopt;
  return url;
}

}  // namespace

void SetMailHandlerSeam(std::function<void(const QUrl&)> seam) { Seam() = std::move(seam); }

std::optional<QUrl> MakeMailUrl(std::string_view number, std::string_view domain) {
  if (!IsMailLinkAddress(number, domain)) return std::nullopt;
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
  HandToDesktop(*url);
  return true;
}

std::optional<QUrl> MakeDesktopLink(const QUrl& link) {
  if (!link.isValid()) return std::nullopt;
  const QString scheme = link.scheme().toLower();
  if (scheme == "mailto") {
    // One address and nothing else: header fields such as "attach" or "body"
    // would let a page prepare a message the user did not write.
    if (link.hasQuery() || link.hasFragment() || !link.host().isEmpty()) return std::nullopt;
    const QByteArray address = link.path(QUrl::FullyDecoded).toUtf8();
    return MakeMailAddressUrl(std::string_view(address.constData(), static_cast<std::size_t>(address.size())));
  }
  if (scheme != "http" && scheme != "https") return std::nullopt;
  // A user part ("https://bank.example@evil.example/") only disguises the host.
  if (link.host().isEmpty() || !link.userInfo().isEmpty()) return std::nullopt;
  QUrl url;
  url.setScheme(scheme);
  url.setHost(link.host(QUrl::FullyEncoded), QUrl::StrictMode);
  // port() gives -1 when the link names none, and setPort(-1) leaves it out again.
  url.setPort(link.port());
  // Encoded text must be set in a mode that reads escapes: the default mode would take "%2F"
  // literally and turn it into "%252F", another path.
  url.setPath(link.path(QUrl::FullyEncoded), QUrl::StrictMode);
  if (link.hasQuery()) url.setQuery(link.query(QUrl::FullyEncoded), QUrl::StrictMode);
  if (link.hasFragment()) url.setFragment(link.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return url;
}

bool OpenDesktopLink(const QUrl& link) {
  const std::optional<QUrl> url = MakeDesktopLink(link);
  if (!url) return false;
  HandToDesktop(*url);
  return true;
}

}  // namespace numora::platform
