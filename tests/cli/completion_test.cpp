// The shipped bash completion offers what numora-cli takes: each command's
// options and each output format, held to the command table and the format
// table rather than to a copy of them here.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "cli_commands.h"
#include "harvest_options.h"
#include "row_format.h"
#include "test_support.h"

namespace numora {
namespace {

bool HaveBash() { return std::system("bash -c true >/dev/null 2>&1") == 0; }

// What the completion offers for `line` (the last word is being completed).
std::set<std::string> Offered(const std::string& line) {
  const std::string command = "bash " + test::ShellQuote(NUMORA_COMPLETION_DRIVER) + " " +
                              test::ShellQuote(NUMORA_COMPLETION) + " " + test::ShellQuote(line);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t got; pipe != nullptr && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  if (pipe != nullptr) ::pclose(pipe);
  std::istringstream words(out);
  std::set<std::string> offered;
  for (std::string word; words >> word;) offered.insert(word);
  return offered;
}

TEST(BashCompletion, OffersEveryOptionOfEachCommand) {
  if (!HaveBash()) GTEST_SKIP() << "bash is not available";
  for (const cli::Command& c : cli::Commands()) {
    const cli::OptionTable options = cli::CommonOptions(c.options);
    std::set<std::string> expected;
    for (const std::string& flag : options.flags) {
      if (flag.starts_with("--")) expected.insert(flag);
    }
    expected.insert(options.valued.begin(), options.valued.end());
    EXPECT_EQ(Offered(std::string("numora-cli ") + c.name + " --"), expected) << c.name;
  }
}

TEST(BashCompletion, OffersTheOutputFormatsOfEachCommand) {
  if (!HaveBash()) GTEST_SKIP() << "bash is not available";
  bool any = false;
  for (const cli::Command& c : cli::Commands()) {
    if (c.options.valued.count("--format") == 0) continue;
    any = true;
    std::set<std::string> expected;
    for (const cli::RowFormatInfo& info : cli::kRowFormats) {
      if (cli::TakesFormat(c.name, info)) expected.insert(std::string(info.name));
    }
    EXPECT_EQ(Offered(std::string("numora-cli ") + c.name + " --format "), expected) << c.name;
  }
  EXPECT_TRUE(any);
}

// A harvest option's value: its choices, or nothing to choose from (a
// number) when it has none.
TEST(BashCompletion, OffersTheValuesOfEachHarvestOption) {
  if (!HaveBash()) GTEST_SKIP() << "bash is not available";
  for (const cli::OptionRow& row : cli::kHarvestOptions) {
    if (row.value.empty()) continue;
    std::set<std::string> expected;
    if (row.value.find('|') != std::string_view::npos) {
      std::istringstream choices{std::string(row.value)};
      for (std::string choice; std::getline(choices, choice, '|');) expected.insert(choice);
    }
    EXPECT_EQ(Offered("numora-cli harvest " + std::string(row.flag) + " "), expected) << row.flag;
  }
}

TEST(BashCompletion, OffersEveryCommand) {
  if (!HaveBash()) GTEST_SKIP() << "bash is not available";
  std::set<std::string> commands;
  for (const cli::Command& c : cli::Commands()) commands.insert(c.name);
  commands.insert({"--help", "--version"});
  EXPECT_EQ(Offered("numora-cli "), commands);
}

}  // namespace
}  // namespace numora
