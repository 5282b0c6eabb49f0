#include "map_string_to_ob.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "test_support.h"

namespace numora {
namespace {

using Keys = std::vector<std::string>;
using Values = std::vector<std::string>;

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
    map.AddValue(std::string("k").append(std::to_string(i)),
                 map.Lookup(std::string("k").append(std::to_string(i - 1)))->GetAt(0));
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

// The bulk load of a dictionary file: lists filled in place, the index built
// when the load ends, also when an exception ends it.
TEST(MapStringToOb, BulkLoadIndexesWhenItEnds) {
  CMapStringToOb map;
  {
    CMapStringToOb::CBulkLoad load(map, 3);
    load.Append("03", [](CTelItem& item) { item.AddValue("a"); });
    CTelItem& list = load.Append("06", [](CTelItem&) {});
    list.AddValue("b");
    load.Append("03", [](CTelItem& item) { item.AddValue("c"); });  // a key read again takes the later list
    load.Finish();
  }
  EXPECT_EQ(KeysInBucketOrder(map), (Keys{"03", "06"}));  // buckets 3 and 6
  EXPECT_EQ(map.Lookup("03")->m_Values.ToVector(), Keys{"c"});
  EXPECT_EQ(map.Lookup("06")->m_Values.ToVector(), Keys{"b"});

  // A fill that fails takes its key back; the keys before it are indexed all
  // the same when the exception leaves the load.
  CMapStringToOb cut;
  try {
    CMapStringToOb::CBulkLoad load(cut, 100);
    for (int i = 0; i < 50; ++i) load.Append(std::to_string(i), [i](CTelItem& item) { item.AddValue(std::to_string(i)); });
    load.Append("broken", [](CTelItem& item) {
      item.AddValue("half");
      throw std::runtime_error("cut");
    });
    ADD_FAILURE() << "the fill's exception was lost";
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(cut.GetCount(), 50u);
  EXPECT_EQ(cut.Lookup("broken"), nullptr);
  EXPECT_EQ(cut.Lookup("49")->m_Values.ToVector(), Keys{"49"});
  cut.AddValue("49", "more");  // the index is whole: the map grows as usual
  EXPECT_EQ(cut.Lookup("49")->m_Values.ToVector(), (Keys{"49", "more"}));

  EXPECT_THROW(CMapStringToOb::CBulkLoad(cut, 1), std::logic_error);  // only into an empty map
}

TEST(MapEntries, KeysInsideAndOutsideTheEntry) {
  CMapStringToOb map;
  const std::string keys[] = {"", "0", std::string(16, '1'), std::string(17, '2'), std::string(300, '3'),
                              std::string("4\0" "4", 3), std::string(255, '\x93')};
  for (const std::string& key : keys) map.AddValue(key, "v" + key);
  EXPECT_EQ(map.GetCount(), std::size(keys));
  EXPECT_EQ(map.GetMaxKeyLength(), 300u);
  for (const std::string& key : keys) {
    const CTelItem* item = map.Lookup(key);
    ASSERT_NE(item, nullptr) << key.size();
    EXPECT_EQ(item->m_Values, (Values{"v" + key}));
  }
  std::size_t length = 0;
  EXPECT_NE(map.LookupLongestPrefix(std::string(300, '3') + "x", &length), nullptr);
  EXPECT_EQ(length, 300u);
}

TEST(MapEntries, LongestPrefixAtEveryLengthAndWordBoundary) {
  // Keys at lengths around the eight-byte words of the index hash, up to a
  // key longer than the prefix states kept on the stack.
  std::string text;
  for (int i = 0; i < 1200; ++i) text.push_back(static_cast<char>("0123456789\x93\x8C\0,"[i * 7 % 14]));
  const std::size_t lengths[] = {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 63, 64, 65, 511, 512, 513, 520, 1100};
  for (std::size_t kept = 0; kept < std::size(lengths); ++kept) {
    CMapStringToOb map;
    for (std::size_t k = 0; k <= kept; ++k) map.AddValue(text.substr(0, lengths[k]), std::to_string(lengths[k]));
    std::size_t length = 0;
    const CTelItem* item = map.LookupLongestPrefix(text, &length);
    ASSERT_NE(item, nullptr) << kept;
    EXPECT_EQ(length, lengths[kept]);
    EXPECT_EQ(item->GetAt(0), std::to_string(lengths[kept]));
    // One byte changed right after a shorter key leaves that key as the match.
    if (kept > 0) {
      std::string changed = text;
      changed[lengths[kept - 1]] ^= 0x55;
      item = map.LookupLongestPrefix(changed, &length);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(length, lengths[kept - 1]);
    }
  }
  // Keys that differ only in a zero byte at the end, or in length alone.
  CMapStringToOb map;
  map.AddValue("a", "1");
  map.AddValue(std::string("a\0", 2), "2");
  map.AddValue(std::string("a\0\0\0\0\0\0\0", 8), "8");
  map.AddValue(std::string("a\0\0\0\0\0\0\0\0", 9), "9");
  EXPECT_EQ(map.GetCount(), 4u);
  EXPECT_EQ(map.Lookup(std::string("a\0", 2))->GetAt(0), "2");
  EXPECT_EQ(map.Lookup(std::string("a\0\0\0\0\0\0\0", 8))->GetAt(0), "8");
  EXPECT_EQ(map.Lookup(std::string("a\0\0\0", 4)), nullptr);
}

TEST(MapEntries, BucketOrderAfterGrowthMatchesInsertionOrder) {
  // Across many rehashes each bucket still lists its keys newest first, and
  // growing a list does not move its key.
  CMapStringToOb map;
  std::vector<std::vector<std::string>> buckets(CMapStringToOb::kBucketCount);
  for (int i = 0; i < 100000; ++i) {
    const std::string key = std::string("k").append(std::to_string(i * 31));
    map.AddValue(key, "a");
    buckets[CMapStringToOb::BucketOf(key)].push_back(key);
    if (i % 7 == 0) map.AddValue("k0", "again");
  }
  std::vector<std::string> expected;
  for (const auto& bucket : buckets) expected.insert(expected.end(), bucket.rbegin(), bucket.rend());
  std::vector<std::string> keys;
  map.ForEachInBucketOrder([&](std::string_view key, const CTelItem&) { keys.emplace_back(key); });
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace numora

namespace numora {
namespace {

// Keys written to defeat the index hash: every family below once shared a
// single hash (a word of the key cancelled a fixed multiplier), so each new
// key probed past all the others and a build of n keys cost n^2. Whatever
// the process's secrets, such keys must spread like any others.
TEST(MapIndexHash, CraftedKeysSpreadLikeOrdinaryKeys) {
  auto littleEndian = [](uint64_t word) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(word >> (8 * i));
    return bytes;
  };
  const std::string oldMix0 = littleEndian(0xa0761d6478bd642full);
  const std::string oldMix1 = littleEndian(0xe7037ed1a0b428dbull);
  auto digits = [](int i, int width) {
    std::string text = std::to_string(i);
    return std::string(width - std::min<int>(width, static_cast<int>(text.size())), '0') + text;
  };
  struct Family {
    const char* name;
    std::function<std::string(int)> key;
  };
  const Family families[] = {
      {"ordinary", [&](int i) { return "0" + digits(i * 7919, 10); }},
      {"last word cancels the seed", [&](int i) { return digits(i, 8) + oldMix0; }},
      {"twelve bytes, last word cancels the seed", [&](int i) { return digits(i, 4) + oldMix0; }},
      {"first word cancels the mix", [&](int i) { return oldMix1 + digits(i, 8); }},
      {"long key, both words cancelled", [&](int i) { return digits(i, 8) + oldMix1 + oldMix0; }},
  };
  constexpr int kKeys = 20000;
  std::size_t ordinaryProbe = 0;
  for (const Family& family : families) {
    CMapStringToOb map;
    for (int i = 0; i < kKeys; ++i) map.AddValue(family.key(i), "v");
    ASSERT_EQ(map.GetCount(), static_cast<std::size_t>(kKeys)) << family.name;
    for (int i = 0; i < kKeys; i += 101) EXPECT_NE(map.Lookup(family.key(i)), nullptr) << family.name;
    const std::size_t probe = map.GetLongestProbe();
    if (ordinaryProbe == 0) ordinaryProbe = probe;
    // A shared hash makes the longest probe as long as the map (20,000);
    // keys spread at random keep it near what ordinary keys need.
    EXPECT_LT(probe, 200u) << family.name << " (ordinary keys: " << ordinaryProbe << ")";
  }
}

}  // namespace
}  // namespace numora
