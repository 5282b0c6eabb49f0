// Conversion between CP932 and other encodings, for the edges of the system
// (terminal text, UTF-16 strings inside dictionary files). The core itself
// keeps CP932 bytes and never converts them.
#pragma once

#include <string>
#include <string_view>

namespace numora {

// CP932 to UTF-8 for display. Bytes with no character (a lone lead byte, an
// unassigned double-byte code) show as U+FFFD; nothing else is lost.
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 to CP932. False when the text is not valid UTF-8 or holds a character
// that CP932 cannot represent; `out` is then unspecified.
bool Utf8ToCp932(std::string_view utf8, std::string& out);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// UTF-16 (little- or big-endian) to UTF-8, for text that arrives in pieces:
// converts the whole units of `utf16` and returns the number of bytes used;
// an odd last byte, or a high surrogate at the end, is left for the next
// piece. An unpaired surrogate becomes U+FFFD. Appends to `out`.
std::size_t Utf16ToUtf8(std::string_view utf16, bool bigEndian, std::string& out);

// UTF-16LE (2 bytes a unit) to CP932. False when a unit sequence is invalid or
// a character has no CP932 form.
bool Utf16LeToCp932(std::string_view utf16le, std::string& out);

}  // namespace numora
