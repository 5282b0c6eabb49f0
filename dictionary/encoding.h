// Conversion between CP932 and other encodings, for the edges of the system
// (terminal text, UTF-16 strings inside dictionary files). The core itself
// keeps CP932 bytes and never converts them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text_scan.h"

namespace numora {

// Whether every byte is ASCII, which reads the same in CP932, UTF-8 and
// Latin-1, so that such text needs no conversion.
bool IsAscii(std::string_view text);

// CP932 to UTF-8 for display. Bytes with no character (a lone lead byte, an
// unassigned double-byte code) show as U+FFFD; nothing else is lost.
std::string Cp932ToUtf8(std::string_view cp932);
// The same, appended to `out`: through iconv for the first texts a process
// converts, by a table once there is bulk.
void AppendCp932AsUtf8(std::string& out, std::string_view cp932);
// The two forms: each character looked up in a table that iconv fills once,
// with ASCII copied a group of bytes at a time; and iconv alone, the form the
// table is built from and held to by its test.
void AppendCp932AsUtf8ByTable(std::string& out, std::string_view cp932);
void AppendCp932AsUtf8Plain(std::string& out, std::string_view cp932);

// The ASCII characters a text format writes otherwise (JSON's quote,
// backslash and control characters, TSV's tab and line ends), so that the
// conversion to UTF-8 can make the format's escapes in the same pass.
class CAsciiEscapes {
 public:
  // `form(b)` is what the ASCII character b is written as; an empty text
  // keeps it as it is.
  // Besides a run of escaped bytes from 00 up, a group scan looks for this
  // many escaped bytes at most; more is a programming error
  // (std::invalid_argument), never a slower scan.
  static constexpr std::size_t kMostSingleBytes = 4;
  // A form is at most this long; a longer one is a programming error too.
  static constexpr std::size_t kLongestForm = 8;

  explicit CAsciiEscapes(const std::function<std::string(unsigned char)>& form);

  std::string_view Form(unsigned char b) const {
    return b < 0x80 ? std::string_view(m_forms[b].data(), m_lengths[b]) : std::string_view();
  }
  // The form of the ASCII character b, copied as kLongestForm bytes to
  // `dst` (its bytes past FormLength(b) mean nothing).
  void CopyForm(unsigned char b, char* dst) const { std::memcpy(dst, m_forms[b].data(), kLongestForm); }
  std::size_t FormLength(unsigned char b) const { return m_lengths[b]; }
  std::size_t LongestForm() const { return m_longest; }
  // The bytes of a group that may be escaped (a bit each, as Match gives).
  uint32_t Marks(const text_scan::ScanGroup& group) const;

 private:
  std::array<std::array<char, kLongestForm>, 0x80> m_forms{};
  std::array<unsigned char, 0x80> m_lengths{};
  std::size_t m_longest = 0;
  unsigned char m_below = 0;  // every byte below this is escaped
  std::vector<char> m_others;  // and these, at most kMostSingleBytes
};

// CP932 to UTF-8 as AppendCp932AsUtf8, with the ASCII characters `escapes`
// names written in their escaped forms. The second byte of a double-byte
// character is part of it, never escaped; after a lead byte that begins no
// character (U+FFFD), the next byte is a character of its own.
void AppendCp932AsUtf8Escaped(std::string& out, std::string_view cp932, const CAsciiEscapes& escapes);

// UTF-8 to CP932. False when the text is not valid UTF-8 (as IsValidUtf8
// tells) or holds a character that CP932 cannot represent; `out` is then
// unspecified. Through iconv for the first texts a process converts, by a
// table once there is bulk. Safe to call from several threads at once.
bool Utf8ToCp932(std::string_view utf8, std::string& out);
// The two forms: each character looked up in a table that iconv fills once
// for the whole Basic Multilingual Plane, with ASCII copied a group of bytes
// at a time and the rare characters without an entry asked of iconv one by
// one; and iconv alone, the form the table is built from and held to by its
// test. Both reuse the storage `out` has.
bool Utf8ToCp932ByTable(std::string_view utf8, std::string& out);
bool Utf8ToCp932Plain(std::string_view utf8, std::string& out);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// UTF-16 (little- or big-endian) to UTF-8, for text that arrives in pieces:
// converts the whole units of `utf16` and returns the number of bytes used;
// an odd last byte, or a high surrogate at the end, is left for the next
// piece. An unpaired surrogate becomes U+FFFD. Appends to `out`.
std::size_t Utf16ToUtf8(std::string_view utf16, bool bigEndian, std::string& out);

// UTF-16LE (2 bytes a unit) to CP932. False when a unit sequence is invalid or
// a character has no CP932 form. Like Utf8ToCp932, by the same table once
// there is bulk, and its two forms beside it.
bool Utf16LeToCp932(std::string_view utf16le, std::string& out);
bool Utf16LeToCp932ByTable(std::string_view utf16le, std::string& out);
bool Utf16LeToCp932Plain(std::string_view utf16le, std::string& out);

}  // namespace numora
