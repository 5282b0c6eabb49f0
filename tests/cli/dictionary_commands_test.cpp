/*
 * Starts the built numora-cli once per check through RunCli and compares its exit status, standard
 * output and standard error with what the keys and get commands should give. Lookups with known
 * answers read the bundled sample dictionary, while tests that depend on a folder's exact contents
 * build one in a ScratchDir. Expected statuses follow one scheme: 0 for success, 1 when no key
 * asked for was found, 2 for a command line or dictionary that cannot be used.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_runner.h"

namespace numora {
namespace {

using test::CopySample;
using test::RunCli;
using test::ScratchDir;

TEST(CliKeys, CountsKeysAndCarriersOfTheSample) {
  const auto forward = RunCli({"keys", "--dir", NUMORA_SAMPLE_DIR});
  EXPECT_EQ(forward.status, 0) << forward.err;
  // 1400 regions + 17 service numbers + 247 mobile lines (the five 060 blocks
  // among them), no prefix in two files.
  EXPECT_EQ(forward.out, "keys\t1664\ncarriers\t5\n");

  // Joins the option and its value in one argument, which needs NUMORA_SAMPLE_DIR to be a string
  // literal.
  const auto reverse = RunCli({"keys", "--reverse", "--dir=" NUMORA_SAMPLE_DIR});
  EXPECT_EQ(reverse.status, 0) << reverse.err;
  EXPECT_NE(reverse.out.find("carriers\t5\n"), std::string::npos);
}

TEST(CliKeys, ReadsUserTxtAndWritesNothing) {
  ScratchDir dir;
  dir.Write("carrier.txt", "D,Docomo,mobile,docomo.ne.jp\r\n");
  dir.Write("ntt.txt", "03,Tokyo\r\n");
  dir.Write("mobile.txt", "090,D\r\n");
  dir.Write("user.txt", "0999,Mine\r\n");
  // Without --dir the dictionary is read from the working directory, here the scratch folder.
  const auto result = RunCli({"keys"}, dir.Path().string());
  EXPECT_EQ(result.status, 0) << result.err;
  // The keys are 03, 090 and 0999, one from each file but carrier.txt, whose single line counts as
  // the carrier.
  EXPECT_EQ(result.out, "keys\t3\ncarriers\t1\n");
  // Four files were written above, so a fifth entry would be one the command left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 4);
}

TEST(CliGet, PrintsValuesAndCarrierNamesAsUtf8) {
  const auto result = RunCli({"get", "03", "0701", "--dir", NUMORA_SAMPLE_DIR});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "03\t東京\n0701\tSB\tソフトバンク\n");
}

TEST(CliGet, Cp932PrintsStoredBytes) {
  const auto result = RunCli({"get", "--cp932", "03", "--dir", NUMORA_SAMPLE_DIR});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "03\t\x93\x8C\x8B\x9E\n");
}

TEST(CliGet, ReverseTakesUtf8Arguments) {
  const auto result = RunCli({"get", "--reverse", "東京", "--dir", NUMORA_SAMPLE_DIR});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "東京\t03\n");
}

TEST(CliGet, ExitStatusAndMessages) {
  // Folders this test made and knows: one that holds nothing, and a name
  // inside it that is not there.
  const ScratchDir empty;
  const std::string missing = empty.File("no-such-folder");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* errContains;
  };
  // One key found is enough for status 0, though the missing one is still named on standard error.
  const Case cases[] = {
      {{"get", "031", "--dir", NUMORA_SAMPLE_DIR}, 1, "031: not found"},
      {{"get", "031", "03", "--dir", NUMORA_SAMPLE_DIR}, 0, "031: not found"},
      {{"get", "03", "--bogus"}, 2, "unknown option --bogus"},
      {{"get", "--dir", NUMORA_SAMPLE_DIR}, 2, "needs at least one KEY"},
      {{"get", "03", "--dir", missing}, 2, "cannot read directory"},
      {{"get", "03", "--dir"}, 2, "needs a value"},
      {{"get", "\xF0\x9F\x98\x80", "--dir", NUMORA_SAMPLE_DIR}, 2, "Shift-JIS cannot hold"},
      {{"keys", "--dir", empty.Path().string()}, 2, "no carrier.txt"},
      {{"frobnicate"}, 2, "unknown command"},
      {{}, 2, "usage:"},
  };
  for (const Case& c : cases) {
    const auto result = RunCli(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.errContains), std::string::npos) << result.err;
    // An error with status 2 is a single line; only the run without arguments may print a longer
    // usage text.
    if (c.status == 2 && !c.args.empty()) {
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
  }
  // Also shows that the missing folder, whose path lies inside this one, was not created.
  EXPECT_TRUE(std::filesystem::is_empty(empty.Path()));
}

TEST(CliGet, HelpForEveryCommand) {
  for (const char* command : {"keys", "get"}) {
    // Runs in RunCli's own empty folder, so help must work without a dictionary.
    const auto result = RunCli({command, "--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("usage: numora-cli"), std::string::npos);
  }
}

}  // namespace
}  // namespace numora
