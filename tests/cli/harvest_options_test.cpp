// The harvest options come from one table (harvest_options.h): each row is
// parsed, shown by --help and on the usage line, and described by the
// manual page. The test walks the rows, so a row added is checked with no
// change here.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_runner.h"
#include "cli/manual_page.h"
#include "cli_commands.h"
#include "harvest_options.h"
#include "test_support.h"

namespace numora::test {
namespace {

const cli::Command& HarvestCommand() {
  for (const cli::Command& c : cli::Commands()) {
    if (std::string_view(c.name) == "harvest") return c;
  }
  throw std::logic_error("no harvest command");
}

// A sample value for a row that takes one: its first choice, or a number.
std::string SampleValue(const cli::OptionRow& row) {
  const std::string value(row.value);
  return value.find('|') != std::string::npos ? value.substr(0, value.find('|')) : "1";
}

TEST(HarvestOptions, EachRowIsParsed) {
  const cli::OptionTable options = cli::CommonOptions(HarvestCommand().options);
  for (const cli::OptionRow& row : cli::kHarvestOptions) {
    const std::string flag(row.flag);
    std::vector<std::string> argv = {flag};
    if (!row.value.empty()) argv.push_back(SampleValue(row));
    argv.push_back("book.txt");
    const cli::Args args = cli::ParseArgs("harvest", argv, options);
    if (row.value.empty()) {
      EXPECT_TRUE(args.Has(flag)) << flag;
    } else {
      EXPECT_EQ(args.Value(flag), SampleValue(row)) << flag;
    }
    EXPECT_EQ(args.positional, std::vector<std::string>{"book.txt"}) << flag;
  }
}

TEST(HarvestOptions, HelpShowsEachRowOnTheUsageLineAndExplainsIt) {
  const CliResult help = RunCli({"harvest", "--help"});
  ASSERT_EQ(help.status, 0);
  const std::string usage = help.out.substr(0, help.out.find("\nReads"));
  for (const cli::OptionRow& row : cli::kHarvestOptions) {
    // "[--stats]", "[--threads N]"
    const std::string flag(row.flag);
    const std::string item = row.value.empty() ? "[" + flag + "]" : "[" + flag + " " + std::string(row.value) + "]";
    EXPECT_NE(usage.find(item), std::string::npos) << item << "\n" << usage;
    // Explained in the column of option texts, with the first line of its text.
    const std::string text(row.help.substr(0, row.help.find('\n')));
    EXPECT_NE(help.out.find("\n  " + std::string(row.flag)), std::string::npos) << row.flag;
    EXPECT_NE(help.out.find(text + "\n"), std::string::npos) << row.flag;
  }
}

// --input-encoding's names are one table: the usage line's value, and each
// name parsed to its encoding.
TEST(HarvestOptions, InputEncodingNamesAreOneTable) {
  EXPECT_EQ(cli::kInputEncodingChoices, "auto|cp932|utf-8");
  const cli::OptionTable options = cli::CommonOptions(HarvestCommand().options);
  const std::pair<const char*, InputEncoding> names[] = {
      {"auto", InputEncoding::kAuto}, {"cp932", InputEncoding::kCp932}, {"utf-8", InputEncoding::kUtf8}};
  for (const auto& [name, encoding] : names) {
    EXPECT_EQ(cli::InputEncodingFromArgs(cli::ParseArgs("harvest", {"--input-encoding", name}, options)), encoding)
        << name;
  }
}

// The layout of option rows, on a small table written here: the usage line
// wraps before column 80 below the first option, and --help gives the
// options in the order of their names, each text in the column from 20, a
// value named beside its flag where both fit.
TEST(OptionRows, UsageAndHelpLayout) {
  constexpr cli::OptionRow rows[] = {
      {.flag = "--zeta", .value = "", .help = "last by name."},
      {.flag = "--count", .value = "N", .help = "two lines\nof text."},
      {.flag = "--colour", .value = "red|green|blue|yellow", .help = "a choice."},
      {.flag = "--a-very-long-flag", .value = "", .help = "below."},
  };
  EXPECT_EQ(cli::OptionUsage("usage: numora-cli x ", "[--dir DIR]", rows),
            "usage: numora-cli x [--dir DIR] [--zeta] [--count N]\n"
            "                    [--colour red|green|blue|yellow] [--a-very-long-flag]\n");
  EXPECT_EQ(cli::OptionHelp(rows),
            "  --a-very-long-flag\n"
            "                    below.\n"
            "  --colour          a choice.\n"
            "  --count N         two lines\n"
            "                    of text.\n"
            "  --zeta            last by name.\n");
  const cli::OptionTable options = cli::OptionsOf(rows);
  EXPECT_EQ(options.flags, (std::set<std::string>{"--zeta", "--a-very-long-flag"}));
  EXPECT_EQ(options.valued, (std::set<std::string>{"--count", "--colour"}));
}

// numora-cli(1) names each harvest option in the synopsis of harvest and
// gives it an entry of its own, with the value it takes.
TEST(HarvestOptions, ManualPageDescribesEachRow) {
  const std::string page = ManualPage();
  ASSERT_FALSE(page.empty());
  std::string synopsis;
  std::vector<std::string> entries;  // the line after each .TP
  std::istringstream lines(page);
  bool afterTp = false;
  for (std::string line; std::getline(lines, line);) {
    if (synopsis.empty() && line.starts_with(".BR harvest \"")) synopsis = line;
    if (afterTp) entries.push_back(line);
    afterTp = line == ".TP";
  }
  ASSERT_FALSE(synopsis.empty());
  for (const cli::OptionRow& row : cli::kHarvestOptions) {
    const std::string flag = InRoff(row.flag);
    EXPECT_NE(synopsis.find("[" + flag), std::string::npos) << row.flag << "\n" << synopsis;
    bool described = false;
    for (const std::string& entry : entries) {
      const std::size_t at = entry.find(' ');
      if (!entry.starts_with(".B") || at == std::string::npos) continue;
      const std::string rest = entry.substr(at + 1);
      if (rest != flag && !rest.starts_with(flag + " ")) continue;
      described = true;
      if (!row.value.empty()) {
        EXPECT_NE(rest.find("\" " + InRoff(row.value) + "\""), std::string::npos) << entry;
      }
    }
    EXPECT_TRUE(described) << row.flag << " has no entry in the manual page";
  }
}

}  // namespace
}  // namespace numora::test
