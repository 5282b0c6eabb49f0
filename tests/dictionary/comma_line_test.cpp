#include "comma_line.h"

#include <gtest/gtest.h>

#include "cp932.h"
#include "source_scan.h"
#include "test_support.h"
#include "text_lines.h"

namespace numora {
namespace {

struct StripCase {
  const char* in;
  const char* out;
};

TEST(StripQuotes, Table) {
  const StripCase cases[] = {
      {"", ""},
      {"\"abc\"", "abc"},
      {"\"  abc  \"", "abc"},
      {" abc ", " abc "},  // no quotes: blanks stay
      {"\"", ""},
      {"\"\"", ""},
      {"\"\"abc\"\"", "\"abc\""},
      {"abc\"", "abc"},
      {" \"abc\"", " \"abc"},  // the leading quote is not first: only the trailing one goes
      {"\"\t\r\n\v\fabc", "abc"},
      {"a\"b", "a\"b"},
      // 　 (ideographic space, 81 40) is not white space and is never cut.
      {"\"\x81\x40x\x81\x40\"", "\x81\x40x\x81\x40"},
      // The blank before the trailing quote is the second byte of a double-byte
      // character (invalid, but it must not be cut on its own).
      {"\"\x81 \"", "\x81 "},
  };
  for (const StripCase& c : cases) EXPECT_EQ(StripQuotes(c.in), c.out) << "input: " << c.in;
}

struct FieldsCase {
  std::string line;
  int32_t count;
  std::vector<std::string> fields;  // fields 0..count-1
};

TEST(CommaLine, FieldsTable) {
  const FieldsCase cases[] = {
      {"", 1, {""}},
      {"abc", 1, {"abc"}},
      {"a,b,", 3, {"a", "b", ""}},
      {",X", 2, {"", "X"}},
      {"0312,", 2, {"0312", ""}},
      {"\"a,b\",c", 3, {"a", "b", "c"}},  // quotes do not protect commas
      {"03, \"x\" ,y", 3, {"03", " \"x\" ", "y"}},
      // 表 is 95 5C; a trail byte 0x2C after a lead byte counts as a field but separates nothing.
      {"\x95\x5C,a", 2, {"\x95\x5C", "a"}},
      {"\x81,x", 2, {"\x81,x", "\x81,x"}},
      {"a,\x81,b", 3, {"a", "\x81,b", "\x81,b"}},
      // A lead byte that is the last byte ends the search.
      {"a,b\x81", 2, {"a", "b\x81"}},
  };
  for (const FieldsCase& c : cases) {
    CCommaLine line;
    line.SetLine(c.line);
    ASSERT_EQ(line.GetFieldCount(), c.count) << c.line;
    for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(line.GetField(i), c.fields[static_cast<std::size_t>(i)]) << c.line << " field " << i;
    EXPECT_EQ(line.GetField(-1), "");
    EXPECT_EQ(line.GetField(c.count), "");
  }
}

TEST(CommaLine, NewLineHasNoFields) {
  const CCommaLine line;
  EXPECT_EQ(line.GetFieldCount(), 0);
  EXPECT_EQ(line.GetField(0), "");
}

TEST(CommaLine, DoubleByteTrailBytesAreNeverSplit) {
  // Every trail byte from 0x40 to 0xFC after the lead 0x82, between two fields.
  for (int trail = 0x40; trail <= 0xFC; ++trail) {
    if (trail == 0x7F) continue;
    const std::string ch = {'\x82', static_cast<char>(trail)};
    CCommaLine line;
    line.SetLine("\"" + ch + "\"," + ch);
    EXPECT_EQ(line.GetField(0), ch) << trail;
    EXPECT_EQ(line.GetField(1), ch) << trail;
  }
}

TEST(CommaLine, SetLineStartsAfresh) {
  CCommaLine line;
  line.SetLine("a,b,c");
  EXPECT_EQ(line.GetField(2), "c");
  line.SetLine("x");
  EXPECT_EQ(line.GetFieldCount(), 1);
  EXPECT_EQ(line.GetField(0), "x");
  EXPECT_EQ(line.GetField(2), "");
}

TEST(CommaLine, AppendField) {
  CCommaLine line;
  EXPECT_EQ(line.AppendField("090"), "090");  // no comma before the first field
  EXPECT_EQ(line.AppendField("a,\"b"), "090,a,\"b");  // appended unchanged, unquoted
  EXPECT_EQ(line.GetFieldCount(), 2);

  CCommaLine empty;
  empty.SetLine("");
  EXPECT_EQ(empty.AppendField("name"), ",name");  // an empty line already has one field
  EXPECT_EQ(empty.GetFieldCount(), 2);
}

TEST(CommaLine, ManyFieldsStayCheap) {
  // A line of 200k commas: every field is read once; this would take minutes
  // if each field were searched for from the start.
  CCommaLine line;
  line.SetLine(std::string(200000, ','));
  std::size_t total = 0;
  for (int32_t i = 0; i < line.GetFieldCount(); ++i) total += line.GetField(i).size();
  EXPECT_EQ(line.GetFieldCount(), 200001);
  EXPECT_EQ(total, 0u);
}

TEST(Cp932, ReverseChars) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "cba"},
      {"\x93\x8C\x8B\x9E", "\x8B\x9E\x93\x8C"},  // 東京
      {"abc\x93\x8C", "\x93\x8C" "cba"},
      {"\x41\x81", "\x81\x41"},  // a lone lead byte at the end stands alone
      {"\xB1\xB2", "\xB2\xB1"},  // half-width katakana are single bytes
      {std::string("ab\0cd", 5), std::string("ba\0cd", 5)},
      {std::string("\x81\0x", 3), std::string("\x81\0x", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(cp932::ReverseChars(c.in), c.out);
  for (const Case& c : cases) {
    std::string out(c.in.size(), '?');
    cp932::ReverseCharsTo(c.in, out.data());
    EXPECT_EQ(out, c.out);
  }
}

// The source scan finds lines and commas sixteen bytes at a time, with the
// byte-by-byte form for the rest; both must split lines as CTextLines does and
// find the commas FindChar finds, also where a block ends inside a
// double-byte character or between a CR and its LF.
TEST(SourceScan, BothFormsAgreeWithLinesAndFindChar) {
  const std::string_view alphabet(",\x81\x9F\xE0\xFC\x40" "1\xB1\0,\r\n", 12);
  test::RandomTexts texts(777);
  for (int round = 0; round < 3000; ++round) {
    const std::string in = texts.Next(alphabet, 70);
    CTextLines lines;
    lines.LoadBytes(in);
    for (const bool wide : {true, false}) {
      std::vector<SourceLine> seen;
      const int32_t count = source_scan::ForEachLine(in, [&](const SourceLine& line) { seen.push_back(line); }, wide);
      ASSERT_EQ(count, lines.GetCount()) << round;
      ASSERT_EQ(seen.size(), lines.m_Lines.size()) << round;
      for (std::size_t i = 0; i < seen.size(); ++i) {
        const std::string& text = lines.m_Lines[i];
        ASSERT_EQ(seen[i].text, text) << round;
        ASSERT_EQ(seen[i].anyCommaByte, text.find(',') != std::string::npos) << round;
        const std::size_t first = cp932::FindChar(text, ',');
        ASSERT_EQ(seen[i].comma1, first) << round;
        if (first != std::string::npos) {
          ASSERT_EQ(seen[i].comma2, cp932::FindChar(text, ',', first + 1)) << round;
        }
      }
    }
  }
}

TEST(Cp932, ReverseCharsToAgreesWithInPlace) {
  // Random bytes drawn mostly from lead bytes, zero bytes and ASCII, so that
  // zero bytes land after lead bytes, at the ends and in the middle.
  const std::string_view alphabet("\0" "A1\x81\x9F\xE0\xFC\x40\xB1,", 10);
  test::RandomTexts texts(12345);
  for (int round = 0; round < 20000; ++round) {
    const std::string in = texts.Next(alphabet, 12);
    std::string expected = in;
    cp932::ReverseCharsInPlace(expected);
    std::string out(in.size(), '?');
    cp932::ReverseCharsTo(in, out.data());
    ASSERT_EQ(out, expected) << round;
  }
}

TEST(Cp932, TrimAndDigits) {
  EXPECT_EQ(cp932::TrimLeft(" \t\x81\x40 "), "\x81\x40 ");
  EXPECT_EQ(cp932::TrimRight(" a \r\n"), " a");
  EXPECT_EQ(cp932::TrimRight("\x81 "), "\x81 ");
  EXPECT_EQ(cp932::LeadingDigitCount("0312-34"), 4u);
  EXPECT_EQ(cp932::LeadingDigitCount("\x82\x4F" "1"), 0u);  // full-width ０ is not a digit
  EXPECT_EQ(cp932::FindChar("\x81,a,", ','), 3u);
  EXPECT_EQ(cp932::FindChar("a\x81", ','), std::string::npos);
}

}  // namespace
}  // namespace numora
