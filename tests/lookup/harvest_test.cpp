// Harvesting numbers from lines, the Open flow, dropped files, paste, and
// input that is binary, invalid, huge or full of separators.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "encoding.h"
#include "harvest.h"
#include "harvest_engine.h"
#include "lookup/engine_settings.h"
#include "line_splitter.h"
#include "lookup/lookup_fixture.h"
#include "test_support.h"

namespace numora::test {
namespace {

class HarvestTest : public ::testing::Test {
 protected:
  std::vector<std::string> Harvest(std::string_view text) {
    CTextLines lines;
    lines.LoadBytes(text);
    HarvestLines(lines, lookup);
    return Rows(doc);
  }

  Dictionaries dicts{kCarriers, kPairs};
  CNumoraDoc doc{&dicts.forward.m_Carrier};
  CNumberLookup lookup{dicts.forward, dicts.reverse, &doc};
};

struct HarvestCase {
  const char* what;
  std::string text;  // UTF-8, converted to CP932
  std::vector<std::string> rows;
};

TEST_F(HarvestTest, Rules) {
  const HarvestCase cases[] = {
      {"number in the first field, whole line as data", "0312345678,山田", {"0312345678|千代田|0312345678,山田|3"}},
      {"leading space: skipped", " 0312345678,x", {}},
      {"quoted without inner spaces: looked up", "\"0312345678\",x", {"0312345678|千代田|\"0312345678\",x|3"}},
      {"quoted with inner spaces: the quotes and spaces go", "\" 045 \",x", {"045|横浜|\" 045 \",x|3"}},
      {"hyphens stay part of the number", "03-1234-5678", {"03-1234-5678|東京|03-1234-5678|3"}},
      {"hyphen inside the longer key", "031-2345", {"031-2345|東京|031-2345|3"}},
      {"full-width digits: skipped", "０３１２３４５６７８", {}},
      {"two digit fields in field order, each with the whole line",
       "x,045111,y,0312",
       {"045111|横浜|x,045111,y,0312|3", "0312|千代田|x,045111,y,0312|3"}},
      {"several values: continuation rows without data",
       "09991",
       {"09991|甲|09991|3", "|乙||0", "|丙||0"}},
      {"mobile number", "tel,09012345678", {"09012345678|au|tel,09012345678|4"}},
      {"empty fields and lines find nothing", ",,\n\n,", {}},
      {"text before the digits: skipped", "TEL03-1234", {}},
      {"lines in order", "045\n03", {"045|横浜|045|3", "03|東京|03|3"}},
      {"CR LF line ends are not data", "045\r\n03\r\n", {"045|横浜|045|3", "03|東京|03|3"}},
  };
  for (const HarvestCase& c : cases) {
    doc.OnClearList();
    EXPECT_EQ(Harvest(Sj(c.text)), c.rows) << c.what;
  }
}

TEST_F(HarvestTest, CountsLinesAndNumbers) {
  CHarvester harvester(lookup);
  harvester.HarvestLine("03,x,045,\"0999\", 03");
  harvester.HarvestLine("");
  EXPECT_EQ(harvester.GetLineCount(), 2);
  EXPECT_EQ(harvester.GetNumberCount(), 3);
  EXPECT_EQ(doc.GetEntryCount(), 5);
}

TEST_F(HarvestTest, OpenHarvestsTheFileThenTheExistingRowsAgain) {
  ScratchDir dir;
  const std::string file = dir.Write("in.txt", Sj("045,a\r\n"));
  doc.AddEntry("0999", Sj("甲"), "");
  doc.AddEntry("", Sj("乙"), "");

  OpenTextFile(file, doc, lookup, {});
  EXPECT_EQ(Rows(doc), (std::vector<std::string>{
                           "0999|甲||3", "|乙||0",                            // the rows there before
                           "045|横浜|045,a|3",                                 // the file
                           "0999|甲|0999,甲|3", "|乙||0", "|丙||0",            // export line 0999,甲
                           "0999|甲|0999,乙|3", "|乙||0", "|丙||0",            // the continuation row's line
                       }));
}

TEST_F(HarvestTest, OpenOfAMissingFileStillHarvestsTheExistingRows) {
  doc.AddEntry("03", "x", "");
  OpenTextFile("/nonexistent/numora/file.txt", doc, lookup, {});
  EXPECT_EQ(Rows(doc), (std::vector<std::string>{"03|x||3", "03|東京|03,x|3"}));
}

TEST_F(HarvestTest, DroppedFilesInOrderWithoutTheExistingRows) {
  ScratchDir dir;
  doc.AddEntry("0999", "x", "");
  HarvestFiles({dir.Write("b.txt", "045\n"), dir.File("missing.txt"), dir.Write("a.txt", "03\n")}, lookup, {});
  EXPECT_EQ(Rows(doc), (std::vector<std::string>{"0999|x||3", "045|横浜|045|3", "03|東京|03|3"}));
}

// The options the caller hands to Open and to a drop reach the harvester.
TEST_F(HarvestTest, OpenAndDropHarvestByTheOptionsGiven) {
  ScratchDir dir;
  const std::string file = dir.Write("in.txt", "x,+81 45 222 3333\n");
  for (const bool normalize : {false, true}) {
    const CHarvestOptions options{.normalize = normalize};
    const std::vector<std::string> found =
        normalize ? std::vector<std::string>{"0452223333|横浜|x,+81 45 222 3333|3"} : std::vector<std::string>{};
    doc.OnClearList();
    OpenTextFile(file, doc, lookup, options);
    EXPECT_EQ(Rows(doc), found) << normalize;
    doc.OnClearList();
    HarvestFiles({file}, lookup, options);
    EXPECT_EQ(Rows(doc), found) << normalize;
    CTextLines lines;
    lines.AddLine("x,+81 45 222 3333");
    doc.OnClearList();
    HarvestLines(lines, lookup, options);
    EXPECT_EQ(Rows(doc), found) << normalize;
  }
}

// A file is handed to the harvest in pieces of about a megabyte; in every
// encoding a file may come in, the lines are those of the whole file: lines
// across the pieces' ends, one line longer than a piece, CR LF ends, a last
// line without an end and a Ctrl-Z that ends the text.
TEST_F(HarvestTest, ALargeFileGivesTheLinesOfTheWholeFileInEveryEncoding) {
  std::u16string text;
  std::u16string name;
  for (int i = 0; i < 30; ++i) name += u"山田";
  for (int i = 0; i < 24000; ++i) {
    text += u"045," + name + u"," + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\r\n";
    if (i == 9000) text += u"03," + std::u16string(std::size_t{3} << 19, u'x') + u"\n";
  }
  text += u"0999,last";
  text += u'\x1A';
  text += u"045,after the end\n";
  const auto utf16 = [&](bool big) {
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text) {
      const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
      out += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
  };
  std::string utf8;
  Utf16ToUtf8(utf16(false).substr(2), false, utf8);
  std::string cp932;
  ASSERT_TRUE(Utf8ToCp932(utf8, cp932));
  CTextLines whole;
  whole.LoadBytes(cp932);
  HarvestLines(whole, lookup);
  const std::vector<std::string> expected = Rows(doc);
  ASSERT_EQ(expected.size(), 24000u + 1 + 3);

  ScratchDir dir;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"CP932", cp932},
      {"UTF-8", utf8},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-16LE", utf16(false)},
      {"UTF-16BE", utf16(true)},
  };
  for (const auto& c : cases) {
    const std::string file = dir.Write("in.txt", c.bytes);
    std::vector<int64_t> done;
    doc.OnClearList();
    HarvestFiles({file}, lookup, {}, [&](const std::string& name, int64_t bytes, int64_t total) {
      EXPECT_EQ(name, file);
      EXPECT_EQ(total, static_cast<int64_t>(c.bytes.size()));
      done.push_back(bytes);
    });
    EXPECT_TRUE(Rows(doc) == expected) << c.what;
    // Rising to the end, where the text ended at the Ctrl-Z.
    ASSERT_GE(done.size(), 3u) << c.what;
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end())) << c.what;
    EXPECT_EQ(done.back(), static_cast<int64_t>(c.bytes.size())) << c.what;
  }
}

TEST_F(HarvestTest, PasteTakesTheLeadingDigitsOnly) {
  const HarvestCase cases[] = {
      {"number then text", "0312345678 山田", {"0312345678|千代田||3"}},
      {"several lines: the first number only", "045\n03\n", {"045|横浜||3"}},
      {"hyphen ends the number", "03-1234", {"03|東京||3"}},
      {"parenthesis first", "(03)1234", {}},
      {"space first", " 03", {}},
      {"empty", "", {}},
  };
  for (const HarvestCase& c : cases) {
    doc.OnClearList();
    PasteText(Sj(c.text), lookup);
    EXPECT_EQ(Rows(doc), c.rows) << c.what;
  }
}

TEST_F(HarvestTest, HugeLineOfDigitsDoesNotHang) {
  // Without the bound on the prefix search this costs 8M lookups of keys up
  // to 8 MB long.
  const std::string digits = "03" + std::string(8u << 20, '5');
  Harvest(digits + ",x");
  ASSERT_EQ(doc.GetEntryCount(), 1);
  EXPECT_EQ(doc.GetEntry(0).m_strNumber, digits);
  EXPECT_EQ(doc.GetEntry(0).m_strData, digits + ",x");
}

std::string AllBytesButLineEndsAndCtrlZ() {
  std::string s;
  for (int i = 0; i < 256; ++i) {
    if (i != '\n' && i != '\r' && i != 0x1A) s.push_back(static_cast<char>(i));
  }
  return s;
}

std::string Repeat(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

struct BadCase {
  const char* what;
  std::string bytes;                 // as read, no conversion
  std::vector<std::string> numbers;  // number column of every row
};

TEST_F(HarvestTest, BadInputGivesExactlyTheRowsOfTheRules) {
  const BadCase cases[] = {
      {"every byte value: the field after 0x2C begins with '-'", AllBytesButLineEndsAndCtrlZ(), {}},
      {"a NUL stays in the number", std::string("045\0,x", 6), {std::string("045\0", 4)}},
      {"lone lead byte at the end", "03\x81", {"03\x81"}},
      {"a lead byte swallows the comma: one field, looked up once", "03\x81,045", {"03\x81,045"}},
      {"many swallowed commas: still once", "03" + Repeat("\x81,", 100000), {"03" + Repeat("\x81,", 100000)}},
      {"Ctrl-Z ends the text", "03\x1A" "045", {"03"}},
      {"tripled quotes leave quotes in front", "\"\"\"03\"\"\"", {}},
      {"a lone quote and two quotes are empty fields", "\",\"\",03", {"03"}},
      {"a line of commas only", std::string(200000, ','), {}},
      {"quotes everywhere", Repeat("\"", 100001), {}},
      {"one number per field, many fields", Repeat("045,", 1000), std::vector<std::string>(1000, "045")},
      {"a double-byte character whose second byte is a digit", "\x82\x30" "03", {}},
  };
  for (const BadCase& c : cases) {
    doc.OnClearList();
    CTextLines lines;
    lines.LoadBytes(c.bytes);
    HarvestLines(lines, lookup);
    std::vector<std::string> numbers;
    for (const CResultEntry& e : Entries(doc)) numbers.push_back(e.m_strNumber);
    EXPECT_EQ(numbers, c.numbers) << c.what;
  }
}


// The files people bring are harvested on threads of their own, the rows
// reaching the list on the calling thread. Whatever the threads, the list
// ends with the rows of the file's lines harvested one by one, in order, as
// the plain form gives them; with the default batches, with batches so
// small that many workers take turns on a small file, and with no thread at
// all (the engine's seam).
class FilesOnThreadsTest : public HarvestTest {
 protected:
  void TearDown() override {
    SetDefaultHarvestSettings(m_defaults);
    SetWorkerStartsFail(false);
    SetLongestPendingLine(0);
  }

  enum class Threads { kDefault, kSmallBatches, kNone };
  static constexpr Threads kAllThreads[] = {Threads::kDefault, Threads::kSmallBatches, Threads::kNone};
  void Use(Threads threads) {
    HarvestEngineSettings settings = m_defaults;
    if (threads == Threads::kSmallBatches) settings = EveryPathSettings(m_defaults);
    SetDefaultHarvestSettings(settings);
    SetWorkerStartsFail(threads == Threads::kNone);
  }

  // The rows of `lines` (CP932) harvested one by one into a list that held
  // `held` first, then those of the export lines of `held`.
  std::vector<std::string> Expected(const std::vector<std::string>& lines, const std::vector<CResultEntry>& held = {},
                                    const CHarvestOptions& options = {}) {
    CNumoraDoc list(&dicts.forward.m_Carrier);
    CNumoraDoc old(&dicts.forward.m_Carrier);
    for (const CResultEntry& e : held) {
      list.AddEntry(e.m_strNumber, e.m_strName, e.m_strData);
      old.AddEntry(e.m_strNumber, e.m_strName, e.m_strData);
    }
    CNumberLookup plain(dicts.forward, dicts.reverse, &list);
    CTextLines text;
    for (const std::string& line : lines) text.AddLine(line);
    old.ExportLines(text);
    HarvestLines(text, plain, options);
    return Rows(list);
  }

  ScratchDir dir;
  const HarvestEngineSettings m_defaults = DefaultHarvestSettings();
};

// Lines of every kind: names, several numbers, continuation rows, quoted
// fields, none at all; `utf8` for a file in UTF-8 (one of its lines cannot
// be converted and stays as its bytes).
struct Book {
  std::string bytes;               // the file
  std::vector<std::string> lines;  // CP932, as they are harvested
};
Book MakeBook(int count, bool utf8, int seed) {
  Book book;
  for (int i = 0; i < count; ++i) {
    const std::string digits = std::to_string(1000000 + (i * 7919 + seed) % 9000000);
    std::string line;
    switch (i % 6) {
      case 0: line = "山田" + std::to_string(i) + ",03" + digits; break;
      case 1: line = "045" + digits + ",x,0999"; break;
      case 2: line = "\"0312\",\" 052 \"," + digits; break;
      case 3: line = "顔,なし"; break;
      case 4: line = "09991,09012" + digits; break;
      default: line = ""; break;
    }
    if (utf8 && i % 500 == 7) {
      book.bytes += "顔😀,0612" + digits + "\n";
      book.lines.push_back("顔😀,0612" + digits);
      continue;
    }
    book.bytes += (utf8 ? line : Sj(line)) + "\r\n";
    book.lines.push_back(Sj(line));
  }
  return book;
}

TEST_F(FilesOnThreadsTest, OpenAndDropGiveTheRowsOfTheLinesHarvestedOneByOne) {
  const Book cp932 = MakeBook(3000, false, 1);
  const Book utf8 = MakeBook(3000, true, 2);
  const Book more = MakeBook(200, false, 3);
  const std::string a = dir.Write("a.txt", cp932.bytes);
  const std::string b = dir.Write("b.txt", utf8.bytes);
  const std::string c = dir.Write("c.txt", more.bytes);
  std::vector<std::string> all = cp932.lines;
  all.insert(all.end(), utf8.lines.begin(), utf8.lines.end());
  all.insert(all.end(), more.lines.begin(), more.lines.end());
  const std::vector<CResultEntry> held = {{"0999", Sj("甲"), "", "", 0}, {"", Sj("乙"), "", "", 0},
                                          {"045", Sj("横浜"), "045,old", "", 0}};
  for (const Threads threads : kAllThreads) {
    SCOPED_TRACE(static_cast<int>(threads));
    Use(threads);
    const int64_t starts = HarvestWorkerStarts();
    doc.OnClearList();
    OpenTextFile(a, doc, lookup, {});
    EXPECT_TRUE(Rows(doc) == Expected(cp932.lines)) << "CP932";
    doc.OnClearList();
    OpenTextFile(b, doc, lookup, {});
    EXPECT_TRUE(Rows(doc) == Expected(utf8.lines)) << "UTF-8";
    doc.OnClearList();
    HarvestFiles({a, dir.File("missing.txt"), b, c}, lookup, {});
    EXPECT_TRUE(Rows(doc) == Expected(all)) << "several files";
    doc.OnClearList();
    for (const CResultEntry& e : held) doc.AddEntry(e.m_strNumber, e.m_strName, e.m_strData);
    OpenTextFile(c, doc, lookup, {});
    EXPECT_TRUE(Rows(doc) == Expected(more.lines, held)) << "held rows";
    if (threads == Threads::kNone) {
      EXPECT_EQ(HarvestWorkerStarts(), starts) << "the seam starts no thread";
    } else if (threads == Threads::kSmallBatches) {
      EXPECT_GT(HarvestWorkerStarts(), starts) << "workers harvest the files";
    }
  }
}

// A file another process holds locked gives no rows, as a missing one.
TEST_F(FilesOnThreadsTest, ALockedFileGivesNoRows) {
  const std::string locked = dir.Write("locked.txt", "045\n");
  const std::string free = dir.Write("free.txt", "03\n");
  const int fd = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // a description of its own: another holder
  for (const Threads threads : kAllThreads) {
    Use(threads);
    doc.OnClearList();
    HarvestFiles({locked, free}, lookup, {});
    EXPECT_EQ(Rows(doc), (std::vector<std::string>{"03|東京|03|3"})) << static_cast<int>(threads);
  }
  ::close(fd);
}

// The rows come into the list while the file is still being read; the idle
// and the progress are called on the calling thread, and a file's last
// progress once all of its rows are in.
TEST_F(FilesOnThreadsTest, RowsComeIntoTheListWhileTheFilesAreRead) {
  std::string bytes;
  for (int i = 0; i < 400000; ++i) bytes += "0312" + std::to_string(100000 + i % 900000) + "\n";
  const std::string first = dir.Write("first.txt", bytes);
  const std::string second = dir.Write("second.txt", bytes.substr(0, bytes.size() / 2));
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int32_t> seen;
  std::vector<int32_t> atEnds;
  bool elsewhere = false;
  HarvestFiles(
      {first, second}, lookup, {},
      [&](const std::string&, int64_t done, int64_t total) {
        elsewhere |= std::this_thread::get_id() != caller;
        if (done == total) atEnds.push_back(doc.GetEntryCount());
      },
      [&] {
        elsewhere |= std::this_thread::get_id() != caller;
        seen.push_back(doc.GetEntryCount());
      });
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(atEnds, (std::vector<int32_t>{400000, 600000}));
  ASSERT_EQ(doc.GetEntryCount(), 600000);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int32_t n) { return n > 0 && n < 600000; }))
      << seen.size() << " idle calls";
}

// A failure part-way (here an endless line, as memory would run out) is
// thrown on the calling thread once the rows of the lines before it are in
// the list: the same rows with threads as without.
TEST_F(FilesOnThreadsTest, AFailurePartWayLeavesTheRowsOfTheLinesBeforeIt) {
  const Book book = MakeBook(3000, false, 4);
  const std::string file = dir.Write("endless.txt", book.bytes + "03" + std::string(3 << 20, '5'));
  SetLongestPendingLine(1 << 20);
  for (const Threads threads : kAllThreads) {
    Use(threads);
    doc.OnClearList();
    EXPECT_THROW(HarvestFiles({file, dir.Write("after.txt", "045\n")}, lookup, {}), std::bad_alloc);
    EXPECT_TRUE(Rows(doc) == Expected(book.lines)) << static_cast<int>(threads);
  }
}

// The list, the progress or the idle failing on the calling thread stops
// the reading: the call ends with that failure, the list holds whole rows,
// and the next harvest works.
TEST_F(FilesOnThreadsTest, AFailureOnTheCallingThreadStopsTheReading) {
  class CFullList : public CNumoraDoc {
   public:
    using CNumoraDoc::CNumoraDoc;
    int32_t AddEntry(std::string_view number, std::string_view name, std::string_view data) override {
      if (GetEntryCount() == 1000) throw std::bad_alloc();
      return CNumoraDoc::AddEntry(number, name, data);
    }
    int32_t AddClassifiedEntry(std::string_view number, std::string_view name, std::string_view data,
                               const CEntryClass& cls, const CCarrier* classifiedBy) override {
      if (GetEntryCount() == 1000) throw std::bad_alloc();
      return CNumoraDoc::AddClassifiedEntry(number, name, data, cls, classifiedBy);
    }
  } full(&dicts.forward.m_Carrier);
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += "045" + std::to_string(100000 + i) + ",x\n";
  const std::string file = dir.Write("many.txt", bytes);
  for (const Threads threads : {Threads::kDefault, Threads::kNone}) {
    SCOPED_TRACE(static_cast<int>(threads));
    Use(threads);
    full.OnClearList();
    CNumberLookup toFull(dicts.forward, dicts.reverse, &full);
    EXPECT_THROW(HarvestFiles({file}, toFull, {}), std::bad_alloc);
    ASSERT_EQ(full.GetEntryCount(), 1000);
    EXPECT_EQ(full.GetEntry(999).m_strNumber, "045100999");

    struct Refused {};
    doc.OnClearList();
    EXPECT_THROW(HarvestFiles({file}, lookup, {}, [](const std::string&, int64_t, int64_t) { throw Refused{}; }),
                 Refused);
    doc.OnClearList();
    EXPECT_THROW(HarvestFiles({file}, lookup, {}, {}, [] { throw Refused{}; }), Refused);
    doc.OnClearList();
    HarvestFiles({file}, lookup, {});
    EXPECT_EQ(doc.GetEntryCount(), 200000);
  }
}

}  // namespace
}  // namespace numora::test
