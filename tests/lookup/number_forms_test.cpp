// Numbers as people write them, normalized for the lookup, and the harvest's
// candidate rule with and without normalization.
#include <gtest/gtest.h>

#include "harvest.h"
#include "lookup/lookup_fixture.h"
#include "number_forms.h"
#include "test_support.h"

namespace numora::test {
namespace {

// One table drives both checks: an empty `digits` also means that the call must return false.
struct NormalizeCase {
  const char* what;
  std::string written;  // UTF-8, converted to CP932
  const char* digits;   // empty: not a number
};

TEST(NormalizeNumber, EachWrittenForm) {
  // The country prefix, +81 or 0081, gives way to a single leading 0. A trunk 0 already written,
  // as in "+81 (0)3" or "+81 03", is not doubled, so these forms all give 0312345678. Another
  // country's prefix makes the whole text no number, rather than leaving its digits to be looked
  // up as domestic ones.
  const NormalizeCase cases[] = {
      {"plain digits stay", "0312345678", "0312345678"},
      {"hyphens", "03-1234-5678", "0312345678"},
      {"spaces", "03 1234 5678", "0312345678"},
      {"dots", "03.1234.5678", "0312345678"},
      {"parentheses", "(03) 1234-5678", "0312345678"},
      {"full-width digits", "０３１２３４５６７８", "0312345678"},
      {"full-width hyphen-minus", "０９０－１２３４－５６７８", "09012345678"},
      {"long-vowel mark as hyphen", "090ー1234ー5678", "09012345678"},
      {"half-width long-vowel mark", "090ｰ1234ｰ5678", "09012345678"},
      {"hyphen and dash forms", "090‐1234―5678", "09012345678"},
      {"full-width space, dot and parentheses", "（０３）　１２３４．５６７８", "0312345678"},
      {"+81", "+81 3-1234-5678", "0312345678"},
      {"+81 without spaces", "+81312345678", "0312345678"},
      {"+81 (0)", "+81 (0)3-1234-5678", "0312345678"},
      {"+81 with the trunk 0 written", "+81 03 1234 5678", "0312345678"},
      {"full-width plus", "＋８１　９０　１２３４　５６７８", "09012345678"},
      {"0081", "0081-3-1234-5678", "0312345678"},
      {"0081 (0)", "0081 (0)120 444 444", "0120444444"},
      {"short number", "110", "110"},
      {"the number ends at other text", "03-1234-5678 内線12", "0312345678"},
      {"a later plus ends it", "03+1234", "03"},
      {"another country", "+1 212 555 0100", ""},
      {"a plus alone", "+", ""},
      {"stray parentheses and a plus", "(+)()", ""},
      {"+81 and nothing after it", "+81", ""},
      {"no digits", "山田", ""},
      {"empty", "", ""},
  };
  for (const NormalizeCase& c : cases) {
    // The output starts with old content to prove that a refused text clears it. A caller that
    // reuses one string across fields would otherwise look up the previous number again.
    std::string digits = "stale";
    EXPECT_EQ(NormalizeNumber(Sj(c.written), digits), *c.digits != '\0') << c.what;
    EXPECT_EQ(digits, c.digits) << c.what;
  }
}

TEST(NormalizeNumber, InvalidBytesAndEndlessDigits) {
  std::string digits;
  // A lone lead byte at the end, and one before an ASCII digit it swallows.
  EXPECT_TRUE(NormalizeNumber("03-12\x81", digits));
  EXPECT_EQ(digits, "0312");
  // The lead byte takes the '5' as its second byte, so the pair is one character that is no digit.
  // The number ends there and the 5 must not turn up in the result.
  EXPECT_TRUE(NormalizeNumber("03\x81" "5", digits));
  EXPECT_EQ(digits, "03");
  // No cap is put on the length: all 1,048,576 digits come back, neither cut nor refused.
  const std::string endless(1 << 20, '9');
  EXPECT_TRUE(NormalizeNumber(endless, digits));
  EXPECT_EQ(digits.size(), endless.size());
}

// What address books hold around a number: the label is skipped, the
// extension kept out of the digits and reported as written.
TEST(SplitWrittenNumber, LabelsAndExtensions) {
  struct Case {
    const char* written;  // UTF-8
    // The label is reported as written, with its colon, dot or space. It stays empty when no
    // number follows, so "TEL:" alone reports no label either.
    const char* label;
    const char* digits;  // empty: not a number
    // Parentheses around the extension are kept, but the spaces before and after it are not:
    // "03-1234-5678 EXT123 " reports "EXT123".
    const char* extension;
  };
  const Case cases[] = {
      {"TEL:03-1234-5678", "TEL:", "0312345678", ""},
      {"Tel. 03-1234-5678", "Tel. ", "0312345678", ""},
      {"tel:+81-3-1234-5678", "tel:", "0312345678", ""},
      {"ＴＥＬ　０３－１２３４－５６７８", "ＴＥＬ　", "0312345678", ""},
      {"ｔｅｌ：03-1234-5678", "ｔｅｌ：", "0312345678", ""},
      {"電話:03-1234-5678", "電話:", "0312345678", ""},
      {"電話番号：０３（１２３４）５６７８", "電話番号：", "0312345678", ""},
      {"携帯:090-1234-5678", "携帯:", "09012345678", ""},
      {"携帯 090-1234-5678", "携帯 ", "09012345678", ""},
      {"携帯電話 090-1234-5678", "携帯電話 ", "09012345678", ""},
      {"FAX 03-1234-5679", "FAX ", "0312345679", ""},
      {"Fax.03-1234-5679", "Fax.", "0312345679", ""},
      {"ＦＡＸ：０３－１２３４－５６７９", "ＦＡＸ：", "0312345679", ""},
      {"03-1234-5678 内線123", "", "0312345678", "内線123"},
      {"03-1234-5678内線123", "", "0312345678", "内線123"},
      {"03-1234-5678 (内線 123)", "", "0312345678", "(内線 123)"},
      {"03-1234-5678（内線１２３）", "", "0312345678", "（内線１２３）"},
      {"03-1234-5678 内123", "", "0312345678", "内123"},
      {"03-1234-5678 ext. 123", "", "0312345678", "ext. 123"},
      {"03-1234-5678 EXT123 ", "", "0312345678", "EXT123"},
      {"03-1234-5678 Ext 9", "", "0312345678", "Ext 9"},
      {"03-1234-5678(代)", "", "0312345678", "(代)"},
      {"03-1234-5678 （代）", "", "0312345678", "（代）"},
      {"03-1234-5678 代表", "", "0312345678", "代表"},
      {"TEL:03-1234-5678 内線45", "TEL:", "0312345678", "内線45"},
      {"０３（１２３４）５６７８", "", "0312345678", ""},
      // Other text after the number is no extension.
      {"03-1234-5678 山田", "", "0312345678", ""},
      {"03-1234-5678 next", "", "0312345678", ""},
      {"03-1234-5678 代わり", "", "0312345678", ""},
      // Words that only begin like a label, and labels with no number.
      {"TELEPHONE 03-1234-5678", "", "", ""},
      {"Tokyo 03", "", "", ""},
      {"TEL:", "", "", ""},
      {"携帯", "", "", ""},
      {"内線123", "", "", ""},
      {"電話:+1 212 555 0100", "", "", ""},
  };
  for (const Case& c : cases) {
    const std::string written = Sj(c.written);
    CWrittenParts parts;
    parts.digits = "stale";
    EXPECT_EQ(SplitWrittenNumber(written, parts), *c.digits != '\0') << c.written;
    EXPECT_EQ(parts.digits, c.digits) << c.written;
    EXPECT_EQ(std::string(parts.label), Sj(c.label)) << c.written;
    EXPECT_EQ(std::string(parts.extension), Sj(c.extension)) << c.written;
    std::string digits;
    // The two narrower functions run on the same text and must agree with the full split. A label
    // or extension word taught to only one of them fails here.
    EXPECT_EQ(NormalizeNumber(written, digits), *c.digits != '\0') << c.written;
    EXPECT_EQ(digits, c.digits) << c.written;
    EXPECT_EQ(std::string(WrittenExtension(written)), Sj(c.extension)) << c.written;
  }
}

// This looks at how a field begins and does not promise a number: "+81" is a candidate although
// NormalizeNumber refuses it. A label counts only when the start of a number follows, and a
// leading space or hyphen rules the field out.
TEST(MayBeWrittenNumber, Candidates) {
  for (const char* yes : {"0", "０", "+81", "＋８１", "(03)", "（０３）", "TEL:03", "Tel. 0", "ＴＥＬ０", "電話:03",
                          "携帯 090", "FAX (03)", "fax+81"}) {
    EXPECT_TRUE(MayBeWrittenNumber(Sj(yes))) << yes;
  }
  for (const char* no : {"", " 03", "-03", "山田", "x0", "TEL", "TEL:", "Tokyo", "FAXES 03", "電車 03", "携帯:山田"}) {
    EXPECT_FALSE(MayBeWrittenNumber(Sj(no))) << no;
  }
}

// Unlike NormalizeNumber, folding keeps the hyphens and drops nothing.
TEST(FoldNumberWidths, DigitsAndHyphensBecomeAsciiAndTheRestStays) {
  struct Case {
    const char* typed;     // UTF-8
    // Expected bytes are split into adjacent literals where a digit follows a hex escape, because
    // the escape would otherwise take in that digit.
    std::string folded;    // the CP932 bytes expected
  };
  const Case cases[] = {
      {"０４５", "045"},
      {"０９０－１２３４ー５６７８", "090-1234-5678"},
      {"090‐1234―5678ｰ9", "090-1234-5678-9"},
      {"03-1234", "03-1234"},
      {"", ""},
      // Not digits or hyphens: full-width brackets, space and plus, and text.
      {"（０３）　東京＋", "\x81\x69" "03" "\x81\x6a\x81\x40\x93\x8c\x8b\x9e\x81\x7b"},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldNumberWidths(Sj(c.typed)), c.folded) << c.typed;
  // Bytes that are no character are carried through.
  EXPECT_EQ(FoldNumberWidths("03\x82"), "03\x82");
  // The byte 0xFF stands alone and must not pair with the next one, or the full-width digit after
  // it would be missed.
  EXPECT_EQ(FoldNumberWidths("\xFF\x82\x4F"), "\xFF" "0");
}

class NormalizedHarvestTest : public ::testing::Test {
 protected:
  // Each call builds its own list, so rows of one case cannot reach the next. The lookup writes
  // into that list through a pointer, which is why the list is declared first.
  std::vector<std::string> Harvest(std::string_view utf8, bool normalize) {
    CNumoraDoc doc{&dicts.forward.m_Carrier};
    CNumberLookup lookup{dicts.forward, dicts.reverse, &doc};
    CHarvester harvester(lookup, {.normalize = normalize});
    harvester.HarvestLine(Sj(utf8));
    return Rows(doc);
  }

  Dictionaries dicts{kCarriers, kPairs};
};

// Normalizing can change the match as well as the number. As written, "03-1234-5678" reaches only
// the key 03, since the hyphen stops it short of 0312; as 0312345678 it matches 0312. The data
// column holds the line as written in both modes, so the extension dropped from the number
// survives there.
TEST_F(NormalizedHarvestTest, CandidatesAndTheRuleWithout) {
  struct Case {
    const char* line;
    std::vector<std::string> plain;
    std::vector<std::string> normalized;
  };
  const Case cases[] = {
      {"山田,03-1234-5678", {"03-1234-5678|東京|山田,03-1234-5678|3"}, {"0312345678|千代田|山田,03-1234-5678|3"}},
      {"+81 45 222 3333", {}, {"0452223333|横浜|+81 45 222 3333|3"}},
      {"(045) 222-3333", {}, {"0452223333|横浜|(045) 222-3333|3"}},
      {"０４５２２２３３３３", {}, {"0452223333|横浜|０４５２２２３３３３|3"}},
      {"\"+81 90 1234 5678\"", {}, {"09012345678|au|\"+81 90 1234 5678\"|4"}},
      {" 045,(株)", {}, {}},
      {"-045", {}, {}},
      {"TEL:045-222-3333", {}, {"0452223333|横浜|TEL:045-222-3333|3"}},
      {"山田,携帯 090-1234-5678", {}, {"09012345678|au|山田,携帯 090-1234-5678|4"}},
      {"045-222-3333 内線12", {"045-222-3333 内線12|横浜|045-222-3333 内線12|3"},
       {"0452223333|横浜|045-222-3333 内線12|3"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Harvest(c.line, false), c.plain) << c.line;
    EXPECT_EQ(Harvest(c.line, true), c.normalized) << c.line;
  }
}

TEST_F(NormalizedHarvestTest, TheObserverHearsEachFieldLookedUp) {
  CNumoraDoc doc{&dicts.forward.m_Carrier};
  CNumberLookup lookup{dicts.forward, dicts.reverse, &doc};
  CHarvester harvester(lookup, {.normalize = true});
  std::vector<std::string> heard;
  // The views are copied into strings at once, so the check after the harvest does not depend on
  // how long they stay valid.
  harvester.SetFieldObserver([&](int32_t index, std::string_view field, std::string_view looked) {
    heard.push_back(std::to_string(index) + "|" + std::string(field) + "|" + std::string(looked));
  });
  // Fields count from zero and the empty one keeps its place, so 045 is heard as field 3. The
  // field "x" is not looked up and so not heard, and the quoted field arrives without its quotes,
  // beside the digits 031 made from it.
  harvester.HarvestLine("x,\"(03) 1\",,045");
  EXPECT_EQ(heard, (std::vector<std::string>{"1|(03) 1|031", "3|045|045"}));
}

}  // namespace
}  // namespace numora::test
