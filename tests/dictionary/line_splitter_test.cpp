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

}  // namespace
}  // namespace numora
