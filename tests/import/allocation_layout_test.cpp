// The two layouts of the allocation files: found by their header rows, read
// into blocks, and the sheets that are refused.
#include "allocation_layout.h"

#include <gtest/gtest.h>

#include "import_support.h"

namespace numora::allocation {
namespace {

using test::Fixture;
using test::Sj;

// A sheet from rows of UTF-8 cells.
CSheet SheetOf(const std::vector<std::vector<std::string>>& rows) {
  // Cells are turned into CP932, the form in which the layout code gets them. Rows keep the length
  // they are given, so a test may leave off the empty cells at the end.
  CSheet sheet;
  for (const auto& row : rows) {
    std::vector<std::string> cells;
    for (const std::string& cell : row) cells.push_back(Sj(cell));
    sheet.m_Rows.push_back(std::move(cells));
  }
  return sheet;
}

// Folds number and state into one string, so that a single comparison covers both: a block not in
// use gets a "-", as in "011201-".
std::vector<std::string> BlocksOf(const CAllocationFile& file) {
  std::vector<std::string> blocks;
  for (const CAllocatedBlock& b : file.m_Blocks) blocks.push_back(b.m_strBlock + (b.m_bInUse ? "" : "-"));
  return blocks;
}

// Input and expected text both pass through Sj, so the folding is tested on CP932 bytes. The
// second case also shows that a wide space in front and a plain one behind are removed.
TEST(AllocationText, FoldsFullWidthLettersDigitsAndSpaces) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"株式会社ＮＴＴドコモ", "株式会社NTTドコモ"},
      {"　ＫＤＤＩ株式会社 ", "KDDI株式会社"},
      {"０１２３４５６７８９", "0123456789"},
      {"ｚｉｐ（テレコム）", "zip(テレコム)"},
      {"ソフトバンク", "ソフトバンク"},  // katakana and its long vowel mark stay
      {"ー", "ー"},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldWidth(Sj(c.in)), Sj(c.out)) << c.in;
}

// Era years are counted from the year before the era: Reiwa 8 is 2018 + 8 = 2026 and Heisei 31 is
// 1988 + 31 = 2019, with 元 read as year 1. A month 13, a date without its day or a text with no
// date gives an empty string.
TEST(AllocationText, FindsTheDateInTheEraAndTheWesternForm) {
  const struct {
    const char* in;
    const char* date;
  } cases[] = {
      {"(令和8年10月1日現在)", "2026-10-01"},
      {"（令和８年１０月１日現在）", "2026-10-01"},
      {"令和元年5月1日時点", "2019-05-01"},
      {"令和 7 年 4 月 30 日", "2025-04-30"},
      {"平成31年4月30日", "2019-04-30"},
      {"2026年1月15日現在", "2026-01-15"},
      {"090番号の指定状況", ""},
      {"令和8年13月1日", ""},
      {"令和8年10月", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FindDate(Sj(c.in)), c.date) << c.in;
}

// A spreadsheet that stores a code as a number loses its leading zeros. RestoreDigits pads to a
// known width; RestoreLeadingZero puts back a single 0 where the length is not known.
TEST(AllocationText, RestoresTheWidthOfNumberCells) {
  EXPECT_EQ(RestoreDigits("1", 3), "001");
  EXPECT_EQ(RestoreDigits("123", 3), "123");
  EXPECT_EQ(RestoreDigits(Sj("０３３"), 3), "033");
  // A cell with anything but digits gives an empty string, not a padded one, so the caller can
  // tell it from a number.
  EXPECT_EQ(RestoreDigits("1a", 3), "");
  EXPECT_EQ(RestoreLeadingZero("11200"), "011200");
  // A number that already starts with 0 is left alone, so both spellings of a block end up equal.
  EXPECT_EQ(RestoreLeadingZero("011200"), "011200");
  EXPECT_EQ(RestoreLeadingZero(Sj("０９０１２")), "09012");
  // Hyphens are dropped before the zero is put back.
  EXPECT_EQ(RestoreLeadingZero("090-12"), "09012");
  EXPECT_EQ(RestoreLeadingZero(""), "");
  EXPECT_EQ(RestoreLeadingZero(Sj("番号")), "");
}

// The header row of the matrix layout: the base, then one column for each last digit. A carrier at
// index i of a row belongs to the digit i - 1.
const std::vector<std::string> kMatrixHeader = {"番号", "０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};

TEST(AllocationLayoutB, ReadsBasesAndTheTenDigits) {
  std::vector<std::vector<std::string>> rows = {{"090番号"}, {"令和8年10月1日現在"}, kMatrixHeader};
  // The first carrier stands at index 4, under the digit 3, and gives 090123; the second at index
  // 8 gives 090127. Empty cells give no block.
  rows.push_back({"09012", "", "", "", "株式会社ＮＴＴドコモ", "", "", "", "KDDI株式会社"});
  rows.push_back({"９０１３", "ＮＴＴドコモ"});  // full width, its 0 lost
  // A note below the table is passed over, whereas a broken base such as 0901x makes the sheet
  // fail, as the refusals below show.
  rows.push_back({"※注記"});
  const CLayoutResult r = ReadAllocationSheet(SheetOf(rows));
  ASSERT_TRUE(r.m_bOk) << r.m_strError;
  EXPECT_EQ(r.m_File.m_nLayout, AllocationLayout::kMatrix);
  EXPECT_EQ(r.m_File.m_strKind, "090");
  EXPECT_EQ(r.m_File.m_strDate, "2026-10-01");
  EXPECT_EQ(BlocksOf(r.m_File), (std::vector<std::string>{"090123", "090127", "090130"}));
  // The carrier's name is stored with its full-width letters folded, so that two spellings of it
  // compare equal.
  EXPECT_EQ(r.m_File.m_Blocks[0].m_strCarrier, Sj("株式会社NTTドコモ"));
}

// Beginning and length decide together: 080012 has six digits and is of the kind 0800, not 080,
// and 0201234 is 020-14 where 02010 is 020. The only carrier stands under the digit 0, so each
// block is the base with a 0 behind it.
TEST(AllocationLayoutB, TellsTheKindsFromTheirBases) {
  const struct {
    const char* base;
    const char* kind;
    const char* block;
  } cases[] = {
      {"050100", "050", "0501000"}, {"012044", "0120", "0120440"}, {"080012", "0800", "0800120"},
      {"057000", "0570", "0570000"}, {"099012", "0990", "0990120"}, {"02010", "020", "020100"},
      {"0201234", "020-14", "02012340"}, {"06010", "060", "060100"},
  };
  for (const auto& c : cases) {
    const CLayoutResult r =
        ReadAllocationSheet(SheetOf({{"令和8年10月1日"}, kMatrixHeader, {c.base, "A株式会社"}}));
    ASSERT_TRUE(r.m_bOk) << c.base << ": " << r.m_strError;
    EXPECT_EQ(r.m_File.m_strKind, c.kind) << c.base;
    EXPECT_EQ(BlocksOf(r.m_File), std::vector<std::string>{c.block}) << c.base;
  }
}

TEST(AllocationLayoutA, TakesTheColumnsByTheirNamesInBothVersions) {
  // The two rows spell their numbers differently, one without its leading zeros. Both must come
  // out with the 0, and the area code 011 must be listed once.
  const CLayoutResult now = ReadAllocationSheet(SheetOf({
      {"(令和8年10月1日現在)"},
      {"番号区画コード", "番号", "市外局番", "市内局番", "事業者", "使用状況", "備考"},
      {"1", "11200", "11", "200", "東日本電信電話株式会社", "使用中"},
      {"001", "011201", "011", "201", "東日本電信電話株式会社", "未使用"},
  }));
  ASSERT_TRUE(now.m_bOk) << now.m_strError;
  EXPECT_EQ(now.m_File.m_nLayout, AllocationLayout::kFixedLines);
  EXPECT_EQ(now.m_File.m_strKind, "fixed-01");
  // An unused block is kept and marked, not dropped; leaving it out is up to the code that uses
  // the list.
  EXPECT_EQ(BlocksOf(now.m_File), (std::vector<std::string>{"011200", "011201-"}));
  EXPECT_EQ(now.m_File.m_AreaCodes, std::vector<std::string>{"011"});

  // The older sheet has one more column, MA, and another heading for the carrier. Reading by fixed
  // positions would take 東京 for the number.
  const CLayoutResult old = ReadAllocationSheet(SheetOf({
      {"令和7年4月1日現在"},
      {"番号区画コード", "MA", "番号", "市外局番", "市内局番", "指定事業者", "使用状況", "備考"},
      {"171", "東京", "31234", "3", "1234", "東日本電信電話株式会社", "使用中"},
  }));
  ASSERT_TRUE(old.m_bOk) << old.m_strError;
  // The kind follows the start of the block: 031234 gives fixed-03 where 011200 gave fixed-01.
  EXPECT_EQ(old.m_File.m_strKind, "fixed-03");
  EXPECT_EQ(old.m_File.m_strDate, "2025-04-01");
  EXPECT_EQ(BlocksOf(old.m_File), std::vector<std::string>{"031234"});
}

// Each sheet has one thing wrong and must be refused as a whole, with an error that says what it
// is, even when other rows could be read.
TEST(AllocationLayout, RefusesSheetsItCannotTrust) {
  const std::vector<std::string> fixedHeader = {"番号区画コード", "番号", "市外局番", "市内局番", "事業者", "使用状況"};
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> rows;
    const char* error;
  } cases[] = {
      {"another layout", {{"令和8年10月1日"}, {"氏名", "電話番号"}, {"山田", "0312345678"}}, "not a number-allocation file"},
      {"no date", {{"090番号"}, kMatrixHeader, {"09012", "A"}}, "no date"},
      {"no date above a fixed header", {fixedHeader, {"1", "11200", "11", "200", "A", "使用中"}}, "no date"},
      {"a base of the wrong length", {{"令和8年10月1日"}, kMatrixHeader, {"09012", "A"}, {"090123", "A"}}, "digits"},
      {"a base of another kind", {{"令和8年10月1日"}, kMatrixHeader, {"09012", "A"}, {"08012", "A"}},
       "does not belong to the kind 090"},
      {"a base of no kind", {{"令和8年10月1日"}, kMatrixHeader, {"0312", "A"}}, "no kind"},
      {"a base that is not a number", {{"令和8年10月1日"}, kMatrixHeader, {"09012", "A"}, {"0901x", "A"}},
       "not a number"},
      {"two carriers for one block",
       {{"令和8年10月1日"}, kMatrixHeader, {"09012", "A株式会社"}, {"9012", "B株式会社"}},
       "090120 is given to two carriers"},
      {"a fixed block of the wrong length", {{"令和8年10月1日"}, fixedHeader, {"1", "0112000", "11", "2000", "A", "使用中"}},
       "has 7 digits"},
      {"a mobile block among the fixed lines", {{"令和8年10月1日"}, fixedHeader, {"1", "090123", "90", "123", "A", "使用中"}},
       "of the kind 090"},
      {"a block outside its area code", {{"令和8年10月1日"}, fixedHeader, {"1", "011200", "0123", "00", "A", "使用中"}},
       "does not begin with its area code"},
      {"a header without blocks", {{"令和8年10月1日"}, kMatrixHeader}, "no base"},
  };
  for (const auto& c : cases) {
    const CLayoutResult r = ReadAllocationSheet(SheetOf(c.rows));
    EXPECT_FALSE(r.m_bOk) << c.what;
    // The expected part goes through Sj because an error can quote names from the sheet, which are
    // CP932.
    EXPECT_NE(r.m_strError.find(Sj(c.error)), std::string::npos) << c.what << ": " << r.m_strError;
  }
  // The message of two carriers names both.
  const CLayoutResult two = ReadAllocationSheet(
      SheetOf({{"令和8年10月1日"}, kMatrixHeader, {"09012", "A株式会社"}, {"9012", "B株式会社"}}));
  // 9012 gets its zero back and becomes the base 09012 of the row above, so both rows claim
  // 090120. The carriers are named in the order of their rows.
  EXPECT_NE(two.m_strError.find(Sj("A株式会社 and B株式会社")), std::string::npos) << two.m_strError;
  // One carrier twice, in two spellings of its width, is one block.
  EXPECT_TRUE(ReadAllocationSheet(
                  SheetOf({{"令和8年10月1日"}, kMatrixHeader, {"09012", "ＫＤＤＩ株式会社"}, {"9012", "KDDI株式会社"}}))
                  .m_bOk);
}

// Takes the real files through both steps, from file to sheet and from sheet to blocks, where the
// tests above build their sheets by hand.
TEST(AllocationLayout, ReadsEveryFixture) {
  for (const std::string& path : test::AllFixtures()) {
    const CSheetResult sheet = ReadSheetFile(path, "公開データ");
    // Stops at the first file that can't be read, since the layout step needs its sheet.
    ASSERT_TRUE(sheet.m_bOk) << path << ": " << sheet.m_strError;
    const CLayoutResult r = ReadAllocationSheet(sheet.m_Sheet);
    ASSERT_TRUE(r.m_bOk) << path << ": " << r.m_strError;
    // All fixtures bear the same date; the import tests count on it in their expected kind lines.
    EXPECT_EQ(r.m_File.m_strDate, "2026-10-01") << path;
    EXPECT_FALSE(r.m_File.m_Blocks.empty()) << path;
  }
}

}  // namespace
}  // namespace numora::allocation
