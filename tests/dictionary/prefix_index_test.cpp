// The prefix index answers every longest-prefix search exactly as the whole-key
// probes of the map do.
#include "prefix_index.h"

#include "map_string_to_ob.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace numora {
namespace {

std::string RandomDigits(std::mt19937_64& rng, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('0' + rng() % 10));
  return text;
}

// Keys of every kind the index meets: digit keys of every length it holds
// and longer, crowds sharing their first five or seven digits (groups too
// big to scan, at every group size), keys one digit past a group beside
// longer ones whose next two digits share a filter bit with other pairs
// (00 and 64, 35 and 99), keys with other bytes, no keys at all,
// long keys under one first digit and short ones under the others, and
// enough keys for the largest groups; then texts that begin with keys,
// run on past them, stop early, are shorter than a group or turn into other
// bytes (among them the ones next to the digits, and bytes that carry when
// added to).
TEST(PrefixIndex, AnswersAsTheMapOnRandomKeysAndNumbers) {
  struct Round {
    const char* name;
    int keys;         // "0" and 0 to 11 more digits
    int anyKeys;      // 1 to anyLongest digits
    std::size_t anyLongest;
    int crowd;        // in each of the two crowds
    std::size_t longest;  // digits of the keys above, at most
    bool others;      // keys with other bytes
    int pairs;        // prefixes of 3 to 6 digits, each with keys one and three digits longer
    int texts;
  };
  const Round rounds[] = {
      {"no keys", 0, 0, 19, 0, 12, false, 0, 2000},
      {"short keys alone", 30, 0, 19, 0, 2, false, 0, 2000},
      {"few keys", 40, 10, 24, 5, 12, true, 3, 5000},
      {"one first digit begins the long keys", 3000, 300, 3, 0, 12, false, 0, 20000},
      {"crowded", 3000, 300, 19, 200, 12, false, 100, 20000},
      {"crowded with other keys", 3000, 300, 24, 200, 12, true, 0, 20000},
      {"largest groups", 100000, 3000, 19, 300, 12, false, 500, 60000},  // from 40,000 keys on
      {"largest groups with other keys", 100000, 3000, 24, 300, 12, true, 0, 20000},
  };
  const std::string otherBytes[] = {"-", "\x81\x5B", "/", ":", "?", "\xFA", "\xFF", " "};
  std::mt19937_64 rng(20261216);
  for (const Round& round : rounds) {
    CMapStringToOb map;
    std::vector<std::string> keys;
    auto add = [&](const std::string& key) {
      keys.push_back(key);
      map.AddValue(key, std::to_string(keys.size()));
    };
    for (int i = 0; i < round.keys; ++i) add(std::string("0").append(RandomDigits(rng, rng() % round.longest)));
    for (int i = 0; i < round.anyKeys; ++i) add(RandomDigits(rng, 1 + rng() % round.anyLongest));
    for (int i = 0; i < round.crowd; ++i) {
      add("03123" + RandomDigits(rng, 1 + rng() % 14));
      add("0312345" + RandomDigits(rng, 1 + rng() % 12));
    }
    std::vector<std::string> pairTexts;
    for (int i = 0; i < round.pairs; ++i) {
      for (std::size_t length = 3; length <= 6; ++length) {
        const std::string prefix = std::string("0").append(RandomDigits(rng, length - 1));
        add(prefix + "0");
        add(prefix + "64" + RandomDigits(rng, 1));
        add(prefix + "3");
        add(prefix + "99" + RandomDigits(rng, 1));
        for (const char* pair : {"00", "64", "35", "99", "6", "9"}) pairTexts.push_back(prefix + pair + RandomDigits(rng, rng() % 4));
      }
    }
    if (round.others) {
      for (const char* other : {"03-", "0312-34", "\x93\x8C", "0x", "031234567890123456789012", ""}) add(other);
      add(RandomDigits(rng, 3) + "\x81\x5B" + RandomDigits(rng, 2));
    }
    map.BuildPrefixIndex();
    ASSERT_TRUE(map.HasPrefixIndex()) << round.name;

    std::vector<std::string> texts = {"", "0", "03", "03123", "031234", "0312-3456", "\x93\x8C\x8B\x9E",
                                      std::string(100, '0'), std::string(100, '3')};
    texts.insert(texts.end(), pairTexts.begin(), pairTexts.end());
    for (int i = 0; i < round.texts; ++i) {
      std::string text = i % 2 == 0 && !keys.empty() ? keys[rng() % keys.size()]
                         : (rng() % 4 == 0 ? RandomDigits(rng, 1) : "0") + RandomDigits(rng, rng() % 12);
      if (rng() % 2) text += RandomDigits(rng, rng() % 10);
      if (rng() % 4 == 0 && !text.empty()) text.resize(rng() % text.size());
      if (rng() % 6 == 0) text.insert(rng() % (text.size() + 1), otherBytes[rng() % std::size(otherBytes)]);
      texts.push_back(text);
    }
    // The index alone, over the same keys, against a search of every length
    // it holds; the map would cover its misses with keys it does not hold.
    CPrefixIndex index;
    std::unordered_map<std::string_view, uint32_t> numbered;
    for (const std::string& key : keys) numbered.emplace(key, static_cast<uint32_t>(numbered.size()));
    std::vector<std::string_view> byNumber(numbered.size());
    for (const auto& [key, number] : numbered) byNumber[number] = key;
    index.Build(static_cast<uint32_t>(byNumber.size()), [&](uint32_t i) { return byNumber[i]; });
    ASSERT_TRUE(index.IsBuilt()) << round.name;

    for (const std::string& text : texts) {
      CPrefixIndex::Match plain;
      for (std::size_t n = std::min(text.size(), CPrefixIndex::kMaxDigits); n > 0 && plain.length == 0; --n) {
        const auto found = numbered.find(std::string_view(text).substr(0, n));
        if (found != numbered.end() && CPrefixIndex::Holds(found->first)) plain = {found->second, n};
      }
      const CPrefixIndex::Match match = index.LongestPrefix(text);
      ASSERT_EQ(match.index, plain.index) << round.name << ": " << text;
      ASSERT_EQ(match.length, plain.length) << round.name << ": " << text;

      std::size_t byIndex = 99;
      std::size_t byHash = 99;
      const CTelItem* indexed = map.LookupLongestPrefix(text, &byIndex);
      const CTelItem* probed = map.LookupLongestPrefixByHash(text, &byHash);
      ASSERT_EQ(indexed, probed) << round.name << ": " << text;
      ASSERT_EQ(byIndex, byHash) << round.name << ": " << text;
    }
  }
}

// A key added after the index was built is found: the index is dropped
// rather than left to answer without it.
TEST(PrefixIndex, ANewKeyDropsTheIndex) {
  CMapStringToOb map;
  map.AddValue("03", "Tokyo");
  map.BuildPrefixIndex();
  map.AddValue("03", "again");  // more values under a present key keep it
  EXPECT_TRUE(map.HasPrefixIndex());
  map.AddValue("0312", "Chiyoda");
  EXPECT_FALSE(map.HasPrefixIndex());
  std::size_t length = 0;
  ASSERT_NE(map.LookupLongestPrefix("0312345678", &length), nullptr);
  EXPECT_EQ(length, 4u);
  map.BuildPrefixIndex();
  EXPECT_EQ(map.LookupLongestPrefix("0312345678", &length), map.Lookup("0312"));
  EXPECT_EQ(map.LookupLongestPrefix("0399", &length), map.Lookup("03"));
  EXPECT_EQ(length, 2u);
}

// The index asked for is built by the first search after the request, also
// when several threads make that search at once: every answer is the
// longest key that begins the text, and the index is there afterwards. The
// threads run in a child process: the memory arenas they leave behind would
// let later tests in this one find memory under an address-space limit.
TEST(PrefixIndex, SearchesFromSeveralThreadsAtOnceShareOneBuild) {
  const int status = test::RunInChild([] {
    std::mt19937_64 rng(20261219);
    CMapStringToOb map;
    std::set<std::string> keys;
    for (int i = 0; i < 20000; ++i) {
      const std::string key = std::string("0").append(RandomDigits(rng, 1 + rng() % 9));
      keys.insert(key);
      map.AddValue(key, "v");
    }
    std::vector<std::string> texts;
    for (int i = 0; i < 2000; ++i) texts.push_back(std::string("0").append(RandomDigits(rng, 10)));
    std::vector<const CTelItem*> expected;
    for (const std::string& text : texts) {
      std::size_t n = text.size();
      while (n > 0 && keys.count(text.substr(0, n)) == 0) --n;
      expected.push_back(n == 0 ? nullptr : map.Lookup(text.substr(0, n)));
    }

    map.BuildPrefixIndex();
    constexpr int kThreads = 4;
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    auto search = [&] {
      while (!go.load()) std::this_thread::yield();
      for (std::size_t i = 0; i < texts.size(); ++i) wrong += map.LookupLongestPrefix(texts[i]) != expected[i];
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      try {
        threads.emplace_back(search);
      } catch (const std::system_error&) {
        break;  // fewer threads under a tight address-space limit
      }
    }
    go = true;
    if (threads.empty()) search();
    for (std::thread& thread : threads) thread.join();
    if (wrong != 0) return 1;
    return map.HasPrefixIndex() ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << "1: an answer was not the longest key; 2: no index after the searches";
}

// A map moved takes its index along, asked for or built already; the map it
// was moved from has none, as it has no keys.
TEST(PrefixIndex, AMovedMapTakesItsIndexAlong) {
  for (const bool searched : {false, true}) {
    CMapStringToOb map;
    map.AddValue("03", "Tokyo");
    map.AddValue("0312", "Chiyoda");
    map.BuildPrefixIndex();
    if (searched) map.LookupLongestPrefix("0312");
    CMapStringToOb moved(std::move(map));
    EXPECT_TRUE(moved.HasPrefixIndex()) << searched;
    std::size_t length = 0;
    EXPECT_EQ(moved.LookupLongestPrefix("0312345678", &length), moved.Lookup("0312")) << searched;
    EXPECT_EQ(length, 4u) << searched;
    EXPECT_FALSE(map.HasPrefixIndex()) << searched;  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(map.LookupLongestPrefix("0312345678"), nullptr) << searched;

    CMapStringToOb assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.HasPrefixIndex()) << searched;
    EXPECT_EQ(assigned.LookupLongestPrefix("0399", &length), assigned.Lookup("03")) << searched;
    EXPECT_FALSE(moved.HasPrefixIndex()) << searched;  // NOLINT(bugprone-use-after-move)
  }
}

}  // namespace
}  // namespace numora
