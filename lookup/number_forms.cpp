#include "number_forms.h"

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

Char Classify(std::string_view text, std::size_t pos) {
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

}  // namespace

bool NormalizeNumber(std::string_view written, std::string& digits) {
  digits.clear();
  // Never more digits than bytes: room taken once, so a long number is not
  // copied again and again as the digits grow.
  digits.reserve(written.size());
  std::size_t pos = 0;
  bool plus = false;
  // Separators may stand before the "+", as in "(+81) 3-1234-5678".
  while (pos < written.size()) {
    const Char c = Classify(written, pos);
    if (c.cls == CharClass::kSeparator) {
      pos += c.length;
      continue;
    }
    if (c.cls == CharClass::kPlus) {
      plus = true;
      pos += c.length;
    }
    break;
  }
  while (pos < written.size()) {
    const Char c = Classify(written, pos);
    if (c.cls == CharClass::kDigit) {
      digits.push_back(c.digit);
    } else if (c.cls != CharClass::kSeparator) {
      break;
    }
    pos += c.length;
  }
  // The international forms: after the country code 81 comes the number
  // without its trunk 0, which people still write as "(0)" or even "0".
  std::size_t national = std::string::npos;
  if (plus) {
    if (!digits.starts_with("81")) {
      digits.clear();
      return false;
    }
    national = 2;
  } else if (digits.starts_with("0081")) {
    national = 4;
  }
  if (national != std::string::npos) {
    if (national < digits.size() && digits[national] == '0') ++national;
    digits.replace(0, national, "0");
    if (digits == "0") digits.clear();
  }
  return !digits.empty();
}

bool MayBeWrittenNumber(std::string_view field) {
  if (field.empty()) return false;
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
