// Numbers in their written groups and their shapes, from a small format
// table written by the test: every group-length pattern Japan uses, each
// shape, separators through normalization, and the longest listed prefix
// winning over a shorter one with other lengths.
#include <gtest/gtest.h>

#include "lookup/lookup_fixture.h"
#include "test_support.h"
#include "written_form.h"

namespace numora::test {
namespace {

// CR LF, as the shipped table is written.
constexpr std::string_view kTable =
    "03,2-4-4\r\n"
    "045,3-3-4\r\n"
    "0467,4-2-4\r\n"
    "0126,4-2-4\r\n"
    "01267,5-1-4\r\n"
    "0120,4-3-3\r\n"
    "090,3-4-4\r\n"
    "0800,4-3-4\r\n"
    "05,2-4-4\r\n"
    "050,3-4-4\r\n";

// Builds the ten-prefix table by value for each caller, so a test may reload its copy without
// touching another test's.
CWrittenForms Table() {
  CWrittenForms forms;
  std::vector<CFormatLineFault> skipped;
  forms.LoadBytes(kTable, &skipped);
  // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot stand in a
  // function that returns one. A faulty table line is thus reported, and the caller still goes on
  // with the lines that were taken.
  EXPECT_TRUE(skipped.empty());
  return forms;
}

// One call of Describe and its three results. With `normalize` false the text is judged as it
// stands, so `digits` repeats `text` even when it holds hyphens or full-width characters.
struct FormCase {
  const char* what;
  std::string text;  // UTF-8, converted to CP932
  bool normalize;
  const char* digits;
  const char* written;  // empty unless complete
  const char* shape;
};

TEST(WrittenForm, EachPatternShapeAndSeparator) {
  const CWrittenForms forms = Table();
  // The longest listed prefix alone decides the length. 0501234567 has ten digits, enough for 05
  // with 2-4-4, but it also begins with 050, whose 3-4-4 needs eleven, so it is too short.
  // 0126723456 matches both 0126 and 01267; the latter's 5-1-4 gives 01267-2-3456.
  const FormCase cases[] = {
      {"2-4-4", "0312345678", false, "0312345678", "03-1234-5678", "complete"},
      {"3-3-4", "0452345678", false, "0452345678", "045-234-5678", "complete"},
      {"4-2-4", "0467123456", false, "0467123456", "0467-12-3456", "complete"},
      {"5-1-4 under a longer prefix", "0126723456", false, "0126723456", "01267-2-3456", "complete"},
      {"4-2-4 under the shorter prefix", "0126123456", false, "0126123456", "0126-12-3456", "complete"},
      {"4-3-3", "0120444444", false, "0120444444", "0120-444-444", "complete"},
      {"3-4-4", "09012345678", false, "09012345678", "090-1234-5678", "complete"},
      {"4-3-4", "08001234567", false, "08001234567", "0800-123-4567", "complete"},
      {"the longer prefix holds more digits", "05012345678", false, "05012345678", "050-1234-5678", "complete"},
      {"the shorter prefix's own length", "0512345678", false, "0512345678", "05-1234-5678", "complete"},
      {"the longer prefix's length decides too short", "0501234567", false, "0501234567", "", "too-short"},
      {"one digit short", "031234567", false, "031234567", "", "too-short"},
      {"only the prefix", "03", false, "03", "", "too-short"},
      {"one digit long", "031234567890", false, "031234567890", "", "too-long"},
      {"no listed prefix", "0612345678", false, "0612345678", "", "unknown"},
      {"begins like a prefix but is none", "0", false, "0", "", "unknown"},
      {"short number", "110", false, "110", "", "short"},
      {"another short number", "177", false, "177", "", "short"},
      {"four digits beginning with 1", "1100", false, "1100", "", "unknown"},
      {"three digits not beginning with 1", "045", false, "045", "", "too-short"},
      {"empty", "", false, "", "", "unknown"},
      {"hyphens without normalizing", "03-1234-5678", false, "03-1234-5678", "", "unknown"},
      {"full-width digits without normalizing", "０３１２３４５６７８", false, "０３１２３４５６７８", "", "unknown"},
      {"hyphens", "03-1234-5678", true, "0312345678", "03-1234-5678", "complete"},
      {"parentheses and spaces", "(045) 234 5678", true, "0452345678", "045-234-5678", "complete"},
      {"groups written wrongly", "090-12-345678", true, "09012345678", "090-1234-5678", "complete"},
      {"full-width forms", "０４６７（１２）３４５６", true, "0467123456", "0467-12-3456", "complete"},
      {"+81", "+81 90-1234-5678", true, "09012345678", "090-1234-5678", "complete"},
      {"0081 (0)", "0081 (0)120 444 444", true, "0120444444", "0120-444-444", "complete"},
      {"normalized, still too short", "03-1234-567", true, "031234567", "", "too-short"},
      {"normalized short number", "１１０", true, "110", "", "short"},
      {"no digits at all", "内線", true, "", "", "unknown"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Normalizing comes before the prefix is looked up: +81 90-1234-5678 becomes 09012345678, and
    // only then does 090 with 3-4-4 group it as 090-1234-5678. Hyphens in the input therefore have
    // no say in the result's groups.
    const CWrittenNumber n = forms.Describe(Sj(c.text), c.normalize);
    // The expected digits are converted as well, since the full-width case left unnormalized gets
    // its CP932 text back unchanged.
    EXPECT_EQ(n.m_strDigits, Sj(c.digits));
    EXPECT_EQ(n.m_strWritten, c.written);
    EXPECT_EQ(ShapeName(n.m_nShape), c.shape);
  }
}

// The walk towards the longest prefix passes 04 (listed) and 046 (only on
// the way to 0467): a number that goes on past 046 still has 04's groups.
TEST(WrittenForm, AListedPrefixPassedOnTheWayToALongerUnlistedOneIsKept) {
  // Just these two prefixes, so that 046 is a step on the way to 0467 without having lengths of
  // its own. 0461234567 must fall back to 04 with 2-4-4 and become 04-6123-4567.
  CWrittenForms forms;
  std::vector<CFormatLineFault> skipped;
  forms.LoadBytes("04,2-4-4\r\n0467,4-2-4\r\n", &skipped);
  // A skipped line would leave a different set of prefixes, and the cases below would then fail
  // for a misleading reason.
  ASSERT_TRUE(skipped.empty());
  const struct {
    const char* digits;
    const char* written;
    NumberShape shape;
  } cases[] = {
      {"0461234567", "04-6123-4567", NumberShape::kComplete},
      {"0412345678", "04-1234-5678", NumberShape::kComplete},
      {"0467123456", "0467-12-3456", NumberShape::kComplete},
      {"046123456", "", NumberShape::kTooShort},
  };
  for (const auto& c : cases) {
    std::string written;
    // This form of Describe returns the shape and puts the groups in `written`. For 046123456,
    // nine digits where 04 needs ten, `written` must stay empty.
    EXPECT_EQ(forms.Describe(c.digits, &written), c.shape) << c.digits;
    EXPECT_EQ(written, c.written) << c.digits;
  }
}

TEST(WrittenForm, WithoutATableNothingHasAShape) {
  const CWrittenForms none;
  EXPECT_TRUE(none.IsEmpty());
  // Even 110, which is a short number when a table is loaded, has no shape here: kNone says there
  // was nothing to judge by, whereas kUnknown is the answer of a loaded table that does not know
  // the number.
  for (const char* text : {"0312345678", "110", "abc", ""}) {
    const CWrittenNumber n = none.Describe(text, true);
    EXPECT_EQ(n.m_nShape, NumberShape::kNone) << text;
    EXPECT_TRUE(n.m_strWritten.empty());
    EXPECT_EQ(ShapeName(n.m_nShape), "");
  }
}

TEST(WrittenForm, MalformedLinesAreSkippedAndNamed) {
  // LF and CR LF mixed, quotes stripped as in every source, empty lines
  // passed over silently, and a Ctrl-Z ending the text.
  const std::string text =
      "03,2-4-4\n"
      "\r\n"
      "\"045\",\" 3-3-4 \"\n"
      "0467\n"
      "0467,4-2-4,x\n"
      "04a,3-3-4\n"
      ",3-3-4\n"
      "0466,4-2\n"
      "0466,4--4\n"
      "0466,4-0-4\n"
      "0466,4-2-4 \n"
      "0466,1-1-1-1-1-1-1-1-1\n"
      "0466,10-10-10\n"
      "0123456,2-4\n"
      "03,3-3-4\n"
      "090,3-4-4\r\n"
      "\x1A"
      "0800,4-3-4\n";
  // The lines that repeat 0466 with bad lengths follow one that was taken, yet each is named for
  // its lengths: those are checked before the repeated prefix is.
  CWrittenForms forms;
  std::vector<CFormatLineFault> skipped;
  forms.LoadBytes(text, &skipped);
  // The four are 03, 045, 0466 and 090.
  EXPECT_EQ(forms.GetPrefixCount(), 4u);
  const std::vector<std::pair<int64_t, std::string_view>> expected = {
      {4, "not 'prefix,lengths'"},
      {5, "more than two fields"},
      {6, "the prefix is not digits"},
      {7, "the prefix is not digits"},
      {8, ""},  // 4-2 is a fine pattern; the next lines name their faults
      {9, "the lengths are not positive numbers joined by '-'"},
      {10, "the lengths are not positive numbers joined by '-'"},
      {11, "the lengths are not positive numbers joined by '-'"},
      {12, "too many groups"},
      {13, "the groups hold more digits than any number has"},
      {14, "the prefix is longer than the number"},
      {15, "the prefix is listed above"},
  };
  std::vector<std::pair<int64_t, std::string_view>> got;
  for (const CFormatLineFault& f : skipped) got.emplace_back(f.m_nLine, f.m_strReason);
  std::vector<std::pair<int64_t, std::string_view>> want;
  for (const auto& e : expected) {
    if (!e.second.empty()) want.push_back(e);
  }
  EXPECT_EQ(got, want);
  // Stops the test here if nothing was skipped, as indexing an empty vector below would be
  // undefined.
  ASSERT_FALSE(skipped.empty());
  EXPECT_EQ(skipped[0].m_strText, "0467");

  // The lines taken, quotes stripped; the repeated prefix kept its first lengths.
  EXPECT_EQ(forms.Describe("0312345678", false).m_strWritten, "03-1234-5678");
  EXPECT_EQ(forms.Describe("0452345678", false).m_strWritten, "045-234-5678");
  EXPECT_EQ(forms.Describe("046612", false).m_strWritten, "0466-12");
  EXPECT_EQ(forms.Describe("09012345678", false).m_strWritten, "090-1234-5678");
  EXPECT_EQ(forms.Describe("08001234567", false).m_nShape, NumberShape::kUnknown);  // after the Ctrl-Z
}

TEST(WrittenForm, LoadingAgainReplacesTheTable) {
  CWrittenForms forms = Table();
  // The new text is not merged into the old table: 03 was listed before this call and is unknown
  // after it.
  forms.LoadBytes("0467,4-2-4\n");
  EXPECT_EQ(forms.GetPrefixCount(), 1u);
  EXPECT_EQ(forms.Describe("0312345678", false).m_nShape, NumberShape::kUnknown);
  // Empty text is a valid table of no prefixes, and it also clears what was loaded.
  forms.LoadBytes("");
  EXPECT_TRUE(forms.IsEmpty());
}

TEST(WrittenForm, FileMissingOrRead) {
  ScratchDir dir;
  CWrittenForms forms = Table();
  FileFault fault = FileFault::kNone;
  // A failed load empties the table too; the ten prefixes loaded above do not survive it.
  EXPECT_FALSE(forms.LoadFile(dir.File("format.txt"), &fault));
  EXPECT_EQ(fault, FileFault::kMissing);
  EXPECT_TRUE(forms.IsEmpty());

  // The same `fault` is passed again, still holding kMissing, so the next check shows that a
  // successful load resets it.
  EXPECT_TRUE(forms.LoadFile(dir.Write("format.txt", kTable), &fault));
  EXPECT_EQ(fault, FileFault::kNone);
  EXPECT_EQ(forms.GetPrefixCount(), 10u);

  EXPECT_FALSE(forms.LoadFile(dir.Path().string(), &fault));  // a folder
  // Only that there is a fault is checked, not which one.
  EXPECT_NE(fault, FileFault::kNone);
  EXPECT_TRUE(forms.IsEmpty());
}

TEST(WrittenForm, DigitTestWordAtATimeMatchesBytewise) {
  // Mostly digits, now and then a byte just outside the range, a byte with
  // the digits' high nibble, or a double-byte character, at every length
  // and position a word boundary can fall on.
  const std::string alphabet = std::string("01234567890123456789012345678901234567890/:?A\xB0\x82\x4F") + '\0';
  RandomTexts texts(2112);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = texts.Next(alphabet, 40);
    EXPECT_EQ(IsAllDigits(text), IsAllDigitsBytewise(text)) << i;
  }
  // One wrong byte at a time, at each position of each length up to 39, so that a byte missed at
  // the start, inside a word or in the leftover tail shows up by its place.
  for (std::size_t length = 0; length < 40; ++length) {
    const std::string digits(length, '7');
    // Empty text does not count as all digits, hence false at length 0.
    EXPECT_EQ(IsAllDigits(digits), length > 0);
    for (std::size_t at = 0; at < length; ++at) {
      // '/' and ':' are the neighbours of '0' and '9'; '?' shares their high nibble, and 0xB9 is
      // '9' with the top bit set, which a test that masks that bit away would accept.
      for (const char bad : {'/', ':', '?', 'A', '\0', '\xB9'}) {
        // A fresh copy for each byte keeps exactly one of them wrong.
        std::string text = digits;
        text[at] = bad;
        EXPECT_FALSE(IsAllDigits(text)) << length << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace numora::test
