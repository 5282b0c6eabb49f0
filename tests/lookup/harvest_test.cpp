// Harvesting numbers from lines, the Open flow, dropped files, paste, and
// input that is binary, invalid, huge or full of separators.
#include <gtest/gtest.h>

#include <algorithm>

#include "encoding.h"
#include "harvest.h"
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

}  // namespace
}  // namespace numora::test
