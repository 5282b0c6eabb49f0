// The prefix index answers every longest-prefix search exactly as the whole-key
// probes of the map do.
#include "map_string_to_ob.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace numora {
namespace {

std::string RandomDigits(std::mt19937_64& rng, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('0' + rng() % 10));
  return text;
}

// Keys of every kind the index meets: digit keys of every length it holds
// and longer, a crowd sharing their first five digits (a group too big to
// scan), and keys with other bytes; then texts that begin with keys, run on
// past them, stop early or turn into other bytes.
TEST(PrefixIndex, AnswersAsTheMapOnRandomKeysAndNumbers) {
  std::mt19937_64 rng(20261216);
  for (int round = 0; round < 4; ++round) {
    CMapStringToOb map;
    std::vector<std::string> keys;
    auto add = [&](const std::string& key) {
      keys.push_back(key);
      map.AddValue(key, std::to_string(keys.size()));
    };
    for (int i = 0; i < 3000; ++i) add("0" + RandomDigits(rng, rng() % 12));
    for (int i = 0; i < 300; ++i) add(RandomDigits(rng, 1 + rng() % 24));
    for (int i = 0; i < 200; ++i) add("03123" + RandomDigits(rng, 1 + rng() % 14));
    if (round % 2 == 1) {
      for (const char* other : {"03-", "0312-34", "\x93\x8C", "0x", "031234567890123456789012", ""}) add(other);
      add(RandomDigits(rng, 3) + "\x81\x5B" + RandomDigits(rng, 2));
    }
    map.BuildPrefixIndex();
    ASSERT_TRUE(map.HasPrefixIndex());

    std::vector<std::string> texts = {"", "0", "03", "03123", "031234", "0312-3456", "\x93\x8C\x8B\x9E",
                                      std::string(100, '0'), std::string(100, '3')};
    for (int i = 0; i < 20000; ++i) {
      std::string text = i % 2 == 0 ? keys[rng() % keys.size()] : "0" + RandomDigits(rng, rng() % 12);
      if (rng() % 2) text += RandomDigits(rng, rng() % 10);
      if (rng() % 4 == 0 && !text.empty()) text.resize(rng() % text.size());
      if (rng() % 6 == 0) text.insert(rng() % (text.size() + 1), rng() % 2 ? "-" : "\x81\x5B");
      texts.push_back(text);
    }
    for (const std::string& text : texts) {
      std::size_t byIndex = 99;
      std::size_t byHash = 99;
      const CTelItem* indexed = map.LookupLongestPrefix(text, &byIndex);
      const CTelItem* probed = map.LookupLongestPrefixByHash(text, &byHash);
      ASSERT_EQ(indexed, probed) << round << ": " << text;
      ASSERT_EQ(byIndex, byHash) << round << ": " << text;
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

}  // namespace
}  // namespace numora
