// The live lookup with its remembered texts, the longest-prefix lookup and
// the reverse lookup.
#include <gtest/gtest.h>

#include "lookup/lookup_fixture.h"
#include "number_lookup.h"

namespace numora::test {
namespace {

// gtest builds a new fixture for each test, so the remembered texts start empty every time. The
// members are constructed in the order written: doc takes the address of a table inside dicts, and
// lookup takes both dictionaries and doc, so dicts has to stay first and lookup last.
class LookupTest : public ::testing::Test {
 protected:
  Dictionaries dicts{kCarriers, kPairs};
  CNumoraDoc doc{&dicts.forward.m_Carrier};
  CNumberLookup lookup{dicts.forward, dicts.reverse, &doc};
};

// A typing sequence: each text is fed in turn; after the last one the list and
// the three remembered texts must be as given.
struct LiveCase {
  const char* what;
  std::vector<std::string> typed;
  // One result per typed text: true when the text added rows. Completing a row in place gives
  // false, although the list changes.
  std::vector<bool> results;
  std::vector<std::string> rows;  // "number|name|data|kind"
  // The last text fed in, the last one that matched a key, and the number of the row last added or
  // changed.
  std::string lastSeen, lastKey, lastAdded;
};

// Typing 0312 shows the rule: 0 and 031 are no keys and only become the last text seen, while 03
// and 0312 each add a row. A key equal to the last key adds nothing, even after a longer text that
// was no key. Eleven digits that are no key rewrite the row whose number was last added: 09012
// becomes 09012345678, and a later 09012345679 replaces that. After 0999 the last added number is
// empty, so the update lands on the lowest continuation row, 丙.
TEST_F(LookupTest, LiveLookupSequences) {
  const LiveCase cases[] = {
      {"typing 0312 digit by digit",
       {"0", "03", "031", "0312"},
       {false, true, false, true},
       {"03|東京||3", "0312|千代田||3"},
       "0312", "0312", "0312"},
      {"an unchanged text is not looked up again", {"03", "03", "03"}, {true, false, false}, {"03|東京||3"}, "03",
       "03", "03"},
      {"key, longer non-key, key again: rows once",
       {"03", "031", "03"},
       {true, false, false},
       {"03|東京||3"},
       "03", "03", "03"},
      {"key, longer key, key again: rows again",
       {"03", "0312", "03"},
       {true, true, true},
       {"03|東京||3", "0312|千代田||3", "03|東京||3"},
       "03", "03", "03"},
      {"three values: continuation rows, last added empty",
       {"0999"},
       {true},
       {"0999|甲||3", "|乙||0", "|丙||0"},
       "0999", "0999", ""},
      {"mobile number typed digit by digit completes its row",
       {"0", "09", "090", "0901", "09012", "090123", "0901234", "09012345", "090123456", "0901234567", "09012345678"},
       {false, false, false, false, true, false, false, false, false, false, false},
       {"09012345678|au|携帯電話|4"},
       "09012345678", "09012", "09012345678"},
      {"changing the last digit moves the row on",
       {"09012", "0901234567", "09012345678", "0901234567", "09012345679"},
       {true, false, false, false, false},
       {"09012345679|au|携帯電話|4"},
       "09012345679", "09012", "09012345679"},
      {"070 of a carrier without mail domain stays kind 2",
       {"0703", "07031234567"},
       {true, false},
       {"07031234567|ピッチ|PHS|2"},
       "07031234567", "0703", "07031234567"},
      {"ten and twelve digits never complete",
       {"09012", "0901234567", "090123456789"},
       {true, false, false},
       {"09012|au|携帯電話|1"},
       "090123456789", "09012", "09012"},
      {"eleven digits after a key with several values change the lowest continuation row",
       {"0999", "09012345678"},
       {true, false},
       {"0999|甲||3", "|乙||0", "09012345678|丙||1"},
       "09012345678", "0999", "09012345678"},
      {"eleven digits with nothing added yet change nothing", {"09012345678"}, {false}, {}, "09012345678", "", ""},
      {"a whole 11-digit key: the update, then its own row",
       {"09012", "09012"},
       {true, false},
       {"09012|au|携帯電話|1"},
       "09012", "09012", "09012"},
  };
  for (const LiveCase& c : cases) {
    // Dictionaries, list and lookup are made anew for each case, because remembered texts or rows
    // left by one sequence would change the results of the next.
    Dictionaries d(kCarriers, kPairs);
    CNumoraDoc list(&d.forward.m_Carrier);
    CNumberLookup live(d.forward, d.reverse, &list);
    std::vector<bool> results;
    // Sj turns the UTF-8 of the cases into the double-byte text the lookup works on; Rows gives
    // the list back in a form that compares with the UTF-8 literals.
    for (const std::string& t : c.typed) results.push_back(live.LiveLookup(Sj(t)));
    EXPECT_EQ(results, c.results) << c.what;
    EXPECT_EQ(Rows(list), c.rows) << c.what;
    EXPECT_EQ(live.m_strLastSeen, Sj(c.lastSeen)) << c.what;
    EXPECT_EQ(live.m_strLastKey, Sj(c.lastKey)) << c.what;
    EXPECT_EQ(live.m_strLastAdded, Sj(c.lastAdded)) << c.what;
  }
}

// Clearing empties the document only. The lookup still holds 03 as its last key, so typing 03
// again adds no row until another key, here 045, has taken its place.
TEST_F(LookupTest, ClearingKeepsTheRememberedTexts) {
  lookup.LiveLookup("03");
  doc.OnClearList();
  EXPECT_FALSE(lookup.LiveLookup("031"));
  EXPECT_FALSE(lookup.LiveLookup("03"));  // the last key: no rows
  EXPECT_EQ(doc.GetEntryCount(), 0);
  EXPECT_TRUE(lookup.LiveLookup("045"));  // another key in between
  EXPECT_TRUE(lookup.LiveLookup("03"));
  EXPECT_EQ(Rows(doc), (std::vector<std::string>{"045|横浜||3", "03|東京||3"}));
}

// The key is remembered and reported as found even with no list to write to. The last added number
// stays empty because no row was appended, so the eleven digits that follow have nothing to
// complete.
TEST_F(LookupTest, LiveLookupWithoutListStillRemembersTheKey) {
  CNumberLookup noList(dicts.forward, dicts.reverse);
  EXPECT_TRUE(noList.LiveLookup("09012"));
  EXPECT_EQ(noList.m_strLastKey, "09012");
  EXPECT_EQ(noList.m_strLastAdded, "");
  EXPECT_FALSE(noList.LiveLookup("09012345678"));
  EXPECT_EQ(noList.m_strLastAdded, "");
}

struct PrefixCase {
  const char* what;
  std::string text;
  std::vector<std::string> rows;
};

// The longest leading part that is a key decides the name, but the row shows the whole text:
// 0312345678 matches 0312, and 0398765432 falls back to 03. The data passed by the caller goes
// into the first row only.
TEST_F(LookupTest, PrefixLookup) {
  const PrefixCase cases[] = {
      {"longest key wins, whole number shown", "0312345678", {"0312345678|千代田|data|3"}},
      {"shorter key when the longer does not match", "0398765432", {"0398765432|東京|data|3"}},
      {"carrier code gives the carrier's name, never its data", "09012999999", {"09012999999|au|data|4"}},
      {"several values: continuation rows without data", "09991", {"09991|甲|data|3", "|乙||0", "|丙||0"}},
      {"nothing found", "0111", {}},
      {"empty text", "", {}},
      {"a key exactly", "045", {"045|横浜|data|3"}},
      {"hyphens are part of the text", "03-1234", {"03-1234|東京|data|3"}},
      {"hyphen inside the key", "031-2", {"031-2|東京|data|3"}},
  };
  for (const PrefixCase& c : cases) {
    CNumoraDoc list(&dicts.forward.m_Carrier);
    CNumberLookup prefix(dicts.forward, dicts.reverse, &list);
    // True does not mean a hit: it is also returned for 0111 and for the empty text, which add no
    // row. Without a list the result is false.
    EXPECT_TRUE(prefix.PrefixLookup(Sj(c.text), "data")) << c.what;
    EXPECT_EQ(Rows(list), c.rows) << c.what;
    // The prefix lookup leaves the live lookup's memory alone.
    EXPECT_EQ(prefix.m_strLastSeen, "") << c.what;
  }
}

TEST_F(LookupTest, PrefixLookupEdges) {
  EXPECT_TRUE(lookup.PrefixLookup("0312"));  // no data: empty third column
  EXPECT_EQ(Rows(doc), (std::vector<std::string>{"0312|千代田||3"}));

  // A whole key that begins with a non-digit is found too.
  Dictionaries odd(kCarriers, "A1,エー\n");
  CNumoraDoc list;
  CNumberLookup l(odd.forward, odd.reverse, &list);
  EXPECT_TRUE(l.PrefixLookup("A1x"));
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"A1x|エー||3"}));

  CNumberLookup noList(dicts.forward, dicts.reverse);
  EXPECT_FALSE(noList.PrefixLookup("0312"));
  EXPECT_FALSE(noList.ReverseLookup(Sj("東京")));
}

// Keys are compared byte by byte, without regard to character boundaries, so a one-byte key
// matches the first half of a two-byte character.
TEST_F(LookupTest, PrefixCutThroughADoubleByteCharacter) {
  // The key is the first byte of 東 (0x93 0x8C) only.
  Dictionaries d(kCarriers, "");
  d.forward.m_Map.AddValue(std::string("\x93", 1), "X");
  CNumoraDoc list;
  CNumberLookup l(d.forward, d.reverse, &list);
  l.PrefixLookup(Sj("東京"));
  // Stops the test here if nothing was added, since the next line reads row 0.
  ASSERT_EQ(list.GetEntryCount(), 1);
  EXPECT_EQ(list.GetEntry(0).m_strName, "X");
}

TEST(FindLongestPrefix, HugeTextCostsNoMoreThanTheLongestKey) {
  const Dictionaries d(kCarriers, kPairs);
  ASSERT_EQ(d.forward.m_Map.GetMaxKeyLength(), 5u);
  const std::string digits(32u << 20, '7');  // no key: every length would be tried
  // The 99 is a value no lookup here can give, so the zero checked below proves that a miss writes
  // the length too.
  std::size_t length = 99;
  EXPECT_EQ(FindLongestPrefix(d.forward, digits, &length), nullptr);
  EXPECT_EQ(length, 0u);
  // Of the leading parts up to five bytes, 03777, 0377, 037 and 03, only 03 is a key, hence length
  // 2.
  const std::string tokyo = "03" + digits;
  EXPECT_NE(FindLongestPrefix(d.forward, tokyo, &length), nullptr);
  EXPECT_EQ(length, 2u);
}

struct ReverseCase {
  const char* what;
  std::string text;
  std::vector<std::string> rows;
};

// Every number found gets a complete row of its own, with name and data repeated, unlike the
// continuation rows of the other lookups: 名古屋 gives both 052 and 0521. After a fallback the row
// keeps the searched text as its name, so 東京都 finds the number of 東京 but is shown in full. A
// search without a hit still returns true.
TEST_F(LookupTest, ReverseLookup) {
  const ReverseCase cases[] = {
      {"carrier name searches its code, data in every row", "au", {"09012|au|携帯電話|1"}},
      {"region name", "名古屋", {"052|名古屋||3", "0521|名古屋||3"}},
      {"falls back to the longest leading key", "東京都", {"03|東京都||3"}},
      {"no key at all", "大阪", {}},
      {"empty text", "", {}},
      {"another carrier", "ピッチ", {"0703|ピッチ|PHS|2"}},
  };
  for (const ReverseCase& c : cases) {
    CNumoraDoc list(&dicts.forward.m_Carrier);
    CNumberLookup reverse(dicts.forward, dicts.reverse, &list);
    EXPECT_TRUE(reverse.ReverseLookup(Sj(c.text))) << c.what;
    EXPECT_EQ(Rows(list), c.rows) << c.what;
  }
}

// Both searches append to the same list. The first finds the code D and shows ドコモ in the number
// column; the second row has eleven bytes starting with 090 and a name with a mail domain, which
// makes it kind 4.
TEST_F(LookupTest, ReverseRowsTakeDisplayNamesAndMailDomainOfTheSearchedText) {
  // A value that is a carrier code shows as the carrier's name; the searched
  // text is the row's name, so a carrier's name brings its mail domain.
  Dictionaries d(kCarriers, "D,x\n09012345678,AU\n");
  CNumoraDoc list(&d.forward.m_Carrier);
  CNumberLookup reverse(d.forward, d.reverse, &list);
  reverse.ReverseLookup("x");
  reverse.ReverseLookup("au");
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"ドコモ|x||3", "09012345678|au|携帯電話|4"}));
}

}  // namespace
}  // namespace numora::test
