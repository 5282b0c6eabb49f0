// numora-cli build names every value that its dictionary file cannot give
// back as the source wrote it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace numora::test {
namespace {

constexpr const char* kBuildNotices =
    "numora-cli: Carrier.txtを見つけたので辞書ファイルを作成します。\n"
    "numora-cli: 逆引き辞書を作成します\n";

TEST(CliBuildWarnings, TheSampleBuildsWithoutWarnings) {
  const ScratchDir dir;
  CopySample(dir);
  const CliResult r = RunCli({"build"}, dir.Path().string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kBuildNotices);
}

TEST(CliBuildWarnings, EachValueEndingInALoneLeadByteIsNamedWithItsLine) {
  const ScratchDir dir;
  CopySample(dir);
  const std::string ntt = ReadFileBytes(dir.File("ntt.txt"));
  const int nttLines = static_cast<int>(std::count(ntt.begin(), ntt.end(), '\n'));
  dir.Write("ntt.txt", ntt +
                           "0999,ab\x82\r\n"                     // a value of the forward dictionary
                           "0997,\x93\x8C\x8B\x9E\r\n"           // 東京: kept
                           + std::string("a\x82\0b,X\r\n", 9));  // a value of the reverse one
  const std::string mobile = ReadFileBytes(dir.File("mobile.txt"));
  dir.Write("mobile.txt", mobile + "00008,\x82\r\n");  // a lone lead byte by itself is kept
  dir.Write("user.txt", "0996,cd\x82\r\n");          // never written, so never named

  const CliResult r = RunCli({"build"}, dir.Path().string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, std::string(kBuildNotices) +
                       "numora-cli: warning: ntt.txt line " + std::to_string(nttLines + 1) +
                       ": the value 61 62 82 ends in a lone lead byte; database.dat gives it back as 61 82 62\n"
                       "numora-cli: warning: ntt.txt line " + std::to_string(nttLines + 3) +
                       ": the value 61 82 00 62 has a lone lead byte before its zero byte; reverse.dat gives it back as "
                       "82 61 00 62\n");

  // What the files give back is what the warnings say.
  const ScratchDir files;
  for (const char* name : {"database.dat", "reverse.dat"}) {
    std::filesystem::copy_file(dir.File(name), files.File(name));
  }
  EXPECT_EQ(RunCli({"get", "--cp932", "0999", "00008"}, files.Path().string()).out,
            "0999\ta\x82" "b\n00008\t\x82\n");
  EXPECT_EQ(RunCli({"get", "--reverse", "--cp932", "X"}, files.Path().string()).out,
            std::string("X\t\x82" "a\0b\n", 7));
}

// The build looks for such values while it imports, a source with no zero
// byte at all by its last bytes alone: a value there is named just the same.
TEST(CliBuildWarnings, AValueInASourceWithoutZeroBytesIsNamed) {
  const ScratchDir dir;
  CopySample(dir);
  const std::string mobile = ReadFileBytes(dir.File("mobile.txt"));
  const int mobileLines = static_cast<int>(std::count(mobile.begin(), mobile.end(), '\n'));
  dir.Write("mobile.txt", mobile + "00009,\x93\x8C\x82\r\n");  // 東 and a lone lead byte

  const CliResult r = RunCli({"build"}, dir.Path().string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, std::string(kBuildNotices) + "numora-cli: warning: mobile.txt line " +
                       std::to_string(mobileLines + 1) +
                       ": the value 93 8c 82 ends in a lone lead byte; database.dat gives it back as 8c 82 93\n");
}

}  // namespace
}  // namespace numora::test
