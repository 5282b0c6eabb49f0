#include "cid_request.h"

#include "encoding.h"
#include "number_forms.h"

namespace numora::cli {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsAsciiCaseless(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// What telephone systems send for a caller who withholds the number.
bool IsWithheld(std::string_view text) {
  return text.empty() || EqualsAsciiCaseless(text, "anonymous") || text == "\xE9\x9D\x9E\xE9\x80\x9A\xE7\x9F\xA5";
}

CCallerNumber Invalid(std::string_view reason) {
  CCallerNumber n;
  n.m_nKind = CallerKind::kInvalid;
  n.m_strReason = reason;
  return n;
}

}  // namespace

std::string_view UnescapePath(std::string_view raw, std::string& out) {
  out.clear();
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '%') {
      if (i + 2 >= raw.size()) return "a percent escape is cut short";
      const int h = HexValue(raw[i + 1]);
      const int l = HexValue(raw[i + 2]);
      if (h < 0 || l < 0) return "a percent escape is not two hexadecimal digits";
      c = static_cast<char>(h * 16 + l);
      i += 2;
    }
    if (c == '\0') return "a NUL byte (%00) in the path or number";
    out.push_back(c);
  }
  if (!IsValidUtf8(out)) return "the path or number is not valid UTF-8";
  return {};
}

CCidRoute RouteRequest(std::string_view path) {
  CCidRoute route;
  const auto under = [&](std::string_view prefix, CidEndpoint endpoint) {
    if (!path.starts_with(prefix)) return false;
    route.m_nEndpoint = endpoint;
    route.m_strNumber = path.substr(prefix.size());
    route.m_bNumberInPath = true;
    return true;
  };
  if (path == "/cid") {
    route.m_nEndpoint = CidEndpoint::kCid;
  } else if (path == "/health") {
    route.m_nEndpoint = CidEndpoint::kHealth;
  } else if (!under("/cid/", CidEndpoint::kCid)) {
    under("/lookup/", CidEndpoint::kLookup);
  }
  return route;
}

bool NormalizeCallerNumber(std::string_view cp932, std::string& digits) {
  if (!NormalizeNumber(cp932, digits)) return false;
  // The rule ends a number at the first character that is no part of one,
  // where a whole-text answer must refuse "03/../etc". A digit put after the
  // text reaches the digits only when nothing stopped the rule before it.
  std::string probe(cp932);
  probe.push_back('0');
  std::string probed;
  return NormalizeNumber(probe, probed) && probed.size() == digits.size() + 1 && probed.starts_with(digits);
}

CCallerNumber ReadCallerNumber(std::string_view utf8) {
  const std::string_view text = Trimmed(utf8);
  if (IsWithheld(text)) {
    CCallerNumber n;
    n.m_nKind = CallerKind::kWithheld;
    return n;
  }
  if (text.size() > kLongestCallerText) return Invalid("too long to be a telephone number");
  CCallerNumber n;
  // Telephone systems hand on E.164 without its plus: 81312345678. A
  // domestic number never begins with 8, so the two cannot be confused.
  const bool e164 = text.starts_with("81");
  std::string cp932;
  if (!Utf8ToCp932(text, cp932)) return Invalid("not a telephone number");
  std::string international;
  if (e164) {
    international.push_back('+');
    international += cp932;
  }
  if (!NormalizeCallerNumber(e164 ? international : cp932, n.m_strDigits)) return Invalid("not a telephone number");
  n.m_strWritten = std::move(cp932);
  n.m_nKind = CallerKind::kNumber;
  return n;
}

std::optional<std::string_view> BearerToken(std::string_view authorization) {
  const std::string_view header = Trimmed(authorization);
  if (header.size() < 7 || !EqualsAsciiCaseless(header.substr(0, 6), "bearer") || !IsBlank(header[6])) {
    return std::nullopt;
  }
  return Trimmed(header.substr(7));
}

bool TokensMatch(std::string_view expected, std::string_view given) {
  // Every byte of the expected token is looked at whatever the guess, and
  // no branch depends on a byte.
  unsigned char diff = expected.size() == given.size() ? 0 : 1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= static_cast<unsigned char>(static_cast<unsigned char>(expected[i]) ^ g);
  }
  return diff == 0 && !expected.empty();
}

}  // namespace numora::cli
