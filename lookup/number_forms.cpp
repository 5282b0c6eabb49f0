#include "number_forms.h"

#include <algorithm>

#include "cp932.h"

namespace numora {

namespace {

// What one character of a written number is.
enum class CharClass { kDigit, kSeparator, kPlus, kOther };

struct Char {
  CharClass cls = CharClass::kOther;
  char digit = 0;          // for kDigit
  std::size_t length = 1;  // bytes
  bool hyphen = false;     // a separator that people write as a hyphen
};

// Inlined: it runs once for each character of every field a harvest looks at.
[[gnu::always_inline]] inline Char Classify(std::string_view text, std::size_t pos) {
  Char c;
  c.length = cp932::CharLength(text, pos);
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (c.length == 1) {
    if (cp932::IsDigitByte(b0)) {
      c.cls = CharClass::kDigit;
      c.digit = static_cast<char>(b0);
    } else if (b0 == '-' || b0 == ' ' || b0 == '\t' || b0 == '.' || b0 == '(' || b0 == ')' || b0 == 0xB0) {
      c.cls = CharClass::kSeparator;  // 0xB0: the half-width long-vowel mark
      c.hyphen = b0 == '-' || b0 == 0xB0;
    } else if (b0 == '+') {
      c.cls = CharClass::kPlus;
    }
    return c;
  }
  const auto b1 = static_cast<unsigned char>(text[pos + 1]);
  if (b0 == 0x82 && b1 >= 0x4F && b1 <= 0x58) {  // ０ to ９
    c.cls = CharClass::kDigit;
    c.digit = static_cast<char>('0' + (b1 - 0x4F));
    return c;
  }
  if (b0 != 0x81) return c;
  switch (b1) {
    case 0x5B:  // ー
    case 0x5C:  // ―
    case 0x5D:  // ‐
    case 0x7C:  // －
      c.cls = CharClass::kSeparator;
      c.hyphen = true;
      break;
    case 0x40:  // full-width space
    case 0x44:  // ．
    case 0x69:  // （
    case 0x6A:  // ）
      c.cls = CharClass::kSeparator;
      break;
    case 0x7B:  // ＋
      c.cls = CharClass::kPlus;
      break;
    default:
      break;
  }
  return c;
}

// The letter at `pos` as a lower-case ASCII letter, full-width letters
// included, or 0 when it is none; `length` is set to its bytes.
char LetterAt(std::string_view text, std::size_t pos, std::size_t& length) {
  length = cp932::CharLength(text, pos);
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (length == 1) {
    if (b0 >= 'A' && b0 <= 'Z') return static_cast<char>(b0 - 'A' + 'a');
    if (b0 >= 'a' && b0 <= 'z') return static_cast<char>(b0);
    return 0;
  }
  const auto b1 = static_cast<unsigned char>(text[pos + 1]);
  if (b0 != 0x82) return 0;
  if (b1 >= 0x60 && b1 <= 0x79) return static_cast<char>('a' + (b1 - 0x60));  // Ａ to Ｚ
  if (b1 >= 0x81 && b1 <= 0x9A) return static_cast<char>('a' + (b1 - 0x81));  // ａ to ｚ
  return 0;
}

// The length of the word of ASCII or full-width letters at `pos` when, in
// lower case, it is `word` and no letter follows; 0 otherwise.
std::size_t LatinWordAt(std::string_view text, std::size_t pos, std::string_view word) {
  std::size_t at = pos;
  for (const char expected : word) {
    if (at >= text.size()) return 0;
    std::size_t length = 0;
    if (LetterAt(text, at, length) != expected) return 0;
    at += length;
  }
  std::size_t length = 0;
  if (at < text.size() && LetterAt(text, at, length) != 0) return 0;
  return at - pos;
}

// The label words, longest first where one begins another: 電話番号, 電話,
// 携帯電話, 携帯, in CP932.
constexpr std::string_view kLabelWords[] = {"\x93\x64\x98\x62\x94\xD4\x8D\x86", "\x8C\x67\x91\xD1\x93\x64\x98\x62",
                                            "\x93\x64\x98\x62", "\x8C\x67\x91\xD1"};

bool IsLabelSpace(std::string_view text, std::size_t pos) {
  return text[pos] == ' ' || text[pos] == '\t' || text.substr(pos).starts_with("\x81\x40");
}

// The length of the leading label of `text`, its punctuation (".", ":",
// and their full-width forms) and the spaces after it included; 0 when the
// text begins with none.
std::size_t LabelLength(std::string_view text) {
  if (text.empty()) return 0;
  // Most texts begin with a digit or a word that is no label: one look at
  // their first character turns them away.
  const auto b0 = static_cast<unsigned char>(text[0]);
  const auto b1 = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
  const bool mayBeLabel = b0 == 'T' || b0 == 't' || b0 == 'F' || b0 == 'f' ||
                          (b0 == 0x82 && (b1 == 0x73 || b1 == 0x94 || b1 == 0x65 || b1 == 0x86)) ||  // ＴｔＦｆ
                          (b0 == 0x93 && b1 == 0x64) || (b0 == 0x8C && b1 == 0x67);                  // 電 携
  if (!mayBeLabel) return 0;
  std::size_t at = 0;
  for (const std::string_view latin : {std::string_view("tel"), std::string_view("fax")}) {
    at = LatinWordAt(text, 0, latin);
    if (at != 0) break;
  }
  if (at == 0) {
    for (const std::string_view word : kLabelWords) {
      if (text.starts_with(word)) {
        at = word.size();
        break;
      }
    }
  }
  if (at == 0) return 0;
  if (at < text.size() && (text[at] == '.' || text[at] == ':')) {
    ++at;
  } else if (text.substr(at).starts_with("\x81\x44") || text.substr(at).starts_with("\x81\x46")) {  // ． ：
    at += 2;
  }
  while (at < text.size() && IsLabelSpace(text, at)) at += text[at] == '\x81' ? 2 : 1;
  return at;
}

// Whether an extension's mark stands at `pos`: 内線, 内, 代表, 代 before a
// closing bracket, or the word "ext".
bool IsExtensionMark(std::string_view text, std::size_t pos) {
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with("\x93\xE0") || rest.starts_with("\x91\xE3\x95\x5C")) return true;  // 内(線), 代表
  if (rest.starts_with("\x91\xE3") &&
      (rest.substr(2).starts_with(")") || rest.substr(2).starts_with("\x81\x6A"))) {  // 代) 代）
    return true;
  }
  return LatinWordAt(text, pos, "ext") != 0;
}

// The extension that follows a number ending at `end`: from its mark (or
// the opening bracket just before it) to the end of the text, without
// trailing white space; empty when no mark follows.
std::string_view ExtensionAfter(std::string_view text, std::size_t end) {
  std::size_t pos = end;
  std::size_t bracket = std::string_view::npos;
  while (pos < text.size()) {
    if (IsLabelSpace(text, pos) || text[pos] == '-') {
      pos += text[pos] == '\x81' ? 2 : 1;
      continue;
    }
    if (bracket == std::string_view::npos && (text[pos] == '(' || text.substr(pos).starts_with("\x81\x69"))) {
      bracket = pos;
      pos += text[pos] == '(' ? 1 : 2;
      continue;
    }
    break;
  }
  if (pos >= text.size() || !IsExtensionMark(text, pos)) return {};
  return cp932::TrimRight(text.substr(bracket != std::string_view::npos ? bracket : pos));
}

}  // namespace

namespace {

// One pass over a written number: where its label ends and its last digit
// ends, and how many digits of the international forms' prefix it holds.
struct CScan {
  std::size_t label = 0;
  std::size_t end = 0;      // just after the last digit
  bool plus = false;
  std::size_t count = 0;    // digits
  char first[5] = {};       // the first five of them
  // How many leading digits the domestic 0 replaces (+81 and 0081, with a
  // written trunk 0), or 0 for none; npos for a country other than Japan.
  std::size_t national = 0;
};

// Scans `written`, appending its digits to `digits` when that is not null.
CScan ScanWrittenNumber(std::string_view written, std::string* digits) {
  CScan scan;
  scan.label = LabelLength(written);
  std::size_t pos = scan.label;
  // Separators may stand before the "+", as in "(+81) 3-1234-5678".
  while (pos < written.size()) {
    const Char c = Classify(written, pos);
    if (c.cls == CharClass::kSeparator) {
      pos += c.length;
      continue;
    }
    if (c.cls == CharClass::kPlus) {
      scan.plus = true;
      pos += c.length;
    }
    break;
  }
  scan.end = pos;
  while (pos < written.size()) {
    const Char c = Classify(written, pos);
    if (c.cls == CharClass::kDigit) {
      if (scan.count < sizeof scan.first) scan.first[scan.count] = c.digit;
      ++scan.count;
      if (digits != nullptr) digits->push_back(c.digit);
      scan.end = pos + c.length;
    } else if (c.cls != CharClass::kSeparator) {
      break;
    }
    pos += c.length;
  }
  // The international forms: after the country code 81 comes the number
  // without its trunk 0, which people still write as "(0)" or even "0".
  const std::string_view first(scan.first, std::min(scan.count, sizeof scan.first));
  if (scan.plus) {
    if (!first.starts_with("81")) {
      scan.national = std::string::npos;
      return scan;
    }
    scan.national = 2;
  } else if (first.starts_with("0081")) {
    scan.national = 4;
  }
  if (scan.national != 0 && scan.national < first.size() && first[scan.national] == '0') ++scan.national;
  return scan;
}

// Whether the scan found a number: digits that are more than a country
// prefix, of Japan.
bool IsNumber(const CScan& scan) { return scan.national != std::string::npos && scan.count > scan.national; }

// The domestic digits of `written` into `digits` (empty when it holds no
// number), and how it was scanned.
bool DigitsOf(std::string_view written, std::string& digits, CScan& scan) {
  digits.clear();
  // Never more digits than bytes: room taken once, so a long number is not
  // copied again and again as the digits grow.
  digits.reserve(written.size());
  scan = ScanWrittenNumber(written, &digits);
  if (!IsNumber(scan)) {
    digits.clear();
    return false;
  }
  if (scan.national != 0) {
    // The international prefix becomes the domestic 0: its last digit turns
    // into it, the rest goes. (A replace by "0" here makes GCC 12 warn of
    // overlapping copies that cannot happen.)
    digits.erase(0, scan.national - 1);
    digits[0] = '0';
  }
  return true;
}

}  // namespace

bool SplitWrittenNumber(std::string_view written, CWrittenParts& parts) {
  parts.label = {};
  parts.extension = {};
  CScan scan;
  if (!DigitsOf(written, parts.digits, scan)) return false;
  parts.label = written.substr(0, scan.label);
  parts.extension = ExtensionAfter(written, scan.end);
  return true;
}

std::string_view WrittenExtension(std::string_view written) {
  // Every extension's mark holds one of these bytes (e of ext, the lead
  // bytes of 内 and 代, and of the full-width ｅ): a number written without
  // any, as most are, has no extension, and is not scanned again.
  bool marked = false;
  for (const char c : written) {
    if (c == 'e' || c == 'E' || c == '\x82' || c == '\x93' || c == '\x91') {
      marked = true;
      break;
    }
  }
  if (!marked) return {};
  const CScan scan = ScanWrittenNumber(written, nullptr);
  return IsNumber(scan) ? ExtensionAfter(written, scan.end) : std::string_view();
}

bool NormalizeNumber(std::string_view written, std::string& digits) {
  // SplitWrittenNumber without looking for the extension: the harvest asks
  // this for every field that may be a number.
  CScan scan;
  return DigitsOf(written, digits, scan);
}

bool MayBeWrittenNumber(std::string_view field) {
  if (field.empty()) return false;
  const std::size_t label = LabelLength(field);
  if (label != 0) {
    field.remove_prefix(label);
    if (field.empty()) return false;
  }
  const Char c = Classify(field, 0);
  return c.cls == CharClass::kDigit || c.cls == CharClass::kPlus || field[0] == '(' ||
         field.starts_with("\x81\x69");
}

std::string FoldNumberWidths(std::string_view typed) {
  std::string folded;
  folded.reserve(typed.size());
  for (std::size_t pos = 0; pos < typed.size();) {
    const Char c = Classify(typed, pos);
    if (c.length == 2 && c.cls == CharClass::kDigit) {
      folded.push_back(c.digit);
    } else if (c.hyphen) {
      folded.push_back('-');
    } else {
      folded.append(typed.substr(pos, c.length));
    }
    pos += c.length;
  }
  return folded;
}

}  // namespace numora
