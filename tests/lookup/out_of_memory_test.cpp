// Running out of memory part-way through bulk input: the result list stays
// whole and can be taken back to what it held, and reading a file costs
// about its bytes, whatever its lines.
//
// The test program's operator new counts the bytes held and can be told to
// fail after a number of allocations, so that every allocation of a command
// is made to fail in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "export_lines.h"
#include "harvest.h"
#include "line_splitter.h"
#include "lookup/lookup_fixture.h"
#include "test_support.h"

#include "counting_new.h"

namespace numora::test {
namespace {

using memory::g_failAfter;

class OutOfMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!NUMORA_COUNTING_NEW) GTEST_SKIP() << "AddressSanitizer keeps operator new to itself";
    doc.AddObserver(&observer);
  }

  Dictionaries dicts{kCarriers, kPairs};
  CNumoraDoc doc{&dicts.forward.m_Carrier};
  CNumberLookup lookup{dicts.forward, dicts.reverse, &doc};
  RecordingObserver observer{doc};
};

// Every allocation of an Open is made to fail in turn: each time the list
// holds only rows its views were told of, and taking it back to the mark
// gives exactly the rows from before, which then take a whole Open as if
// nothing had happened.
TEST_F(OutOfMemoryTest, EveryFailingAllocationOfAnOpenLeavesTheListWhole) {
  ScratchDir dir;
  const std::string file =
      dir.Write("in.txt", Sj("0312,山田\r\n045111,x,0999\r\n09012345678\r\n07031234567,\"0521\"\r\n"));
  doc.AddEntry("0999", Sj("甲"), "");
  doc.AddEntry("", Sj("乙"), "");
  doc.AddEntry("045", Sj("横浜"), "045,old");

  CNumoraDoc reference{&dicts.forward.m_Carrier};
  for (int i = 0; i < doc.GetEntryCount(); ++i) {
    const CResultEntry row = doc.GetEntry(i);
    reference.AddEntry(row.m_strNumber, row.m_strName, row.m_strData);
  }
  CNumberLookup referenceLookup{dicts.forward, dicts.reverse, &reference};
  OpenTextFile(file, reference, referenceLookup, {});
  const std::vector<std::string> before = Rows(doc);
  const std::vector<std::string> whole = Rows(reference);

  int failures = 0;
  for (long long n = 0;; ++n) {
    SCOPED_TRACE(n);
    const CNumoraDoc::CEntryMark mark = doc.MarkRows();
    observer.notices.clear();
    g_failAfter = n;
    try {
      OpenTextFile(file, doc, lookup, {});
      g_failAfter = -1;
      break;
    } catch (const std::bad_alloc&) {
      g_failAfter = -1;
      ++failures;
    }
    // Each row kept was told of, and only those.
    ASSERT_EQ(observer.notices.size(), static_cast<std::size_t>(doc.GetEntryCount()) - before.size());
    for (std::size_t k = 0; k < observer.notices.size(); ++k) {
      ASSERT_EQ(observer.notices[k].entry, doc.GetEntry(static_cast<int32_t>(before.size() + k)));
    }
    doc.RollBack(mark);
    ASSERT_EQ(Rows(doc), before);
  }
  EXPECT_GT(failures, 10);
  EXPECT_EQ(Rows(doc), whole);
}

// A file of nothing but line ends costs about its bytes when it is opened or
// dropped, and as carrier.txt, not a string per line (32 bytes and more).
TEST_F(OutOfMemoryTest, LineEndsCostAboutTheirBytes) {
  ScratchDir dir;
  constexpr std::size_t kSize = 8 << 20;
  const std::string file = dir.Write("ends.txt", std::string(kSize, '\n'));
  const std::size_t base = memory::g_held;
  memory::ResetPeak();
  OpenTextFile(file, doc, lookup, {});
  EXPECT_LE(memory::PeakAbove(base), 2 * kSize);
  memory::ResetPeak();
  HarvestFiles({file, file}, lookup, {});
  EXPECT_LE(memory::PeakAbove(base), 2 * kSize);
  memory::ResetPeak();
  CCarrier carriers;
  EXPECT_EQ(carriers.LoadText(file), static_cast<int32_t>(kSize));
  EXPECT_LE(memory::PeakAbove(base), 2 * kSize);
  EXPECT_EQ(doc.GetEntryCount(), 0);
}

// One long line streamed through the harvest, as numora-cli reads it in
// pieces, holds the line and at most two more texts of its length (a quoted
// field's text, the normalized digits), never a copy per row or a buffer
// grown by doubling; with a number as long as the line, and with characters.
TEST_F(OutOfMemoryTest, ALongLineStreamsInAboutThreeTimesItsBytes) {
  constexpr std::size_t kLine = 8 << 20;
  const std::string lines[] = {
      "03" + std::string(kLine, '5') + "\r\n",
      "\"03" + std::string(kLine, '5') + "\"\n",
      [] {
        std::string line = "03,";
        while (line.size() < kLine) line += Sj("山");
        return line;
      }(),
  };
  for (const std::string& line : lines) {
    for (const bool normalize : {false, true}) {
      CHarvestOptions options;
      options.normalize = normalize;
      std::string_view text = line;  // what the row's data must be
      if (text.ends_with('\n')) text.remove_suffix(1);
      if (text.ends_with('\r')) text.remove_suffix(1);
      int64_t rows = 0;
      const std::size_t base = memory::g_held;
      memory::ResetPeak();
      {
        CExportStream stream(&dicts.forward.m_Carrier, [&](const CEntryView& row) { rows += row.m_strData == text; });
        CNumberLookup streamLookup(dicts.forward, dicts.reverse, &stream);
        CHarvester harvester(streamLookup, options);
        CLineSplitter splitter([&](std::string_view text) { harvester.HarvestLine(text); });
        for (std::size_t at = 0; at < line.size(); at += 1 << 20) splitter.Feed(std::string_view(line).substr(at, 1 << 20));
        splitter.Finish();
      }
      EXPECT_EQ(rows, 1) << "normalize " << normalize;
      EXPECT_LE(memory::PeakAbove(base), 3 * line.size() + (256 << 10))
          << "normalize " << normalize << ": " << (memory::PeakAbove(base) >> 10) << " KB for a line of "
          << (line.size() >> 10) << " KB";
    }
  }
}

// A file is not taken at its word: a sparse file that says it holds 100 GB
// is read into a buffer that grows with what was actually read, so memory
// runs out only when the bytes read fill it, and no request is ever made for
// the size the file states. The bytes read so far are given back.
TEST_F(OutOfMemoryTest, AFileIsNotTakenAtItsWord) {
  ScratchDir dir;
  const std::string path = dir.Write("sparse.txt", "");
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(100) << 30), 0);
  const std::size_t base = memory::g_held;
  memory::g_largest = 0;
  memory::g_limit = base + (std::size_t{64} << 20);
  std::string bytes;
  bool ranOut = false;
  try {
    ReadWholeFile(path, bytes);
  } catch (const std::bad_alloc&) {
    ranOut = true;
  }
  memory::g_limit = 0;
  EXPECT_TRUE(ranOut);
  // The largest request is the one that failed: twice what had been read.
  EXPECT_LE(memory::g_largest, std::size_t{128} << 20);
  EXPECT_LT(memory::g_held - base, std::size_t{4096});  // what was read is given back
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace numora::test
