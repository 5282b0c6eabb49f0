// Export lines and their two byte forms: the saved file and the clipboard.
#include <gtest/gtest.h>

#include "export_lines.h"
#include "lookup/lookup_fixture.h"

namespace numora::test {
namespace {

struct ExportCase {
  const char* what;
  std::vector<CResultEntry> rows;  // number, name, data
  std::vector<std::string> lines;
};

CResultEntry Row(std::string number, std::string name, std::string data) {
  return CResultEntry{std::move(number), std::move(name), std::move(data), "", kindNone};
}

TEST(ExportLines, Table) {
  // The comma after the number stands even with nothing on either side, but the one before the
  // data is written only if there is data: three empty fields give "," and not ",,".
  const ExportCase cases[] = {
      {"continuation row repeats the number above",
       {Row("0999", "A", "line"), Row("", "B", "")},
       {"0999,A,line", "0999,B"}},
      {"the last non-empty number, not the first",
       {Row("03", "A", ""), Row("045", "B", ""), Row("", "C", ""), Row("", "D", "d")},
       {"03,A", "045,B", "045,C", "045,D,d"}},
      {"no number above: the line begins with a comma", {Row("", "A", ""), Row("", "", "")}, {",A", ","}},
      {"commas and quotes are written as they are", {Row("03", "a,b", "\"x\",y")}, {"03,a,b,\"x\",y"}},
      {"empty list", {}, {}},
  };
  for (const ExportCase& c : cases) {
    CNumoraDoc doc;
    for (const CResultEntry& row : c.rows) doc.AddEntry(row.m_strNumber, row.m_strName, row.m_strData);
    CTextLines lines;
    // A line already present shows that ExportLines appends and does not clear.
    lines.AddLine("kept in front");
    doc.ExportLines(lines);
    std::vector<std::string> expected{"kept in front"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(lines.m_Lines, expected) << c.what;
  }
}

// The clipboard form ends each line with LF then CR, in that order, and closes with one NUL even
// when there are no lines. Lengths are given because a plain literal would stop at the NUL: 4
// bytes of "03,A", 2 of line end and the NUL make 7.
TEST(ExportForms, StoredAndClipboardBytes) {
  struct Case {
    std::vector<std::string> lines;
    std::string stored;
    std::string clipboard;
  } cases[] = {
      {{}, "", std::string(1, '\0')},
      {{"03,A"}, "03,A\n", std::string("03,A\n\r\0", 7)},
      {{"03,A,x", "03,B", ""}, "03,A,x\n03,B\n\n", std::string("03,A,x\n\r03,B\n\r\n\r\0", 17)},
      {{Sj("03,東京")}, Sj("03,東京") + "\n", Sj("03,東京") + std::string("\n\r\0", 3)},
  };
  for (const Case& c : cases) {
    CTextLines lines;
    lines.m_Lines = c.lines;
    EXPECT_EQ(StoredForm(lines), c.stored);
    EXPECT_EQ(ClipboardForm(lines), c.clipboard);
  }
}

TEST(ExportStream, HandsOnEachRowClassifiedAndKeepsNone) {
  const Dictionaries dicts(kCarriers, kPairs);
  std::vector<std::string> seen;
  // One builder serves all rows because it remembers the last number, which the row "b" takes
  // over.
  CExportLineBuilder builder;
  CExportStream stream(&dicts.forward.m_Carrier, [&](const CEntryView& e) {
    std::string line;
    builder.Line(e, line);
    seen.push_back(std::to_string(e.m_nKind) + "\t" + line);
  });
  stream.AddEntry("09012345678", "au", "x");
  stream.AddEntry("", "b", "");
  stream.AddEntry("03", "c", "");
  // Rows are handed on as they arrive, so there is nothing left to update, yet they are still
  // counted.
  EXPECT_FALSE(stream.UpdateEntry("03", "09012345678"));
  // The kind follows the row's own number, so the continuation row is kind 0 although its line
  // shows the number above.
  EXPECT_EQ(seen, (std::vector<std::string>{"4\t09012345678,au,x", "0\t09012345678,b", "3\t03,c"}));
  EXPECT_EQ(stream.GetRowCount(), 3);
}

TEST(ExportStream, WithoutACarrierTableRowsGoUnclassified) {
  std::vector<std::string> seen;
  CExportLineBuilder builder;
  // The same two numbers gave kinds 4 and 3 with a table; without one both give 0, and the lines
  // are built as before.
  CExportStream stream(nullptr, [&](const CEntryView& e) {
    std::string line;
    builder.Line(e, line);
    seen.push_back(std::to_string(e.m_nKind) + "\t" + line);
  });
  stream.AddEntry("09012345678", "au", "x");
  stream.AddEntry("03", "c", "");
  EXPECT_EQ(seen, (std::vector<std::string>{"0\t09012345678,au,x", "0\t03,c"}));
}

}  // namespace
}  // namespace numora::test
