// CP932 shown as UTF-8, telling well-formed UTF-8, and UTF-16 arriving in
// pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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

// The characters of CP932 text as the conversion reads them: a lead byte
// and a byte of the trail range after it make one, any other byte is one.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const bool pair = b >= 0x81 && (b <= 0x9F || (b >= 0xE0 && b <= 0xFC)) && i + 1 < text.size() &&
                      ((next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC));
    chars.push_back(text.substr(i, pair ? 2 : 1));
    i += pair ? 2 : 1;
  }
  return chars;
}

// Escapes of each kind a format uses: a run of control bytes from 00 up,
// single bytes, forms of every length up to the longest allowed.
std::string TestForm(unsigned char c) {
  if (c < 0x1F) return "[ctl:" + std::to_string(c % 10) + "]";  // 7 bytes
  if (c == '"') return "\"\"";
  if (c == '\\') return "\\";  // 1 byte
  if (c == 0x7F) return "<delete>";  // 8 bytes
  return "";
}

// The table-driven conversion, plain and escaping, is held to iconv's: over
// every byte pair, each between ASCII and at the ends of the text; over every
// stretch of up to 40 bytes, from every offset, of a text that mixes runs of
// ASCII with runs of double-byte characters, lone lead bytes, unassigned
// pairs, bytes without a form and escaped bytes (so every kind of byte meets
// every group boundary and the end of the text); over texts of every length
// up to a few kilobytes and long texts (the output goes out in pieces); and
// over random byte strings. Each text is read from a block of its own size
// (so that under AddressSanitizer a read past its end is an error), the short
// stretches from every start within a group, the others from a start that
// turns with each text.
TEST(Cp932ToUtf8, TableAgreesWithIconv) {
  static const CAsciiEscapes kEscapes(TestForm);
  std::size_t turn = 0;
  const auto check = [&turn](const std::string& text, bool everyStart = false) {
    std::string plain = "x";
    AppendCp932AsUtf8Plain(plain, text);
    std::string escapedPlain = "x";
    for (const std::string& c : Characters(text)) {
      const std::string form = c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x80 ? TestForm(c[0]) : "";
      if (form.empty()) {
        AppendCp932AsUtf8Plain(escapedPlain, c);
      } else {
        escapedPlain += form;
      }
    }
    const std::size_t first = everyStart ? 0 : turn++ % 16;
    for (std::size_t start = first; start < (everyStart ? 16 : first + 1); ++start) {
      const auto block = std::make_unique<char[]>(start + text.size());
      std::copy(text.begin(), text.end(), block.get() + start);
      const std::string_view copy(block.get() + start, text.size());
      std::string fast = "x";
      AppendCp932AsUtf8ByTable(fast, copy);
      if (fast != plain) return ::testing::AssertionFailure() << "table, start " << start;
      std::string escaped = "x";
      AppendCp932AsUtf8Escaped(escaped, copy, kEscapes);
      if (escaped != escapedPlain) return ::testing::AssertionFailure() << "escaped, start " << start;
    }
    return ::testing::AssertionSuccess();
  };
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string pair = {static_cast<char>(a), static_cast<char>(b)};
      for (const std::string& text : {pair, "a" + pair + "b", "\x8E\x52" + pair, pair + "\x8E"}) {
        ASSERT_TRUE(check(text)) << std::hex << a << " " << b;
      }
    }
  }
  const std::string pieces[] = {
      "0662053907,",                            // ASCII
      "\x91\xE5\x8D\xE3\x8E\x73",                 // 大阪市: a run of pairs
      "\x83\x4A\x83\x5E\x83\x4A\x83\x69",         // カタカナ
      "\x95\x5C\x5C",                             // a pair ending in a backslash, then one
      "\xB1\xB2",                                 // half-width katakana
      "\x85\x40",                                 // an unassigned pair
      "\x8E" "1",                                  // a lead byte before no trail byte
      "\x80\xA0\xFD\xFF",                         // bytes without a form
      "\x01\t\"\x7F\x1F",                         // escaped bytes and one that is not
      "\x88\x9F\x88\xA0\x88\xA1\x88\xA2\x88\xA3\x88\xA4\x88\xA5\x88\xA6\x88\xA7",  // a long run
      "abcdefghijklmnopqrstuvwxyz",             // a run longer than a group
  };
  std::string mixed;
  uint64_t state = 7;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  while (mixed.size() < 600) mixed += pieces[next() % std::size(pieces)];
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at + length <= mixed.size(); ++at) {
      ASSERT_TRUE(check(mixed.substr(at, length), true)) << at << " " << length;
    }
  }
  std::string long_text;
  while (long_text.size() < 40000) long_text += pieces[next() % std::size(pieces)];
  for (std::size_t length = 41; length <= 2000; ++length) ASSERT_TRUE(check(long_text.substr(0, length))) << length;
  for (std::size_t at = 0; at < 40; ++at) ASSERT_TRUE(check(long_text.substr(at))) << at;
  std::string kanji;
  while (kanji.size() < 20000) kanji += "\x88\x9F\x95\x5C\x83\x4A";
  for (const std::string& text : {kanji, "a" + kanji, "a" + kanji + "\x88", kanji + "\x88"}) ASSERT_TRUE(check(text));
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(next() % 64);
    for (int k = 0; k < length; ++k) text.push_back(static_cast<char>(next() >> 23));
    ASSERT_TRUE(check(text)) << round;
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
  EXPECT_THROW(CAsciiEscapes([](unsigned char c) { return c == 'a' ? std::string(9, 'a') : std::string(); }),
               std::invalid_argument);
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
