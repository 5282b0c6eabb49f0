#include "tel_database.h"

#include <gtest/gtest.h>

#include "comma_line.h"
#include "test_support.h"
#include "text_lines.h"

namespace numora {
namespace {

using test::ScratchDir;
using Values = std::vector<std::string>;

Values ValuesOf(const CTelDataBase& db, std::string_view key) {
  const CTelItem* item = db.Lookup(key);
  return item == nullptr ? Values{"<missing>"} : item->m_Values.ToVector();
}

TEST(TelDataBase, ImportOrientationAndFieldRules) {
  ScratchDir dir;
  const std::string path = dir.Write("src.txt",
                                     "03,X\r\n"
                                     "0312,\r\n"
                                     ",Y\r\n"
                                     "lonely\r\n"
                                     "\r\n"
                                     "06,Z,ignored\r\n"
                                     "\"07\", \"W\"\r\n");
  CTelDataBase forward;
  EXPECT_EQ(forward.ImportText(path, false), 7);
  EXPECT_EQ(forward.m_Map.GetCount(), 5u);
  EXPECT_EQ(ValuesOf(forward, "03"), Values{"X"});
  EXPECT_EQ(ValuesOf(forward, "0312"), Values{""});
  EXPECT_EQ(ValuesOf(forward, ""), Values{"Y"});
  EXPECT_EQ(ValuesOf(forward, "06"), Values{"Z"});
  EXPECT_EQ(ValuesOf(forward, "07"), Values{" \"W"});  // a blank before the quote: only the trailing quote goes
  EXPECT_EQ(forward.Lookup("lonely"), nullptr);

  CTelDataBase reverse;
  EXPECT_EQ(reverse.ImportText(path, true), 7);
  EXPECT_EQ(ValuesOf(reverse, "X"), Values{"03"});
  EXPECT_EQ(ValuesOf(reverse, ""), Values{"0312"});
  EXPECT_EQ(ValuesOf(reverse, "Y"), Values{""});
  EXPECT_EQ(ValuesOf(reverse, "Z"), Values{"06"});
}

TEST(TelDataBase, ValuesAccumulateInImportOrderWithDuplicates) {
  ScratchDir dir;
  CTelDataBase db;
  EXPECT_EQ(db.ImportText(dir.Write("ntt.txt", "03,A\n03,A\n090,N\n"), false), 3);
  EXPECT_EQ(db.ImportText(dir.Write("mobile.txt", "03,B\n090,D\n"), false), 2);
  EXPECT_EQ(db.ImportText(dir.Write("user.txt", "03,U\n"), false), 1);
  EXPECT_EQ(db.ImportText(dir.File("missing.txt"), false), 0);
  EXPECT_EQ(ValuesOf(db, "03"), (Values{"A", "A", "B", "U"}));
  EXPECT_EQ(ValuesOf(db, "090"), (Values{"N", "D"}));
}

TEST(TelDataBase, LookupTakesWholeKeysOnly) {
  ScratchDir dir;
  CTelDataBase db;
  db.ImportText(dir.Write("src.txt", "0312,A\n"), false);
  for (const char* miss : {"031", "03123", "0312 ", " 0312", ""}) EXPECT_EQ(db.Lookup(miss), nullptr) << miss;
  EXPECT_NE(db.Lookup("0312"), nullptr);
}

TEST(TelDataBase, OddLinesNeverLoseBytes) {
  // A lead byte before a comma, NUL bytes and a lone CR are carried unchanged.
  ScratchDir dir;
  CTelDataBase db;
  db.ImportText(dir.Write("src.txt", std::string("\x81,x,9\n0\0" "1,v\0w\r\n05,a\rb\n", 22)), false);
  EXPECT_EQ(ValuesOf(db, "\x81,x"), Values{"9"});
  EXPECT_EQ(ValuesOf(db, std::string("0\0" "1", 3)), Values{std::string("v\0w", 3)});
  EXPECT_EQ(ValuesOf(db, "05"), Values{"a\rb"});
}

TEST(TelDataBase, ImportOfManyKeysKeepsEveryPair) {
  CTextLines lines;
  for (int i = 0; i < 50000; ++i) lines.AddLine(std::string("0").append(std::to_string(i)).append(",").append(std::to_string(i % 7)));
  for (int i = 0; i < 50000; i += 1000) lines.AddLine(std::string("0").append(std::to_string(i)).append(",again"));
  CTelDataBase db;
  db.ImportLines(lines, false);
  EXPECT_EQ(db.m_Map.GetCount(), 50000u);
  EXPECT_EQ(ValuesOf(db, "049999"), Values{"5"});
  EXPECT_EQ(ValuesOf(db, "01000"), (Values{"6", "again"}));
}

// Fields that lose their quotes are held apart from the line until their
// group of pairs reaches the map: short ones and long ones, over many groups,
// with lines whose fields keep their bytes in between.
TEST(TelDataBase, QuotedFieldsOverManyGroupsKeepTheirBytes) {
  const std::string longTail = "-a-name-longer-than-a-short-string";
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    if (i % 3 == 0) {
      text += "\"0" + n + "\",\"v" + n + "\"\r\n";
    } else if (i % 3 == 1) {
      text += "0" + n + ",\"  w" + n + longTail + " \"\r\n";  // the white space inside the quotes goes too
    } else {
      text += "0" + n + ",x" + n + "\r\n";
    }
  }
  const ScratchDir dir;
  dir.Write("pairs.txt", text);
  CTextLines lines;
  lines.LoadBytes(text);
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "from a file" : "from lines");
    CTelDataBase forward, reverse;
    if (fromFile) {
      EXPECT_EQ(forward.ImportText(dir.File("pairs.txt"), false), 1000);
      EXPECT_EQ(reverse.ImportText(dir.File("pairs.txt"), true), 1000);
    } else {
      forward.ImportLines(lines, false);
      reverse.ImportLines(lines, true);
    }
    ASSERT_EQ(forward.m_Map.GetCount(), 1000u);
    for (int i = 0; i < 1000; ++i) {
      const std::string n = std::to_string(i);
      const std::string value = i % 3 == 0 ? "v" + n : i % 3 == 1 ? "w" + n + longTail : "x" + n;
      ASSERT_EQ(ValuesOf(forward, "0" + n), Values{value}) << i;
      ASSERT_EQ(ValuesOf(reverse, value), Values{"0" + n}) << i;
    }
  }
}

}  // namespace
}  // namespace numora

namespace numora {
namespace {

TEST(TelDataBase, BinaryGarbageIsReadWithoutHarm) {
  // Random bytes with every value, including Ctrl-Z only at the very end, as
  // carrier table and as a source in both orientations.
  std::string bytes;
  uint32_t x = 12345;
  for (int i = 0; i < (1 << 20); ++i) {
    x = x * 1103515245u + 12345u;
    char c = static_cast<char>(x >> 16);
    if (c == 0x1A) c = ',';
    bytes.push_back(c);
  }
  bytes.push_back(0x1A);
  test::ScratchDir dir;
  const std::string path = dir.Write("garbage.txt", bytes);
  const int32_t lines = CTextLines(path).GetCount();
  CTelDataBase db;
  EXPECT_EQ(db.m_Carrier.LoadText(path), lines);
  EXPECT_EQ(db.ImportText(path, false), lines);
  EXPECT_EQ(db.ImportText(path, true), lines);
  EXPECT_GT(db.m_Map.GetCount(), 0u);
}

// Import takes lines as views into the file and finds the two fields with a
// search of its own; it must give exactly the pairs that CTextLines and
// CCommaLine give, for random sources full of lead bytes, commas, quotes and
// line ends.
TEST(TelDataBase, ImportAgreesWithLinesAndCommaFields) {
  const std::string_view alphabet(",,\x81\x9F\xE0\xFC\x40" "03\" \r\n\n\0\xB1\x1A", 17);
  ScratchDir dir;
  test::RandomTexts texts(777);
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = texts.Next(alphabet, 400);
    // The pairs as the line and field rules give them, in order.
    CTextLines lines;
    lines.LoadBytes(bytes);
    CMapStringToOb expected[2];
    for (const std::string& line : lines.m_Lines) {
      if (line.find(',') == std::string::npos) continue;
      CCommaLine fields;
      fields.SetLine(line);
      expected[0].AddValue(fields.GetField(0), fields.GetField(1));
      expected[1].AddValue(fields.GetField(1), fields.GetField(0));
    }
    const std::string path = dir.Write("random.txt", bytes);
    for (const bool reverse : {false, true}) {
      CTelDataBase fromFile, fromLines;
      ASSERT_EQ(fromFile.ImportText(path, reverse), lines.GetCount()) << round;
      fromLines.ImportLines(lines, reverse);
      for (const CTelDataBase* db : {&fromFile, &fromLines}) {
        ASSERT_EQ(db->m_Map.GetCount(), expected[reverse].GetCount()) << round;
        expected[reverse].ForEachInBucketOrder([&](std::string_view key, const CTelItem& item) {
          const CTelItem* got = db->Lookup(key);
          ASSERT_NE(got, nullptr) << round;
          EXPECT_EQ(got->m_Values, item.m_Values) << round;
        });
      }
    }
  }
}

// Import makes room for what can be pairs (lines with a comma, before any
// Ctrl-Z), not for every line end: 30 MB of line ends, or of anything after
// a Ctrl-Z, must not reserve gigabytes.
TEST(TelDataBase, ReserveFollowsPairsNotLineEnds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
  ScratchDir dir;
  const std::string ends = dir.Write("ends.txt", std::string(30u << 20, '\n'));
  std::string afterCtrlZ = "03,A\n\x1A";
  for (int i = 0; i < (15 << 20); ++i) afterCtrlZ += ",\n";
  const std::string ctrlZ = dir.Write("ctrlz.txt", afterCtrlZ);
  afterCtrlZ.clear();
  afterCtrlZ.shrink_to_fit();
  const int status = test::RunInChild([&] {
    if (!test::LimitAddressSpace(400u << 20)) return 9;
    CTelDataBase db;
    if (db.ImportText(ends, false) != (30 << 20) || db.m_Map.GetCount() != 0) return 1;
    if (db.ImportText(ctrlZ, false) != 1 || db.m_Map.GetCount() != 1) return 2;
    return 0;
  });
  EXPECT_EQ(status, 0) << "128 + 6: the import ran out of memory";
#endif
}

}  // namespace
}  // namespace numora
