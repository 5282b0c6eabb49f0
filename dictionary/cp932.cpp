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

std::size_t PieceEnd(std::string_view text, std::size_t from, std::size_t size) {
  if (size >= text.size() - from) return text.size();
  const std::size_t target = from + size;
  // Any byte below 0x40 is neither a lead byte nor a trail byte, so a
  // character ends with it: a boundary follows it, whatever stands before.
  // Most texts have one close below the target; only a run without one
  // is walked from the start.
  const std::size_t lookBack = std::min<std::size_t>(size, 256);
  for (std::size_t i = target; i > target - lookBack; --i) {
    if (static_cast<unsigned char>(text[i - 1]) < 0x40) return i;
  }
  std::size_t i = from;
  while (i < target) {
    const bool pair = IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
                      IsTrailByte(static_cast<unsigned char>(text[i + 1]));
    i += pair ? 2 : 1;
  }
  return i;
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

namespace {

// Writes the characters before the first zero byte to `out` in reverse order,
// as if that run ended at `end`, and returns where the run ends. A lead byte
// takes the byte after it as its second unless that byte is the zero byte or
// past the text; this is the one place that pairs bytes for the reversal.
std::size_t PlaceRunReversed(const char* in, std::size_t n, std::size_t end, char* out) {
  std::size_t i = 0;
  while (i < n && in[i] != '\0') {
    if (IsLeadByte(static_cast<unsigned char>(in[i])) && i + 1 < n && in[i + 1] != '\0') {
      out[end - i - 2] = in[i];
      out[end - i - 1] = in[i + 1];
      i += 2;
    } else {
      out[end - i - 1] = in[i];
      ++i;
    }
  }
  return i;
}

}  // namespace

std::string ReverseChars(std::string_view text) {
  std::string out(text.size(), '\0');
  ReverseCharsTo(text, out.data());
  return out;
}

void ReverseCharsTo(std::string_view text, char* out) {
  // Values seldom hold a zero byte, so the characters are placed at once as
  // if the run were the whole text; a zero byte shows where the run really
  // ends, and the run is placed again against that end.
  const std::size_t n = text.size();
  const char* in = text.data();
  const std::size_t run = PlaceRunReversed(in, n, n, out);
  if (run == n) return;
  PlaceRunReversed(in, n, run, out);
  std::copy(in + run, in + n, out + run);
}

bool ReverseCharsRoundTrips(std::string_view text) {
  // Only the run before the first zero byte is reversed.
  const std::string_view run = text.substr(0, text.find('\0'));
  const std::size_t last = run.size() - 1;
  if (run.size() < 2 || !IsLeadByte(static_cast<unsigned char>(run[last])) || IsSecondByte(run, 0, last)) {
    return true;
  }
  // Rare: the run ends in a lone lead byte. The mispaired bytes may still
  // happen to come back in place (82 82 82), so the two reversals decide.
  return ReverseChars(ReverseChars(text)) == text;
}

}  // namespace numora::cp932
