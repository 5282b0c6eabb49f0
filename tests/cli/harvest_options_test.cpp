// The harvest options come from one table (harvest_options.h): each row is
// parsed, shown by --help and on the usage line, and described by the
// manual page; the tests walk the rows, so a row added is checked by them
// with no change here. What each option does is a table of cases below
// (kOptionCases), which a new option joins with a case of its own.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <string_view>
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

// What one option does to a harvest of the sample dictionary: the command
// line after "harvest" (the file "in.txt" follows it), the file's bytes, and
// the status, standard output and standard error that come of it.
struct OptionCase {
  std::string_view flag;  // the row it shows ("" for none)
  std::vector<std::string> args;
  std::string input;
  int status;
  std::string out;
  std::string err;  // stderr exactly, or what it begins with when `errIsStart`
  bool errIsStart = false;
};

// "x,(03)1234-5678" is a written number in a field that begins with "(";
// 東京 is the sample's area name of 03.
const std::string kWritten = "x,(03)1234-5678\n0312345678,y\n";
const std::string kPlainRows = "0312345678,東京,0312345678,y\n";
const std::string kBadThreads = "numora-cli: --threads takes a number from 0 (as many as may be used) to 4096\n";

const OptionCase kOptionCases[] = {
    {.flag = "", .args = {}, .input = kWritten, .status = 0, .out = kPlainRows, .err = ""},
    {.flag = "--normalize",
     .args = {"--normalize"},
     .input = kWritten,
     .status = 0,
     // The number as written, a tab, then the export line of its digits.
     .out = "(03)1234-5678\t0312345678,東京,x,(03)1234-5678\n"
            "0312345678\t0312345678,東京,0312345678,y\n",
     .err = ""},
    {.flag = "--stats",
     .args = {"--stats"},
     .input = kWritten,
     .status = 0,
     .out = kPlainRows,
     .err = "numora-cli: 2 lines read, 1 numbers looked up, 1 rows, ",
     .errIsStart = true},
    // 山田 in CP932: kept as its bytes, which show right, but named.
    {.flag = "--input-encoding",
     .args = {"--input-encoding", "utf-8"},
     .input = "0312345678," + Hex("8E 52 93 63") + "\n",
     .status = 0,
     .out = "0312345678,東京,0312345678,山田\n",
     .err = "numora-cli: in.txt line 1 is not UTF-8 that Shift-JIS can hold; harvested unconverted\n"},
    {.flag = "--input-encoding",
     .args = {"--input-encoding=cp932"},
     .input = "0312345678,y\n",
     .status = 0,
     .out = kPlainRows,
     .err = ""},
    {.flag = "--input-encoding",
     .args = {"--input-encoding", "latin1"},
     .input = kWritten,
     .status = 2,
     .out = "",
     .err = "numora-cli: --input-encoding must be auto, cp932 or utf-8, not 'latin1'\n"},
    {.flag = "--threads", .args = {"--threads", "2"}, .input = kWritten, .status = 0, .out = kPlainRows, .err = ""},
    {.flag = "--threads", .args = {"--threads", "x"}, .input = kWritten, .status = 2, .out = "", .err = kBadThreads},
    {.flag = "--threads", .args = {"--threads=4097"}, .input = kWritten, .status = 2, .out = "", .err = kBadThreads},
};

TEST(HarvestOptions, EachCaseHarvestsAsItSays) {
  const ScratchDir dir;
  CopySample(dir);
  for (const OptionCase& c : kOptionCases) {
    dir.Write("in.txt", c.input);
    std::vector<std::string> args = {"harvest"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("in.txt");
    const CliResult r = RunCli(args, dir.Path().string());
    const std::string what = c.args.empty() ? "no option" : c.args.front();
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << what;
    if (c.errIsStart) {
      EXPECT_TRUE(r.err.starts_with(c.err) && r.err.ends_with(" s\n")) << what << "\n" << r.err;
    } else {
      EXPECT_EQ(r.err, c.err) << what;
    }
  }
}

// A row added to the table has its effect shown by a case above.
TEST(HarvestOptions, EachRowHasACase) {
  for (const cli::OptionRow& row : cli::kHarvestOptions) {
    bool shown = false;
    for (const OptionCase& c : kOptionCases) shown = shown || c.flag == row.flag;
    EXPECT_TRUE(shown) << row.flag << " has no case in kOptionCases";
  }
}

// Nothing asked: the request is the core's defaults, with the engine's own
// thread count and no statistics.
TEST(HarvestOptions, NoOptionLeavesTheDefaults) {
  const cli::OptionTable options = cli::CommonOptions(HarvestCommand().options);
  const cli::HarvestRequest request = cli::HarvestRequestFromArgs(cli::ParseArgs("harvest", {"book.txt"}, options));
  EXPECT_EQ(request.options.encoding, InputEncoding::kAuto);
  EXPECT_FALSE(request.options.normalize);
  EXPECT_EQ(request.threads, 0);
  EXPECT_FALSE(request.stats);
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
