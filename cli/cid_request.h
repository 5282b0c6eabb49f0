// What the caller-ID service reads out of a request before it looks anything
// up: the path with its percent escapes undone (by us, since the HTTP
// library's own unescaping stops at an escaped NUL and would shorten the
// number), which endpoint it names, the caller's number as a telephone
// system sends it, and the access token. No HTTP is parsed here: the library
// hands over the request line's path, the query values and the headers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace numora::cli {

// Undoes the %HH escapes of `raw` (a path, or a value of the query) into
// `out`. Returns an empty reason, or a short one when an escape is
// malformed, a byte is NUL (escaped or not), or the result is not valid
// UTF-8.
std::string_view UnescapePath(std::string_view raw, std::string& out);

// The endpoints of the service.
enum class CidEndpoint {
  kCid,        // /cid/NUMBER, /cid?number=NUMBER: the name of the first row
  kLookup,     // /lookup/NUMBER: every row, as JSON
  kHealth,     // /health: the data's date and the counters
  kNotFound,   // anything else
};

struct CCidRoute {
  CidEndpoint m_nEndpoint = CidEndpoint::kNotFound;
  // The part of the path after "/cid/" or "/lookup/"; empty for "/cid",
  // whose number comes from the query.
  std::string_view m_strNumber;
  bool m_bNumberInPath = false;
};

// The endpoint that the unescaped `path` names.
CCidRoute RouteRequest(std::string_view path);

// What a caller's number turned out to be.
enum class CallerKind {
  kNumber,    // digits to look up
  kWithheld,  // empty, "anonymous" or "非通知": answered with the unknown text
  kInvalid,   // not a number: answered 400 with the reason
};

struct CCallerNumber {
  CallerKind m_nKind = CallerKind::kInvalid;
  std::string m_strWritten;  // the number as sent, in CP932 (kNumber)
  std::string m_strDigits;   // the domestic digits looked up (kNumber)
  std::string_view m_strReason;  // kInvalid: why
};

// The longest number text taken, in bytes; a longer one is no number.
inline constexpr std::size_t kLongestCallerText = 128;

// Reads the UTF-8 text a telephone system sends as the caller's number:
// 0312345678, +81312345678, 81312345678 (E.164 without its plus), with
// hyphens, spaces and parentheses, in full-width digits.
CCallerNumber ReadCallerNumber(std::string_view utf8);

// The domestic digits of a whole CP932 number as people write it, by the
// CLI's --normalize rule; false when the text is not wholly one number.
// The service's one door to that rule.
bool NormalizeCallerNumber(std::string_view cp932, std::string& digits);

// The token of an "Authorization: Bearer TOKEN" header, or nothing.
std::optional<std::string_view> BearerToken(std::string_view authorization);

// Whether `given` is `expected`, in a time that depends on the length of
// `expected` alone, so that the answer's timing tells nothing of how much of
// a guess was right.
bool TokensMatch(std::string_view expected, std::string_view given);

}  // namespace numora::cli
