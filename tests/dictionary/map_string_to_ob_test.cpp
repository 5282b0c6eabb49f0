#include "map_string_to_ob.h"

#include <gtest/gtest.h>

namespace numora {
namespace {

using Keys = std::vector<std::string>;

Keys KeysInBucketOrder(const CMapStringToOb& map) {
  Keys keys;
  map.ForEachInBucketOrder([&](std::string_view key, const CTelItem&) { keys.emplace_back(key); });
  return keys;
}

TEST(MapStringToOb, HashAndBucketExamples) {
  struct Case {
    std::string key;
    uint32_t hash, bucket;
  };
  const Case cases[] = {
      {"03", 1635, 3},
      {"06", 1638, 6},
      {"090", 54201, 5},
      {"0120", 1780035, 16},
      {"\x93\x8C\x8B\x9E", 0xFFC23DC8u, 13},  // 東京: bytes count as signed
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMapStringToOb::HashKey(c.key), c.hash) << c.key;
    EXPECT_EQ(CMapStringToOb::BucketOf(c.key), c.bucket) << c.key;
  }
}

TEST(MapStringToOb, BucketOrderIsNewestFirstWithinEachBucket) {
  // 03 (bucket 3), 06 (6), 090 (5), 0120 (16); "0" + "3" again would clash, so
  // find keys that share bucket 3 with 03.
  Keys sameBucket;
  for (int i = 0; sameBucket.size() < 2; ++i) {
    const std::string key = "k" + std::to_string(i);
    if (CMapStringToOb::BucketOf(key) == 3) sameBucket.push_back(key);
  }
  CMapStringToOb map;
  map.AddValue("0120", "a");
  map.AddValue("03", "b");
  map.AddValue(sameBucket[0], "c");
  map.AddValue("06", "d");
  map.AddValue(sameBucket[1], "e");
  map.AddValue("090", "f");
  map.AddValue("03", "g");  // growing a list does not move its key
  EXPECT_EQ(KeysInBucketOrder(map), (Keys{sameBucket[1], sameBucket[0], "03", "090", "06", "0120"}));
}

TEST(MapStringToOb, SetAtReplacesInPlaceAndAddsNewKeysInFront) {
  CMapStringToOb map;
  map.AddValue("03", "old");
  map.AddValue("0120", "x");
  CTelItem replacement;
  replacement.AddValue("new1");
  replacement.AddValue("new2");
  map.SetAt("03", replacement);
  EXPECT_EQ(map.Lookup("03")->m_Values, (std::vector<std::string>{"new1", "new2"}));
  EXPECT_EQ(map.GetCount(), 2u);
  map.SetAt("06", CTelItem("y"));
  EXPECT_EQ(KeysInBucketOrder(map), (Keys{"03", "06", "0120"}));
}

TEST(MapStringToOb, ManyKeysStayFindableAcrossGrowth) {
  CMapStringToOb map;
  for (int i = 0; i < 100000; ++i) map.AddValue(std::to_string(i * 7919), std::to_string(i));
  ASSERT_EQ(map.GetCount(), 100000u);
  for (int i = 0; i < 100000; i += 997) {
    const CTelItem* item = map.Lookup(std::to_string(i * 7919));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetAt(0), std::to_string(i));
  }
  EXPECT_EQ(map.Lookup("-1"), nullptr);
  std::size_t visited = 0;
  map.ForEachInBucketOrder([&](std::string_view, const CTelItem&) { ++visited; });
  EXPECT_EQ(visited, 100000u);
}

}  // namespace
}  // namespace numora

namespace numora {
namespace {

TEST(MapStringToOb, ValueTakenFromTheMapItselfSurvivesGrowth) {
  CMapStringToOb map;
  map.AddValue("k0", "v");
  for (int i = 1; i < 1000; ++i) {
    // The value is a view into the list of the key before, which moves when
    // the map grows to take the new key.
    map.AddValue("k" + std::to_string(i), map.Lookup("k" + std::to_string(i - 1))->GetAt(0));
  }
  EXPECT_EQ(map.Lookup("k999")->GetAt(0), "v");
}

TEST(MapStringToOb, LookupLongestPrefix) {
  CMapStringToOb map;
  const std::string longKey(40, '5');  // longer than one probe group
  for (const std::string& key : {std::string("03"), std::string("0312"), std::string("\x93\x8C"), longKey}) {
    map.AddValue(key, key + "-value");
  }
  struct Case {
    std::string text;
    std::size_t length;
  };
  const Case cases[] = {
      {"0312345678", 4}, {"0313", 2}, {"03", 2}, {"0", 0}, {"", 0}, {"\x93\x8C\x8B\x9E", 2},
      {"\x93", 0},  // a cut through a double-byte character is tried like any prefix
      {longKey + "5", 40}, {std::string(39, '5'), 0}, {std::string(1 << 20, '0'), 0},
  };
  for (const Case& c : cases) {
    std::size_t length = 99;
    const CTelItem* item = map.LookupLongestPrefix(c.text, &length);
    EXPECT_EQ(length, c.length) << c.text.substr(0, 50);
    if (c.length == 0) {
      EXPECT_EQ(item, nullptr);
    } else {
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->GetAt(0), c.text.substr(0, c.length) + "-value");
    }
  }
  EXPECT_EQ(CMapStringToOb().LookupLongestPrefix("03"), nullptr);
}

// Keys are hashed a word at a time, in different ways for short, middle and
// long keys; a key of every length up to well past two words must be found
// whole and as the longest prefix of a longer text.
TEST(MapStringToOb, KeysOfEveryLengthAreFound) {
  std::string text;
  for (int i = 0; i < 45; ++i) text += static_cast<char>(i % 2 == 0 ? '0' + i % 10 : 0x80 + i);
  CMapStringToOb map;
  for (std::size_t n = 1; n <= 40; ++n) {
    if (n != 20) map.AddValue(text.substr(0, n), std::to_string(n));
  }
  for (std::size_t n = 1; n <= 44; ++n) {
    const CTelItem* whole = map.Lookup(text.substr(0, n));
    if (n <= 40 && n != 20) {
      ASSERT_NE(whole, nullptr) << n;
      EXPECT_EQ(whole->GetAt(0), std::to_string(n));
    } else {
      EXPECT_EQ(whole, nullptr) << n;
    }
    std::size_t length = 0;
    ASSERT_NE(map.LookupLongestPrefix(text.substr(0, n), &length), nullptr);
    EXPECT_EQ(length, n == 20 ? 19 : std::min<std::size_t>(n, 40));
  }
  std::string other = text.substr(0, 33);
  other[16] ^= 1;  // differs in one middle byte only
  EXPECT_EQ(map.Lookup(other), nullptr);
}

}  // namespace
}  // namespace numora
