// The desktop's mail handler for "mailto:" addresses. The number and the
// mail domain come from data files, so an address is only ever built when
// the number is ASCII digits and the domain a plain host name (letters,
// digits, dots, hyphens): nothing in them can add a header, a parameter or
// another recipient. The address goes to the desktop as a URL, never
// through a shell or a command line. Tests capture it through the seam.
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

// While set, OpenMailLink hands the URL here instead of to the desktop.
void SetMailHandlerSeam(std::function<void(const QUrl& url)> seam);

}  // namespace numora::platform
