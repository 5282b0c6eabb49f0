// Which rows may become a mail link. A carrier's mail domain comes from a
// data file, so only a plain host name (labels of ASCII letters, digits and
// hyphens, joined by single dots) may go into a "mailto:" address; anything
// else (a space, "?body=", "javascript:", a full-width letter) would either
// make no address or smuggle something into the message. This is the one
// rule: the list asks it whether a row shows the mail card, and the mail
// handler asks it before it hands an address to the desktop, so that a card
// is shown exactly where a click opens mail.
//
// The row's kind itself (kindMail, what Save, Copy and numora-cli --kinds
// report) does not depend on it.
#pragma once

#include <cstdint>
#include <string_view>

namespace numora {

// Labels of ASCII letters, digits and hyphens, joined by single dots; at most
// 253 bytes.
bool IsPlainHostName(std::string_view text);

// Whether "mailto:" `number` "@" `domain` is an address a click may open:
// the number is ASCII digits and the domain a plain host name.
bool IsMailLinkAddress(std::string_view number, std::string_view domain);

// The kind a row is shown as (its icon, what a screen reader says): a
// kindMail row whose address may not be opened shows as the handset of its
// 090 or 070 number; every other row as its kind.
int32_t ShownKind(int32_t kind, std::string_view number, std::string_view domain);

}  // namespace numora
