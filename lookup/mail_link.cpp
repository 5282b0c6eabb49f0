/*
 * Tests whether a number and a domain can form a mail address, and picks a handset kind to show
 * for a mail row that fails the test.
 */
#include "mail_link.h"

#include "result_entry.h"

namespace numora {

namespace {

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsAsciiDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool IsPlainHostName(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  // True while the current label has no character yet, so ".a" and "a..b" fail at a dot and "a."
  // fails at the final return.
  bool labelStart = true;
  for (const char c : text) {
    if (c == '.') {
      if (labelStart) return false;  // an empty label
      labelStart = true;
      continue;
    }
    if (!IsAsciiAlnum(c) && c != '-') return false;
    labelStart = false;
  }
  return !labelStart;
}

bool IsMailLinkAddress(std::string_view number, std::string_view domain) {
  return IsAsciiDigits(number) && IsPlainHostName(domain);
}

int32_t ShownKind(int32_t kind, std::string_view number, std::string_view domain) {
  if (kind != kindMail || IsMailLinkAddress(number, domain)) return kind;
  // Whatever does not begin with 070, an empty number included, shows as kind090.
  return number.starts_with("070") ? kind070 : kind090;
}

}  // namespace numora
