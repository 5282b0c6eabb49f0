// Output::Label: the dictionary's names converted once each, with the bytes
// Text gives them.
#include <gtest/gtest.h>

#include <string>

#include "cli_common.h"

namespace numora::test {
namespace {

std::string Written(bool raw, const std::function<void(cli::Output&)>& write) {
  std::string bytes;
  {
    cli::Output out(raw, [&](std::string_view b) { bytes += b; }, 1 << 16);
    write(out);
    out.Flush();
  }
  return bytes;
}

TEST(CliOutputLabel, ConvertsEachTextItHoldsNowNotWhatLayThereBefore) {
  // 東京 and 大阪 in CP932, the second written over the first where it lay.
  std::string name = "\x93\x8C\x8B\x9E";
  const std::string bytes = Written(false, [&](cli::Output& out) {
    out.Label(name);
    out.Label(name);
    name = "\x91\xE5\x8D\xE3";
    out.Label(name);
    out.Label(std::string_view(name).substr(0, 2));  // the same place, fewer bytes
  });
  EXPECT_EQ(bytes,
            "\xE6\x9D\xB1\xE4\xBA\xAC"
            "\xE6\x9D\xB1\xE4\xBA\xAC"
            "\xE5\xA4\xA7\xE9\x98\xAA"
            "\xE5\xA4\xA7");
}

TEST(CliOutputLabel, RawAndLongTextsGoAsTheyStand) {
  EXPECT_EQ(Written(true, [](cli::Output& out) { out.Label("\x93\x8C\x8B\x9E"); }), "\x93\x8C\x8B\x9E");
  // 300 bytes of 東 (93 8C), past what a name is, still converted.
  std::string longText;
  std::string expected;
  for (int i = 0; i < 150; ++i) {
    longText += "\x93\x8C";
    expected += "\xE6\x9D\xB1";
  }
  EXPECT_EQ(Written(false, [&](cli::Output& out) { out.Label(longText); }), expected);
  // A character the converter has no form for is as Text leaves it.
  const std::string odd = "A\x85\x40Z";
  std::string viaText = Written(false, [&](cli::Output& out) { out.Text(odd); });
  EXPECT_EQ(Written(false, [&](cli::Output& out) { out.Label(odd); }), viaText);
}

}  // namespace
}  // namespace numora::test
