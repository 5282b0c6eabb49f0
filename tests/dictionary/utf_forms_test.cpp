// CP932 shown as UTF-8, telling well-formed UTF-8, and UTF-16 arriving in
// pieces.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "encoding.h"

namespace numora {
namespace {

TEST(Cp932ToUtf8, Table) {
  struct Case {
    std::string cp932;
    std::string utf8;
  };
  const Case cases[] = {
      {"", ""},
      {"abc\\~", "abc\\~"},                                   // ASCII as it is
      {"\x8E\x52\x93\x63", "\xE5\xB1\xB1\xE7\x94\xB0"},           // 山田
      {"\xB1", "\xEF\xBD\xB1"},                               // half-width katakana
      {"\x87\x40", "\xE2\x91\xA0"},                           // a circled one
      {"03-\x93\x8C\x8B\x9E", "03-\xE6\x9D\xB1\xE4\xBA\xAC"},    // ASCII, then 東京
      {"\x8E", "\xEF\xBF\xBD"},                               // a lead byte at the end
      {"\x8E" " 1", "\xEF\xBF\xBD" " 1"},                     // a lead byte before no trail byte
      {"\x85\x40" "a", "\xEF\xBF\xBD" "a"},                   // an unassigned pair, whole
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.cp932;
    std::string table = "x";
    AppendCp932AsUtf8ByTable(table, c.cp932);
    EXPECT_EQ(table, "x" + c.utf8) << c.cp932;
    std::string plain = "x";
    AppendCp932AsUtf8Plain(plain, c.cp932);
    EXPECT_EQ(plain, "x" + c.utf8) << c.cp932;
  }
}

// The table-driven conversion is held to iconv's over every byte pair, each
// between ASCII and at the ends of the text, and over random byte strings.
TEST(Cp932ToUtf8, TableAgreesWithIconv) {
  const auto both = [](const std::string& text) {
    std::string plain;
    AppendCp932AsUtf8Plain(plain, text);
    std::string fast;
    AppendCp932AsUtf8ByTable(fast, text);
    return std::make_pair(plain, fast);
  };
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string pair = {static_cast<char>(a), static_cast<char>(b)};
      for (const std::string& text : {pair, "a" + pair + "b", "\x8E\x52" + pair, pair + "\x8E"}) {
        const auto [plain, fast] = both(text);
        ASSERT_EQ(fast, plain) << std::hex << a << " " << b;
      }
    }
  }
  uint64_t state = 7;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(state % 64);
    for (int k = 0; k < length; ++k) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      text.push_back(static_cast<char>(state >> 56));
    }
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const auto [plain, fast] = both(text);
    ASSERT_EQ(fast, plain) << round;
  }
}

// As many escaped characters as a group scan looks for at once: the escapes
// land only outside characters. One more is refused, never a slower scan.
TEST(Cp932ToUtf8, EscapesOfManyCharacters) {
  const auto escaping = [](std::string_view set) {
    return [set](unsigned char c) {
      return set.find(static_cast<char>(c)) != std::string_view::npos ? std::string("<") + static_cast<char>(c) + ">"
                                                                       : std::string();
    };
  };
  static_assert(CAsciiEscapes::kMostSingleBytes == 4);
  EXPECT_THROW(CAsciiEscapes(escaping("abf\\c")), std::invalid_argument);
  const CAsciiEscapes upper(escaping("abf\\"));
  std::string out;
  // 表 ends in a backslash byte; 斬 (8E 61) ends in 'a'.
  AppendCp932AsUtf8Escaped(out, "a\x95\x5C" "b\x8E\x61xyzxyzxyzxyzxyz\\f\x8E", upper);
  EXPECT_EQ(out, "<a>\xE8\xA1\xA8<b>\xE6\x96\xACxyzxyzxyzxyzxyz<\\><f>\xEF\xBF\xBD");
}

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
