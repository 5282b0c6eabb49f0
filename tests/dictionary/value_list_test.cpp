// The packed value list and the map entries that hold keys inside or outside
// themselves: edge cases of their storage.
#include "value_list.h"

#include <gtest/gtest.h>

#include "archive.h"
#include "map_string_to_ob.h"
#include "tel_database.h"

namespace numora {
namespace {

using Values = std::vector<std::string>;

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

TEST(MapEntries, LongKeysAndManyValuesSurviveSaveAndLoad) {
  CTelDataBase db;
  for (int i = 0; i < 120000; ++i) {
    const std::string key = i % 1000 == 0 ? std::string(256 + i / 1000, 'k') + std::to_string(i) : std::to_string(i);
    db.m_Map.AddValue(key, std::string("\x93\x8C", 2) + std::to_string(i));
  }
  for (int i = 0; i < 5000; ++i) db.m_Map.AddValue("03", std::to_string(i));
  db.m_Map.AddValue("nul", std::string("a\0b", 3));

  CMemFile out;
  CArchive store(out, CArchive::kStore);
  db.Exchange(store);
  store.Close();
  CTelDataBase loaded;
  CMemFile in(out.Written());
  CArchive load(in, CArchive::kLoad);
  loaded.Exchange(load);

  ASSERT_EQ(loaded.m_Map.GetCount(), db.m_Map.GetCount());
  std::vector<std::string> before, after;
  db.m_Map.ForEachInBucketOrder([&](std::string_view key, const CTelItem&) { before.emplace_back(key); });
  loaded.m_Map.ForEachInBucketOrder([&](std::string_view key, const CTelItem& item) {
    after.emplace_back(key);
    ASSERT_EQ(item.m_Values, db.m_Map.Lookup(key)->m_Values) << key;
  });
  // Loading puts each key read at the front of its bucket, as SetAt does,
  // so every bucket comes back in the opposite order.
  std::vector<std::string> expected;
  for (uint32_t bucket = 0; bucket < CMapStringToOb::kBucketCount; ++bucket) {
    std::vector<std::string> run;
    for (const std::string& key : before) {
      if (CMapStringToOb::BucketOf(key) == bucket) run.push_back(key);
    }
    expected.insert(expected.end(), run.rbegin(), run.rend());
  }
  EXPECT_EQ(after, expected);
  EXPECT_EQ(loaded.Lookup("03")->GetCount(), 5000);
  EXPECT_EQ(loaded.Lookup("nul")->GetAt(0), std::string("a\0b", 3));
}

TEST(MapEntries, BucketOrderAfterGrowthMatchesInsertionOrder) {
  // Across many rehashes each bucket still lists its keys newest first, and
  // growing a list does not move its key.
  CMapStringToOb map;
  std::vector<std::vector<std::string>> buckets(CMapStringToOb::kBucketCount);
  for (int i = 0; i < 100000; ++i) {
    const std::string key = "k" + std::to_string(i * 31);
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
