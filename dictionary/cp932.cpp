#include "cp932.h"

#include <algorithm>

namespace numora::cp932 {

std::size_t FindChar(std::string_view text, char c, std::size_t from) {
  const std::size_t n = text.size();
  std::size_t i = from;
  while (i < n) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(b)) {
      i += 2;  // a lead byte at the very end also ends the search
      continue;
    }
    if (text[i] == c) return i;
    ++i;
  }
  return std::string_view::npos;
}

std::string_view TrimLeft(std::string_view text) {
  // A double-byte character is never white space, so the scan can stop at the
  // first byte that is not a white single byte.
  std::size_t i = 0;
  while (i < text.size() && IsWhiteByte(static_cast<unsigned char>(text[i]))) ++i;
  return text.substr(i);
}

std::string_view TrimRight(std::string_view text) {
  // Character boundaries are only known from the start, so walk forwards and
  // remember where the last non-white character ended.
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharLength(text, i);
    if (len == 2 || !IsWhiteByte(static_cast<unsigned char>(text[i]))) end = i + len;
    i += len;
  }
  return text.substr(0, end);
}

std::size_t LeadingDigitCount(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsDigitByte(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

std::string ReverseChars(std::string_view text) {
  std::string out(text);
  ReverseCharsInPlace(out);
  return out;
}

void ReverseCharsInPlace(std::string& text) {
  // Swap the two bytes of every double-byte character first (walking the
  // text forwards, which is the only way to find the characters), then
  // reverse the run up to the first zero byte: each character comes out with
  // its bytes in their original order.
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] != '\0') {
    if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < n && text[i + 1] != '\0') {
      std::swap(text[i], text[i + 1]);
      i += 2;
    } else {
      ++i;
    }
  }
  std::reverse(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace numora::cp932

namespace numora::cp932 {

void ReverseCharsTo(std::string_view text, char* out) {
  // Find where the reversed run ends first (characters are only known from
  // the front), then place each character at its mirrored position.
  const std::size_t n = text.size();
  std::size_t run = 0;
  while (run < n && text[run] != '\0') {
    run += IsLeadByte(static_cast<unsigned char>(text[run])) && run + 1 < n && text[run + 1] != '\0' ? 2 : 1;
  }
  for (std::size_t i = 0; i < run;) {
    if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < n && text[i + 1] != '\0') {
      out[run - i - 2] = text[i];
      out[run - i - 1] = text[i + 1];
      i += 2;
    } else {
      out[run - i - 1] = text[i];
      ++i;
    }
  }
  if (run < n) std::copy(text.begin() + static_cast<std::ptrdiff_t>(run), text.end(), out + run);
}

}  // namespace numora::cp932
