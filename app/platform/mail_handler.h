// The desktop's handlers for mail and web addresses: the list's mail links
// and the links of the help pages. Addresses come from data files and pages
// on disk, so each is rebuilt in a plain form before it leaves the program:
// a list's mail link only when the number is ASCII digits and the domain a
// plain host name (the core's one rule, mail_link.h, which the list asks
// too before it shows a mail card); a page's link only for
// http and https with a host and no user part, or for a mailto of one plain
// address with no header fields (no subject, body, cc or attachment can be
// smuggled in). The address goes to the desktop as a URL, never through a
// shell or a command line. Tests capture it through the seam.
#pragma once

#include <QUrl>
#include <functional>
#include <optional>
#include <string_view>

namespace numora::platform {

// "mailto:" number "@" domain, or nothing when either part is unsafe.
std::optional<QUrl> MakeMailUrl(std::string_view number, std::string_view domain);

// Hands the address to the desktop; false (and nothing opened) when it is
// unsafe. The desktop's own result is not looked at.
bool OpenMailLink(std::string_view number, std::string_view domain);

// The plain form of a link that may leave the program (http, https, mailto),
// or nothing when it is any other kind or unsafe.
std::optional<QUrl> MakeDesktopLink(const QUrl& link);

// Hands a page's web or mail link to the desktop; false (and nothing
// opened) when MakeDesktopLink refuses it.
bool OpenDesktopLink(const QUrl& link);

// While set, the desktop handlers hand the URL here instead of to the
// desktop.
void SetMailHandlerSeam(std::function<void(const QUrl& url)> seam);

}  // namespace numora::platform
