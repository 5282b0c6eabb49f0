#include "text_lines.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "test_support.h"

namespace numora {
namespace {

using test::ScratchDir;
using Lines = std::vector<std::string>;

struct LinesCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class TextLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(TextLinesTest, ReadsLinesInTextMode) {
  ScratchDir dir;
  const CTextLines lines(dir.Write("source.txt", GetParam().bytes));
  EXPECT_EQ(lines.m_Lines, GetParam().lines);
  EXPECT_EQ(lines.GetCount(), static_cast<int32_t>(GetParam().lines.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLinesTest,
    ::testing::Values(
        LinesCase{"Empty", "", {}},
        LinesCase{"OnlyLineEnd", "\r\n", {""}},
        LinesCase{"OnlyLf", "\n", {""}},
        LinesCase{"CrLf", "03,A\r\n06,B\r\n", {"03,A", "06,B"}},
        LinesCase{"Lf", "03,A\n06,B\n", {"03,A", "06,B"}},
        LinesCase{"NoFinalLineEnd", "03,A\r\n06,B", {"03,A", "06,B"}},
        LinesCase{"EmptyLinesInMiddle", "a\n\n\nb\n", {"a", "", "", "b"}},
        LinesCase{"LoneCrStays", "a\rb\nc\r", {"a\rb", "c\r"}},
        LinesCase{"CrCrLfKeepsOneCr", "a\r\r\nb", {"a\r", "b"}},
        LinesCase{"TrailingBlanksStay", "a \t\r\n", {"a \t"}},
        LinesCase{"CtrlZEndsTextMidLine", "a\nbc\x1A" "de\nf\n", {"a", "bc"}},
        LinesCase{"CtrlZAtStart", "\x1A" "abc\n", {}},
        LinesCase{"CtrlZAfterLineEnd", "a\n\x1A", {"a"}},
        LinesCase{"NulIsAnOrdinaryByte", std::string("a\0b\n\0\n", 6), {std::string("a\0b", 3), std::string(1, '\0')}},
        LinesCase{"InvalidCp932Kept", "\x81\n\x81,\n\xFF\xFE\r\n", {"\x81", "\x81,", "\xFF\xFE"}},
        LinesCase{"LeadByteBeforeLfIsNotJoined", "\x82\nx", {"\x82", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextLines, LongLastLineWithoutLineEnd) {
  ScratchDir dir;
  const std::string big(3 << 20, '7');
  const CTextLines lines(dir.Write("big.txt", "first\r\n" + big));
  ASSERT_EQ(lines.GetCount(), 2);
  EXPECT_EQ(lines.GetLine(1), big);
}

TEST(TextLines, MissingFileAndDirectoryGiveNoLines) {
  ScratchDir dir;
  EXPECT_EQ(CTextLines(dir.File("missing.txt")).GetCount(), 0);
  EXPECT_EQ(CTextLines(dir.Path().string()).GetCount(), 0);
}

TEST(TextLines, LoadReplacesEarlierLines) {
  ScratchDir dir;
  CTextLines lines(dir.Write("a.txt", "1\n2\n3\n"));
  lines.Load(dir.Write("b.txt", "x\n"));
  EXPECT_EQ(lines.m_Lines, Lines{"x"});
  lines.Load(dir.File("missing.txt"));
  EXPECT_EQ(lines.GetCount(), 0);
}

TEST(TextLines, ReadersShareAFileThatNoOneWrites) {
  // Another process reading the same file (a second instance starting at the
  // same moment) must not make this read come back empty.
  ScratchDir dir;
  const std::string path = dir.Write("shared.txt", "03,A\n");
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);
  EXPECT_EQ(CTextLines(path).GetCount(), 1);
  ::close(fd);
}

TEST(TextLines, FileLockedByAnotherHolderReadsAsEmpty) {
  ScratchDir dir;
  const std::string path = dir.Write("held.txt", "03,A\n");
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_EQ(CTextLines(path).GetCount(), 0);
  ::close(fd);
  EXPECT_EQ(CTextLines(path).GetCount(), 1);
}

TEST(TextLines, AddLineAndWriteLines) {
  CTextLines lines;
  EXPECT_EQ(lines.AddLine("03,A"), 1);
  EXPECT_EQ(lines.AddLine(""), 2);
  EXPECT_EQ(lines.AddLine("x\ry"), 3);
  std::ostringstream out;
  EXPECT_EQ(lines.WriteLines(out), 3);
  EXPECT_EQ(out.str(), "03,A\n\nx\ry\n");
}

TEST(TextLines, LoadBytesFollowsTheSameRules) {
  CTextLines lines;
  lines.LoadBytes("a\r\nb\x1A" "c");
  EXPECT_EQ(lines.m_Lines, (Lines{"a", "b"}));
}

// Line ends are counted a group at a time before the split; a long text with
// line ends packed into every byte lane, and bytes one bit away from LF,
// must still give every line, no more and no fewer.
TEST(TextLines, LongTextKeepsEveryLine) {
  std::string text;
  Lines expected;
  uint32_t seed = 12345;
  std::string line;
  for (int i = 0; i < 40000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int pick = static_cast<int>((seed >> 16) % 6);
    const char byte = std::string_view("\n\n\x8A\x0B\x09" "a", 6)[pick];
    text += byte;
    if (byte == '\n') {
      expected.push_back(line);
      line.clear();
    } else {
      line += byte;
    }
  }
  // A run of line ends longer than one counting round: the first one ends
  // the line in hand, the rest give empty lines.
  text += std::string(300 * 8, '\n');
  expected.push_back(line);
  expected.insert(expected.end(), 300 * 8 - 1, "");
  CTextLines lines;
  lines.LoadBytes(text);
  EXPECT_EQ(lines.m_Lines.size(), expected.size());
  EXPECT_TRUE(lines.m_Lines == expected);
}

}  // namespace
}  // namespace numora
