// The streaming line reader against whole-text reading.
#include "line_splitter.h"

#include <gtest/gtest.h>

#include "text_lines.h"

namespace numora {
namespace {

// The streaming splitter must give exactly the lines that reading the whole
// text gives, however the bytes are cut into pieces.
TEST(LineSplitter, SameLinesAsWholeTextReading) {
  const std::string texts[] = {
      "",
      "\n",
      "a",
      "a\n",
      "a\r\nb\r\n",
      "a\rb\r",
      "a\r\r\nb",
      "\r\n\r\n",
      "a\nb\x1A" "c\nd",
      "\x1A",
      "x\r",
      std::string("n\0ul\n", 5),
      "line one\r\nline two\nlast",
  };
  for (const std::string& text : texts) {
    CTextLines whole;
    whole.LoadBytes(text);
    for (std::size_t piece = 1; piece <= text.size() + 1; ++piece) {
      std::vector<std::string> got;
      CLineSplitter splitter([&](std::string_view line) { got.emplace_back(line); });
      for (std::size_t at = 0; at < text.size(); at += piece) splitter.Feed(std::string_view(text).substr(at, piece));
      splitter.Finish();
      EXPECT_EQ(got, whole.m_Lines) << "text " << ::testing::PrintToString(text) << " in pieces of " << piece;
    }
  }
}

// Lines longer than the parts the splitter gathers an unfinished line in,
// fed in pieces of every kind of size (a byte, a part and a bit, a whole
// line at once), and a short line after a long one.
TEST(LineSplitter, LongLinesInPiecesOfAnySize) {
  std::string text;
  for (const std::size_t length : {200000u, 65535u, 65536u, 65537u, 3u, 131072u}) {
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + (i * 7 + length) % 26));
    text += length % 2 == 0 ? "\r\n" : "\n";
  }
  text += "last line without its end";
  CTextLines whole;
  whole.LoadBytes(text);
  const std::vector<std::vector<std::size_t>> cuts = {{1}, {7, 1}, {65535}, {65536}, {70000, 3}, {1 << 20}, {100, 1 << 17}};
  for (const std::vector<std::size_t>& sizes : cuts) {
    std::vector<std::string> got;
    CLineSplitter splitter([&](std::string_view line) { got.emplace_back(line); });
    std::size_t turn = 0;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t piece = sizes[turn++ % sizes.size()];
      splitter.Feed(std::string_view(text).substr(at, piece));
      at += piece;
    }
    splitter.Finish();
    EXPECT_TRUE(got == whole.m_Lines) << "pieces of " << ::testing::PrintToString(sizes);
    EXPECT_EQ(splitter.PendingBytes(), 0u);
  }
}

// An unfinished line may grow up to the bound and no further: one byte more
// ends the reading with std::bad_alloc and gives the memory back, however
// the bytes come. Lines that end free their room; only the one being
// gathered counts.
TEST(LineSplitter, AnUnfinishedLineBeyondTheBoundRunsOutOfMemory) {
  ASSERT_GE(LongestPendingLine(), std::size_t{64} << 20);  // a quarter of any machine this runs on
  SetLongestPendingLine(1000);
  struct Case {
    std::string text;
    std::vector<std::size_t> pieces;
    bool fits;
  };
  const std::string bound(1000, 'x');
  const std::vector<Case> cases = {
      {bound, {1000}, true},
      {bound, {1}, true},
      {bound + "y", {1001}, false},
      {bound + "y", {600, 401}, false},
      {bound + "y", {1}, false},
      // Three lines at the bound (a CR is held until its LF comes).
      {bound.substr(1) + "\r\n" + bound + "\n" + bound, {700}, true},
      {bound + "\r\n", {700}, false},
      {"a\n" + bound + "y\nb", {3, 1000, 1}, false},
      {std::string(5000, '\n'), {1}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    CLineSplitter splitter([&](std::string_view line) { got.emplace_back(line); });
    bool ranOut = false;
    try {
      std::size_t turn = 0;
      for (std::size_t at = 0; at < c.text.size();) {
        const std::size_t piece = c.pieces[turn++ % c.pieces.size()];
        splitter.Feed(std::string_view(c.text).substr(at, piece));
        at += piece;
      }
      splitter.Finish();
    } catch (const std::bad_alloc&) {
      ranOut = true;
    }
    EXPECT_EQ(ranOut, !c.fits) << c.text.size() << " bytes in pieces of " << c.pieces[0];
    if (ranOut) {
      EXPECT_EQ(splitter.PendingBytes(), 0u);
      EXPECT_FALSE(splitter.Feed("more\n"));  // the reading has ended
    } else {
      CTextLines whole;
      whole.LoadBytes(c.text);
      EXPECT_TRUE(got == whole.m_Lines) << c.text.size() << " bytes in pieces of " << c.pieces[0];
    }
  }
  SetLongestPendingLine(0);
  EXPECT_GE(LongestPendingLine(), std::size_t{64} << 20);
}

}  // namespace
}  // namespace numora
