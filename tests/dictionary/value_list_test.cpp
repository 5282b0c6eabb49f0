// The packed value list: edge cases of its storage.
#include "value_list.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace numora {
namespace {

using Values = std::vector<std::string>;

TEST(LengthPrefix, SevenBitGroupsLowFirstWithTheHighBitOnAllButTheLast) {
  const struct {
    std::size_t length;
    std::string bytes;
  } cases[] = {
      {0, std::string(1, '\0')}, {1, "\x01"},          {0x7F, "\x7F"},           {0x80, "\x80\x01"},
      {300, "\xAC\x02"},   {0x3FFF, "\xFF\x7F"}, {0x4000, "\x80\x80\x01"}, {SIZE_MAX, std::string(9, '\xFF') + "\x01"},
  };
  for (const auto& c : cases) {
    char out[kMaxLengthPrefix + 1] = {};
    char* end = WriteLengthPrefix(out, c.length);
    EXPECT_EQ(std::string(out, end), c.bytes) << c.length;
    EXPECT_EQ(LengthPrefixSize(c.length), c.bytes.size()) << c.length;
    std::size_t read = 0;
    EXPECT_EQ(ReadLengthPrefix(c.bytes.data(), read), c.bytes.data() + c.bytes.size()) << c.length;
    EXPECT_EQ(read, c.length);
  }
  // A value list keeps each value behind its prefix.
  const std::string longValue(300, 'x');
  CValueList list{"ab", longValue};
  std::vector<std::string_view> values(list.begin(), list.end());
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], "ab");
  EXPECT_EQ(values[1], longValue);
  EXPECT_EQ(values[1].data() - values[0].data(), 2 + 2);  // "ab", then the two-byte prefix of 300
}

TEST(ValueList, EmptyListAndEmptyValues) {
  CValueList list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  list.push_back("");
  list.push_back("");
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list, (Values{"", ""}));
  EXPECT_EQ(list[1], "");
}

TEST(ValueList, ValuesWithZeroBytes) {
  const std::string zeros("\0a\0", 3);
  CValueList list{zeros, std::string(20, '\0')};
  EXPECT_EQ(list, (Values{zeros, std::string(20, '\0')}));
  EXPECT_EQ(list[0].size(), 3u);
}

TEST(ValueList, GrowsFromInsideToTheHeapAndKeepsEveryValue) {
  // Sizes around the 16 bytes held inside, and lengths that need a
  // two- and three-byte length prefix.
  for (std::size_t first = 0; first < 20; ++first) {
    CValueList list;
    Values expected;
    for (std::size_t n : {first, std::size_t{1}, std::size_t{15}, std::size_t{127}, std::size_t{128},
                          std::size_t{16384}, std::size_t{3}}) {
      const std::string value(n, static_cast<char>('a' + n % 26));
      list.push_back(value);
      expected.push_back(value);
      ASSERT_EQ(list, expected) << first << " " << n;
    }
  }
}

// Short texts are copied and compared with fixed-size moves and loads that
// overlap; every length must land byte for byte, nothing outside the target
// may change, and a difference in any one byte must show.
TEST(ValueList, ShortCopiesAndComparesSeeEveryByte) {
  std::string from;
  for (int i = 0; i < 24; ++i) from += static_cast<char>('A' + i);
  for (std::size_t n = 0; n <= from.size(); ++n) {
    std::string to(40, '.');
    CopyShort(to.data() + 8, from.data(), n);
    EXPECT_EQ(to, std::string(8, '.') + from.substr(0, n) + std::string(32 - n, '.')) << n;
    const std::string same = from.substr(0, n);
    EXPECT_TRUE(EqualShort(same.data(), from.data(), n)) << n;
    for (std::size_t i = 0; i < n; ++i) {
      std::string other = same;
      other[i] ^= 0x20;
      EXPECT_FALSE(EqualShort(other.data(), from.data(), n)) << n << " " << i;
    }
    CValueList list{from.substr(0, n), from.substr(24 - n)};
    EXPECT_EQ(list, (Values{from.substr(0, n), from.substr(24 - n)})) << n;
  }
}

TEST(ValueList, ManyValuesAndSelfAppend) {
  CValueList list;
  Values expected;
  for (int i = 0; i < 100000; ++i) {
    list.push_back(std::to_string(i));
    expected.push_back(std::to_string(i));
  }
  EXPECT_EQ(list, expected);
  // A value taken from the list itself, while the list moves to a new block.
  CValueList self{"0123456789abcd"};
  for (int i = 0; i < 10; ++i) self.push_back(self.front());
  EXPECT_EQ(self.size(), 11u);
  for (std::string_view v : self) EXPECT_EQ(v, "0123456789abcd");
}

TEST(ValueList, CopyMoveAndClear) {
  CValueList small{"a"}, large{std::string(40, 'x'), "y"};
  CValueList copy = large;
  EXPECT_EQ(copy, large);
  CValueList moved = std::move(copy);
  EXPECT_EQ(moved, large);
  EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from list is empty
  moved = small;
  EXPECT_EQ(moved, (Values{"a"}));
  small = std::move(large);
  EXPECT_EQ(small, (Values{std::string(40, 'x'), "y"}));
  small = small;  // NOLINT: self-assignment keeps the list
  EXPECT_EQ(small.size(), 2u);
  small.clear();
  EXPECT_TRUE(small.empty());
  small.push_back("again");
  EXPECT_EQ(small, (Values{"again"}));
  char* out = small.AppendUninitialized(3);
  out[0] = 'a';
  out[1] = '\0';
  out[2] = 'c';
  EXPECT_EQ(small, (Values{"again", std::string("a\0c", 3)}));
}

}  // namespace
}  // namespace numora
