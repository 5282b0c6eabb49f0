#include "comma_line.h"

#include <gtest/gtest.h>

namespace numora {
namespace {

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

}  // namespace
}  // namespace numora
