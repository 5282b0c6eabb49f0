// CP932 byte classes and the character steps built on them.
#include "cp932.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "test_support.h"
#include "text_reference.h"

namespace numora {
namespace {

// Each class at the edges of its ranges: moving any bound by one fails here.
TEST(Cp932, ByteClassesAtTheirEdges) {
  const struct {
    int byte;
    bool lead, trail;
  } cases[] = {
      {0x00, false, false}, {0x3F, false, false}, {0x40, false, true},  {0x7E, false, true},
      {0x7F, false, false}, {0x80, false, true},  {0x81, true, true},   {0x9F, true, true},
      {0xA0, false, true},  {0xA1, false, true},  {0xDF, false, true},  {0xE0, true, true},
      {0xFC, true, true},   {0xFD, false, false}, {0xFF, false, false},
  };
  for (const auto& c : cases) {
    const auto b = static_cast<unsigned char>(c.byte);
    EXPECT_EQ(cp932::IsLeadByte(b), c.lead) << std::hex << c.byte;
    EXPECT_EQ(cp932::IsTrailByte(b), c.trail) << std::hex << c.byte;
  }
  // White space is 0x20 and 0x09-0x0D; digits are ASCII only.
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<unsigned char>(b);
    EXPECT_EQ(cp932::IsWhiteByte(u), b == 0x20 || (b >= 0x09 && b <= 0x0D)) << b;
    EXPECT_EQ(cp932::IsDigitByte(u), b >= '0' && b <= '9') << b;
  }
  // A lead byte takes the next byte whatever it is, except at the very end.
  EXPECT_EQ(cp932::CharLength("\xFC\x0A", 0), 2u);
  EXPECT_EQ(cp932::CharLength("\xFD\x40", 0), 1u);
  EXPECT_EQ(cp932::CharLength("a\x81", 1), 1u);
}

TEST(Cp932, ReverseChars) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "cba"},
      {"\x93\x8C\x8B\x9E", "\x8B\x9E\x93\x8C"},  // 東京
      {"abc\x93\x8C", "\x93\x8C" "cba"},
      {"\x41\x81", "\x81\x41"},  // a lone lead byte at the end stands alone
      {"\xB1\xB2", "\xB2\xB1"},  // half-width katakana are single bytes
      {std::string("ab\0cd", 5), std::string("ba\0cd", 5)},
      {std::string("\x81\0x", 3), std::string("\x81\0x", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(cp932::ReverseChars(c.in), c.out);
  for (const Case& c : cases) {
    std::string out(c.in.size(), '?');
    cp932::ReverseCharsTo(c.in, out.data());
    EXPECT_EQ(out, c.out);
  }
}

TEST(Cp932, ReverseCharsAgreesWithCharacterList) {
  // The plain reversal is the fuzz targets' second reading: the run before
  // the first zero byte cut into characters and joined back to front.
  // Random bytes drawn mostly from lead bytes, zero bytes and ASCII, so that
  // zero bytes land after lead bytes, at the ends and in the middle.
  const std::string_view alphabet("\0" "A1\x81\x9F\xE0\xFC\x40\xB1,", 10);
  test::RandomTexts texts(12345);
  for (int round = 0; round < 20000; ++round) {
    const std::string in = texts.Next(alphabet, 12);
    const std::string expected = fuzz::reference::ReverseChars(in);
    ASSERT_EQ(cp932::ReverseChars(in), expected) << round;
    std::string out(in.size(), '?');
    cp932::ReverseCharsTo(in, out.data());
    ASSERT_EQ(out, expected) << round;
  }
}

TEST(Cp932, TrimAndDigits) {
  EXPECT_EQ(cp932::TrimLeft(" \t\x81\x40 "), "\x81\x40 ");
  EXPECT_EQ(cp932::TrimRight(" a \r\n"), " a");
  EXPECT_EQ(cp932::TrimRight("\x81 "), "\x81 ");
  EXPECT_EQ(cp932::LeadingDigitCount("0312-34"), 4u);
  EXPECT_EQ(cp932::LeadingDigitCount("\x82\x4F" "1"), 0u);  // full-width ０ is not a digit
  EXPECT_EQ(cp932::FindChar("\x81,a,", ','), 3u);
  EXPECT_EQ(cp932::FindChar("a\x81", ','), std::string::npos);
}

// A piece ends where a character ends, as the conversion reads characters
// (a lead byte and a trail byte after it are one; a lead byte before any
// other byte stands alone), never more than one byte past its size: over
// random texts, runs with and without a byte below 0x40 among them.
TEST(Cp932, PieceEndsAtACharacterBoundary) {
  const std::string_view alphabet("a,0\x01\x81\x82\x9F\xE0\xFC\x40\x7E\x7F\x80\xA0\xFD\x5C", 16);
  test::RandomTexts texts(577);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = texts.Next(round % 2 == 0 ? alphabet : alphabet.substr(4), 600);
    std::vector<bool> boundary(text.size() + 1, false);
    for (std::size_t i = 0;;) {
      boundary[i] = true;
      if (i == text.size()) break;
      const bool pair = cp932::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
                        cp932::IsTrailByte(static_cast<unsigned char>(text[i + 1]));
      i += pair ? 2 : 1;
    }
    for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{300}}) {
      for (std::size_t from = 0; from < text.size(); from = cp932::PieceEnd(text, from, size)) {
        ASSERT_TRUE(boundary[from]);
        const std::size_t end = cp932::PieceEnd(text, from, size);
        ASSERT_TRUE(end > from && end - from <= size + 1 && boundary[end]) << round << " from " << from;
        ASSERT_TRUE(end - from >= std::min(size, text.size() - from) || end == text.size() ||
                    static_cast<unsigned char>(text[end - 1]) < 0x40)
            << "a piece is cut short only after a byte below 0x40";
      }
    }
  }
}

}  // namespace
}  // namespace numora
