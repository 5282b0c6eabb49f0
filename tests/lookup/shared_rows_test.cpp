// Rows harvested from one line share one stored copy of it: the list's
// memory follows the rows, not the rows times the line.
#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer runtime (its header does not come with every
// compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "export_lines.h"
#include "export_writer.h"
#include "harvest.h"
#include "line_splitter.h"
#include "lookup/lookup_fixture.h"
#include "test_support.h"

namespace numora::test {
namespace {

// Bytes the heap has handed out and not taken back: the C library's figures,
// or AddressSanitizer's when its allocator stands in for the library's.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// Under another allocator the figures may stand still.
bool HeapFiguresWork() {
  const std::size_t before = HeapInUse();
  std::vector<char> probe(1 << 20, 'x');
  return HeapInUse() >= before + probe.size();
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(SharedRows, OneLineOfTenThousandNumbersIsStoredOnce) {
  if (!HeapFiguresWork()) GTEST_SKIP() << "the heap's figures are not available under this allocator";
  const Dictionaries dicts(kCarriers, kPairs);
  CTextLines lines;
  lines.AddLine(Repeat("03,", 10000));
  const std::size_t lineBytes = lines.GetLine(0).size();

  const std::size_t before = HeapInUse();
  CNumoraDoc doc(&dicts.forward.m_Carrier);
  CNumberLookup lookup(dicts.forward, dicts.reverse, &doc);
  HarvestLines(lines, lookup);
  const std::size_t grown = HeapInUse() - before;

  ASSERT_EQ(doc.GetEntryCount(), 10000);
  // Every row is a first row with the whole line as its data; kept once,
  // the line and 10,000 small rows take a small multiple of the line.
  EXPECT_LT(grown, 16 * lineBytes) << grown << " bytes for a line of " << lineBytes;
}

// Rows and export lines as the list hands them on when it keeps none: the
// plain form of every row, to hold the stored rows to.
struct Streamed {
  std::vector<std::string> rows;
  std::vector<std::string> lines;
};

Streamed HarvestStreamed(const Dictionaries& dicts, const CTextLines& lines) {
  Streamed out;
  CExportLineBuilder builder;
  CExportStream stream(&dicts.forward.m_Carrier, [&](const CEntryView& e) {
    out.rows.push_back(Cp932ToUtf8(e.m_strNumber) + "|" + Cp932ToUtf8(e.m_strName) + "|" +
                       Cp932ToUtf8(e.m_strData) + "|" + std::to_string(e.m_nKind));
    std::string line;
    builder.Line(e, line);
    out.lines.push_back(line);
  });
  CNumberLookup lookup(dicts.forward, dicts.reverse, &stream);
  HarvestLines(lines, lookup);
  return out;
}

class SharedRowsTest : public ::testing::Test {
 protected:
  // Harvests `text` (UTF-8) into `doc`, and checks its rows and export lines
  // against the rows handed on one by one.
  void HarvestAndCompare(std::string_view text, const std::string& what) {
    CTextLines lines;
    lines.LoadBytes(Sj(text));
    doc.OnClearList();
    CNumberLookup lookup(dicts.forward, dicts.reverse, &doc);
    HarvestLines(lines, lookup);
    const Streamed expected = HarvestStreamed(dicts, lines);
    EXPECT_EQ(Rows(doc), expected.rows) << what;
    CTextLines exported;
    doc.ExportLines(exported);
    EXPECT_EQ(exported.m_Lines, expected.lines) << what;
    for (int32_t i = 0; i < doc.GetEntryCount(); ++i) {
      EXPECT_EQ(doc.GetEntryView(i).ToEntry(), doc.GetEntry(i)) << what << " row " << i;
    }
  }

  Dictionaries dicts{kCarriers, kPairs};
  CNumoraDoc doc{&dicts.forward.m_Carrier};
};

TEST_F(SharedRowsTest, RowsAndExportLinesAreThoseOfThePlainRows) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"one number per line", "0312345678\n045111\n"},
      {"many numbers on one line", "03,045,0312,09012345678,x,07010123456"},
      {"continuation rows between shared first rows", "09991,03,09992,\"045\""},
      {"lines that repeat each other", "03,045\n03,045\n03,045\n"},
      {"the same line text, then a shorter one", "0999,03\n0999\n0999,03\n"},
      {"double-byte data", "03,山田,045"},
      {"numbers and no hits", "1,2,3\n03\n"},
  };
  for (const auto& c : cases) HarvestAndCompare(c.text, c.what);
}

TEST_F(SharedRowsTest, LinesReadInPiecesIntoOneBufferKeepTheirOwnData) {
  // The splitter builds unfinished lines in one buffer that it reuses, so
  // lines of equal length arrive at the same place with other bytes.
  const std::string text = "0312,045\n0450,031\n0999,03\n045,0312";
  CNumberLookup lookup(dicts.forward, dicts.reverse, &doc);
  CHarvester harvester(lookup);
  CLineSplitter splitter([&](std::string_view line) { harvester.HarvestLine(line); });
  for (char c : text) splitter.Feed(std::string_view(&c, 1));
  splitter.Finish();

  CTextLines lines;
  lines.LoadBytes(text);
  EXPECT_EQ(Rows(doc), HarvestStreamed(dicts, lines).rows);
}

TEST_F(SharedRowsTest, ChangingAHarvestedRowLeavesTheOthersAsTheyWere) {
  CTextLines lines;
  lines.AddLine("09012,09012,03");
  CNumberLookup lookup(dicts.forward, dicts.reverse, &doc);
  HarvestLines(lines, lookup);
  ASSERT_TRUE(doc.UpdateEntry("09012", "09012345678"));
  EXPECT_EQ(Rows(doc), (std::vector<std::string>{"09012|au|09012,09012,03|1", "09012345678|au|09012,09012,03|4",
                                                 "03|東京|09012,09012,03|3"}));
}

TEST_F(SharedRowsTest, StoredFormStreamsInPiecesOfWholeLines) {
  CTextLines lines;
  lines.AddLine(Repeat("03,", 1000));  // 1,000 rows of a 3,000-byte line: 3 MB exported
  lines.AddLine("09991");
  CNumberLookup lookup(dicts.forward, dicts.reverse, &doc);
  HarvestLines(lines, lookup);
  CTextLines exported;
  doc.ExportLines(exported);

  std::vector<std::string> pieces;
  EXPECT_TRUE(WriteStoredForm(doc, [&](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  }));
  std::string joined;
  for (const std::string& piece : pieces) {
    EXPECT_LE(piece.size(), (64u << 10) + 3002u);
    EXPECT_EQ(piece.back(), '\n');
    joined += piece;
  }
  EXPECT_GT(pieces.size(), 40u);
  EXPECT_EQ(joined, StoredForm(exported));

  // A sink that refuses ends the export there.
  int calls = 0;
  EXPECT_FALSE(WriteStoredForm(doc, [&](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);

  // Through a C stream, and into a device that takes nothing.
  const ScratchDir dir;
  std::FILE* file = std::fopen(dir.File("stored.txt").c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(WriteStoredForm(doc, file));
  std::string written(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(written.data(), 1, written.size(), file), written.size());
  std::fclose(file);
  EXPECT_EQ(written, joined);
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_FALSE(WriteStoredForm(doc, full));
  std::fclose(full);
}

TEST_F(SharedRowsTest, StoredFormBytes) {
  EXPECT_TRUE(WriteStoredForm(doc, [](std::string_view) {
    ADD_FAILURE() << "an empty list writes nothing";
    return true;
  }));
  doc.AddEntry("0999", "A", "line");
  doc.AddEntry("", "B", "");
  std::string bytes;
  EXPECT_TRUE(WriteStoredForm(doc, [&](std::string_view piece) {
    bytes += piece;
    return true;
  }));
  EXPECT_EQ(bytes, Hex("30 39 39 39 2C 41 2C 6C 69 6E 65 0A 30 39 39 39 2C 42 0A"));
}

TEST_F(SharedRowsTest, ClipboardFormUpToItsBound) {
  std::string block = "left over";
  EXPECT_TRUE(BuildClipboardForm(doc, block));
  EXPECT_EQ(block, Hex("00"));

  doc.AddEntry("0999", "A", "line");
  doc.AddEntry("", "B", "");
  const std::string expected = Hex("30 39 39 39 2C 41 2C 6C 69 6E 65 0A 0D 30 39 39 39 2C 42 0A 0D 00");
  EXPECT_TRUE(BuildClipboardForm(doc, block));
  EXPECT_EQ(block, expected);
  CTextLines exported;
  doc.ExportLines(exported);
  EXPECT_EQ(ClipboardForm(exported), expected);

  // Exactly at the bound it is made; one byte over, nothing is.
  EXPECT_TRUE(BuildClipboardForm(doc, block, expected.size()));
  EXPECT_EQ(block, expected);
  EXPECT_FALSE(BuildClipboardForm(doc, block, expected.size() - 1));
  EXPECT_EQ(block, "");
  EXPECT_FALSE(BuildClipboardForm(doc, block, 0));
  EXPECT_EQ(doc.GetEntryCount(), 2);
}

TEST_F(SharedRowsTest, ALongLineOfNumbersIsNotCopiedToTheClipboard) {
  // 10,000 rows that each export the 30,000-byte line: 300 MB of text, far
  // past the bound. It is refused without being built.
  CTextLines lines;
  lines.AddLine(Repeat("03,", 10000));
  CNumberLookup lookup(dicts.forward, dicts.reverse, &doc);
  HarvestLines(lines, lookup);
  const bool heapFigures = HeapFiguresWork();
  const std::size_t before = HeapInUse();
  std::string block;
  EXPECT_FALSE(BuildClipboardForm(doc, block));
  EXPECT_EQ(block, "");
  if (heapFigures) {
    EXPECT_LT(HeapInUse(), before + (1u << 20));
  }
  EXPECT_EQ(doc.GetEntryCount(), 10000);
}

}  // namespace
}  // namespace numora::test
