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

}  // namespace
}  // namespace numora
