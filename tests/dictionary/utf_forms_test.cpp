// Telling well-formed UTF-8, and UTF-16 arriving in pieces.
#include <gtest/gtest.h>

#include <string>

#include "encoding.h"

namespace numora {
namespace {

TEST(IsValidUtf8, Table) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"abc", true},
      {"\xE5\xB1\xB1", true},          // 山
      {"\xF0\x9F\x98\x80", true},      // an emoji
      {"\xC0\xAF", false},             // overlong
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // a surrogate
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xE5\xB1", false},             // cut short
      {"\x8E\x52\x93\x63", false},     // CP932 山田
      {"\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(Utf16ToUtf8, PiecesAndEndianness) {
  std::string out;
  // 山 (U+5C71) little-endian, then half of "0".
  EXPECT_EQ(Utf16ToUtf8(std::string("\x71\x5C" "0", 3), false, out), 2u);
  EXPECT_EQ(out, "\xE5\xB1\xB1");
  out.clear();
  EXPECT_EQ(Utf16ToUtf8(std::string("\x5C\x71\x00\x30", 4), true, out), 4u);
  EXPECT_EQ(out, "\xE5\xB1\xB1" "0");
  // A pair split between pieces waits for its second half.
  out.clear();
  EXPECT_EQ(Utf16ToUtf8(std::string("\x3D\xD8", 2), false, out), 0u);
  EXPECT_EQ(Utf16ToUtf8(std::string("\x3D\xD8\x00\xDE", 4), false, out), 4u);
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
  // Unpaired halves become U+FFFD.
  out.clear();
  EXPECT_EQ(Utf16ToUtf8(std::string("\x00\xDE\x3D\xD8\x41\x00", 6), false, out), 6u);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD" "A");
}

}  // namespace
}  // namespace numora
