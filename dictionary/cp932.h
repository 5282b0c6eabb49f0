// Character stepping over Shift-JIS (code page 932) byte strings.
//
// Every character-aware step of the system (comma search, white-space
// trimming, digit runs, character reversal) walks text through these helpers,
// so that a double-byte character is always treated as one unit and invalid
// bytes are carried through unchanged instead of being dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace numora::cp932 {

// 0x81-0x9F and 0xE0-0xFC start a double-byte character.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// 0x40-0x7E and 0x80-0xFC can follow a lead byte in an assigned character.
// Only conversion cares: the stepping rules take any byte after a lead byte.
constexpr bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The system's white space: the single bytes 0x20 and 0x09 to 0x0D.
constexpr bool IsWhiteByte(unsigned char b) { return b == 0x20 || (b >= 0x09 && b <= 0x0D); }

constexpr bool IsDigitByte(unsigned char b) { return b >= '0' && b <= '9'; }

// Byte length of the character that starts at `pos` (pos < text.size()): a
// lead byte takes the byte after it, whatever that byte is; a lead byte that is
// the last byte of the text stands alone.
inline std::size_t CharLength(std::string_view text, std::size_t pos) {
  return IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// Where to end a piece of `text` that begins at the character boundary
// `from`: a character boundary after at most `size` bytes (`size` + 1 when a
// character stands across that point), or the end of the text. Characters
// are read as the conversion to UTF-8 and the escapers read them: a lead
// byte and a byte of the trail range after it are one character, any other
// byte stands alone. A long text handled piece by piece from there gives the
// bytes it gives whole. `size` must be at least 1.
std::size_t PieceEnd(std::string_view text, std::size_t from, std::size_t size);

// Position of the first single-byte character `c` at or after `from` (which
// must be a character boundary), never matching the second byte of a
// double-byte character. npos when there is none.
std::size_t FindChar(std::string_view text, char c, std::size_t from = 0);

// Whether the byte at `pos` is the second byte of a double-byte character,
// `from` (<= pos) being a character boundary.
inline bool IsSecondByte(std::string_view text, std::size_t from, std::size_t pos) {
  // A byte that cannot start a character ends one either way, so a boundary
  // follows it; from there the lead-range bytes pair up, and `pos` is a
  // second byte when an odd number of them stand right before it.
  std::size_t k = pos;
  while (k > from && IsLeadByte(static_cast<unsigned char>(text[k - 1]))) --k;
  return ((pos - k) & 1) != 0;
}

// Text without its leading / trailing white space characters.
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);

// Number of leading bytes that are ASCII digits. Digits are single bytes and a
// lead byte is never a digit, so the byte run equals the character run.
std::size_t LeadingDigitCount(std::string_view text);

// Reverses the order of the characters up to the first zero byte; each
// double-byte character keeps its two bytes in order, a lead byte at the end
// of that run stands alone, and the zero byte and everything after it stay in
// place. Applying it twice gives well-formed text back unchanged.
std::string ReverseChars(std::string_view text);
// The same, written to `out` (room for text.size() bytes, not overlapping).
void ReverseCharsTo(std::string_view text, char* out);
// Whether reversing twice gives `text` back. It can fail only when the run
// before the first zero byte has two or more characters and its last is a
// lead byte standing alone: reversed, that byte comes first and takes the
// byte after it as its second (ab 82 comes back as a 82 b). Costs no copy
// unless the text ends so.
bool ReverseCharsRoundTrips(std::string_view text);
// ReverseCharsRoundTrips for a text known to hold no zero byte (all values of
// a source whose bytes hold none): the whole text is the run, so no zero byte
// is searched for, and the last byte alone decides nearly every text. The
// build asks it of every value it imports.
inline bool ReverseCharsRoundTripsWithoutZero(std::string_view text) {
  const std::size_t last = text.size() - 1;
  if (text.size() < 2 || !IsLeadByte(static_cast<unsigned char>(text[last])) || IsSecondByte(text, 0, last)) {
    return true;
  }
  return ReverseCharsRoundTrips(text);
}

}  // namespace numora::cp932
