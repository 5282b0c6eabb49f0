// Which texts come back unchanged from the reversal that dictionary files
// store values in, against reversing twice.
#include <gtest/gtest.h>

#include <string>

#include "cp932.h"
#include "test_support.h"

namespace numora {
namespace {

bool ReversedTwiceIsSame(const std::string& text) {
  return cp932::ReverseChars(cp932::ReverseChars(text)) == text;
}

TEST(ReverseRoundTrip, KnownTexts) {
  const struct {
    std::string text;
    bool same;
  } cases[] = {
      {"", true},
      {"abc", true},
      {"\x93\x8C\x8B\x9E", true},           // 東京
      {"\x82", true},                       // a lone lead byte that is the whole text
      {"ab\x82", false},                    // comes back as a 82 b
      {"\x93\x8C\x82", false},              // 東 and a lone lead byte
      {"\x82\x82", true},                   // one double-byte character
      {"\x82\x82\x82", true},               // mispaired, yet back in place
      {std::string("a\x82\0b", 4), false},  // a lone lead byte before the zero byte
      {std::string("\x82\0b", 3), true},
      {std::string("ab\0\x82", 4), true},  // after the zero byte nothing moves
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReversedTwiceIsSame(c.text), c.same) << c.text.size();
    EXPECT_EQ(cp932::ReverseCharsRoundTrips(c.text), c.same) << c.text.size();
    if (c.text.find('\0') == std::string::npos) {
      EXPECT_EQ(cp932::ReverseCharsRoundTripsWithoutZero(c.text), c.same) << c.text.size();
    }
  }
}

// The build's check of texts without a zero byte against the plain one, on
// every text of up to 8 bytes over a single byte, a byte that is only a
// lead byte, one that is a lead and a second byte, and one that is only a
// second byte.
TEST(ReverseRoundTrip, TheCheckWithoutZeroAgreesWithThePlainOne) {
  const std::string alphabet("a\x82\xE0\x40", 4);
  std::string text;
  std::size_t changed = 0;
  for (std::size_t length = 0; length <= 8; ++length) {
    std::size_t total = 1;
    for (std::size_t i = 0; i < length; ++i) total *= alphabet.size();
    for (std::size_t code = 0; code < total; ++code) {
      text.clear();
      for (std::size_t i = 0, c = code; i < length; ++i, c /= alphabet.size()) {
        text.push_back(alphabet[c % alphabet.size()]);
      }
      const bool same = cp932::ReverseCharsRoundTrips(text);
      ASSERT_EQ(cp932::ReverseCharsRoundTripsWithoutZero(text), same) << length << ":" << code;
      changed += same ? 0 : 1;
    }
  }
  EXPECT_GT(changed, 0u);  // the rare path was taken too
}

TEST(ReverseRoundTrip, EveryShortTextAgreesWithReversingTwice) {
  // Every text of up to 7 bytes over a single byte, a lead byte, a byte that
  // is both a lead and a second byte, and the zero byte.
  const std::string alphabet("a\x82\xE0\0", 4);
  std::string text;
  for (std::size_t length = 0; length <= 7; ++length) {
    std::size_t total = 1;
    for (std::size_t i = 0; i < length; ++i) total *= alphabet.size();
    for (std::size_t code = 0; code < total; ++code) {
      text.clear();
      for (std::size_t i = 0, c = code; i < length; ++i, c /= alphabet.size()) text.push_back(alphabet[c % alphabet.size()]);
      ASSERT_EQ(cp932::ReverseCharsRoundTrips(text), ReversedTwiceIsSame(text)) << length << ":" << code;
    }
  }
}

}  // namespace
}  // namespace numora
