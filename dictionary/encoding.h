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

// UTF-16LE (2 bytes a unit) to CP932. False when a unit sequence is invalid or
// a character has no CP932 form.
bool Utf16LeToCp932(std::string_view utf16le, std::string& out);

}  // namespace numora
