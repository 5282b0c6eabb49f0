// numora-cli format on the bundled format.txt and on small tables written by
// the test: written forms, the row layouts, standard input, and what a
// missing or malformed table does.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "cli/manual_page.h"
#include "cli_commands.h"
#include "row_format.h"
#include "test_support.h"

namespace numora::test {
namespace {

const std::string kSample = NUMORA_SAMPLE_DIR;

TEST(FormatCommand, WritesEachNumberAsJapanesePeopleDo) {
  const CliResult r = RunCli({"format", "--dir", kSample, "0312345678", "0452345678", "0467123456", "09012345678",
                              "0120444444", "08001234567", "031234567", "110"});
  EXPECT_EQ(r.out,
            "03-1234-5678\n045-234-5678\n0467-12-3456\n090-1234-5678\n0120-444-444\n0800-123-4567\n"
            "031234567\n110\n");
  EXPECT_EQ(r.status, 1);  // two numbers had no written form
  EXPECT_EQ(r.err, "");
}

TEST(FormatCommand, AllWrittenExitsZero) {
  const CliResult r = RunCli({"format", "--dir", kSample, "0312345678", "0126723456"});
  EXPECT_EQ(r.out, "03-1234-5678\n01267-2-3456\n");
  EXPECT_EQ(r.status, 0);
}

TEST(FormatCommand, StandardInputALineEach) {
  // CR LF and LF lines, an empty line (no form: printed as it is), and the
  // last line without a line end.
  const CliResult r = RunCli({"format", "--dir", kSample}, "", "0312345678\r\n\n09012345678\n12\n0452345678");
  EXPECT_EQ(r.out, "03-1234-5678\n\n090-1234-5678\n12\n045-234-5678\n");
  EXPECT_EQ(r.status, 1);
}

TEST(FormatCommand, NormalizeTakesNumbersAsWritten) {
  const CliResult r =
      RunCli({"format", "--dir", kSample, "--normalize"}, "", "(03) 1234.5678\n＋８１ ９０-１２３４-５６７８\n03-1234\n");
  EXPECT_EQ(r.out, "03-1234-5678\n090-1234-5678\n03-1234\n");
  EXPECT_EQ(r.status, 1);
}

struct LayoutCase {
  const char* what;
  std::vector<std::string> args;
  std::string out;
};

TEST(FormatCommand, RowLayouts) {
  const LayoutCase cases[] = {
      {"csv with a header",
       {"--format", "csv", "--header", "--normalize", "03-1234-5678", "０３１２", "110", "1,2", "0012345678",
        "031234567890"},
       "number,digits,written,shape\n"
       "03-1234-5678,0312345678,03-1234-5678,complete\n"
       "０３１２,0312,,too-short\n"
       "110,110,,short\n"
       "\"1,2\",1,,unknown\n"  // normalizing stops at the comma
       "0012345678,0012345678,,unknown\n"
       "031234567890,031234567890,,too-long\n"},
      {"tsv, not normalized",
       {"--format", "tsv", "--header", "03-1234-5678", "a\tb"},
       "number\tdigits\twritten\tshape\n"
       "03-1234-5678\t03-1234-5678\t\tunknown\n"
       "a\\tb\ta\\tb\t\tunknown\n"},
      {"jsonl with CR LF",
       {"--format", "jsonl", "--crlf", "0312345678", "東\"京"},
       "{\"number\":\"0312345678\",\"digits\":\"0312345678\",\"written\":\"03-1234-5678\",\"shape\":\"complete\"}\r\n"
       "{\"number\":\"東\\\"京\",\"digits\":\"東\\\"京\",\"written\":\"\",\"shape\":\"unknown\"}\r\n"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"format", "--dir", kSample};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(FormatCommand, Cp932OutputKeepsTheStoredBytes) {
  const CliResult r = RunCli({"format", "--dir", kSample, "--cp932", "--format", "csv", "東京"});
  EXPECT_EQ(r.out, "\x93\x8C\x8B\x9E,\x93\x8C\x8B\x9E,,unknown\n");
}

TEST(FormatCommand, UsageErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {"format", "--dir", kSample, "--format", "export", "0312345678"},
      {"format", "--dir", kSample, "--header", "0312345678"},
      {"format", "--dir", kSample, "--crlf", "0312345678"},
      {"format", "--dir", kSample, "--format", "jsonl", "--cp932", "0312345678"},
  };
  for (const std::vector<std::string>& args : bad) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 2) << args[4];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
}

// Each command with --format takes what the format table says it takes and
// refuses the rest, naming the formats it takes; the format command refuses
// export, whose columns are those of a result row.
TEST(FormatCommand, TakesTheFormatsTheTableGivesIt) {
  bool refusedAny = false;
  for (const cli::Command& c : cli::Commands()) {
    if (c.options.valued.count("--format") == 0) continue;
    const std::vector<std::string> taking = {c.name, "--dir", kSample, "--format"};
    for (const cli::RowFormatInfo& info : cli::kRowFormats) {
      std::vector<std::string> args = taking;
      args.push_back(std::string(info.name));
      args.push_back("0312345678");
      const CliResult r = RunCli(args);
      const std::string what = std::string(c.name) + " --format " + std::string(info.name);
      if (cli::TakesFormat(c.name, info)) {
        // (harvest takes the number for a file it cannot read: no word of --format)
        EXPECT_EQ(r.err.find("--format"), std::string::npos) << what << ": " << r.err;
        continue;
      }
      refusedAny = true;
      EXPECT_EQ(r.status, 2) << what;
      EXPECT_EQ(r.out, "") << what;
      EXPECT_NE(r.err.find("--format must be "), std::string::npos) << what << ": " << r.err;
      EXPECT_NE(r.err.find("not '" + std::string(info.name) + "'"), std::string::npos) << what << ": " << r.err;
      for (const cli::RowFormatInfo& taken : cli::kRowFormats) {
        if (cli::TakesFormat(c.name, taken)) {
          EXPECT_NE(r.err.find(std::string(taken.name)), std::string::npos) << what << ": " << r.err;
        }
      }
    }
  }
  EXPECT_TRUE(refusedAny);
  // As a user reads it.
  const CliResult r = RunCli({"format", "--dir", kSample, "--format", "export", "0312345678"});
  EXPECT_EQ(r.err, "numora-cli: --format must be csv, tsv or jsonl, not 'export'\n");
}

// The table names only commands there are, each of them taking --format.
TEST(FormatCommand, FormatTableNamesCommandsThatTakeFormats) {
  for (const cli::RowFormatInfo& info : cli::kRowFormats) {
    std::string rest(info.commands);
    EXPECT_FALSE(rest.empty()) << info.name;
    std::size_t named = 0;
    for (const cli::Command& c : cli::Commands()) {
      if (!cli::TakesFormat(c.name, info)) continue;
      ++named;
      EXPECT_EQ(c.options.valued.count("--format"), 1u) << info.name << ": " << c.name;
    }
    std::size_t words = 1;
    for (const char ch : rest) words += ch == ' ' ? 1 : 0;
    EXPECT_EQ(named, words) << info.name << ": '" << rest << "'";
  }
}

// numora-cli(1) names the formats each command takes: the format command in
// its synopsis, the commands that print result rows in the entry of their
// --format.
TEST(FormatCommand, ManualPageNamesTheFormatsOfEachCommand) {
  const std::string page = ManualPage();
  ASSERT_FALSE(page.empty());
  std::string synopsis;
  std::string entry;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".BR format \"")) synopsis = line;
    if (line.starts_with(".BR \\-\\-format \"")) entry = line;
  }
  for (const cli::Command& c : cli::Commands()) {
    if (c.options.valued.count("--format") == 0) continue;
    const std::string names = InRoff(cli::FormatNameList(c.name, "|", "|"));
    if (std::string_view(c.name) == "format") {
      EXPECT_NE(synopsis.find("[\\-\\-format " + names + "]"), std::string::npos) << synopsis;
    } else {
      EXPECT_EQ(entry, ".BR \\-\\-format \" " + names + "\"") << c.name;
    }
  }
}

TEST(FormatCommand, MissingOrMalformedTable) {
  ScratchDir dir;
  CliResult r = RunCli({"format", "--dir", dir.Path().string(), "0312345678"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "numora-cli: '" + dir.File("format.txt") + "' is missing: numbers have no written form\n");

  // Each malformed line is skipped and named; the good ones still work.
  std::string table = "03,2-4-4\r\n03x,2-4-4\r\n045\r\n";
  for (int i = 0; i < 6; ++i) table += "0466,4-2\r\n";
  dir.Write("format.txt", table);
  r = RunCli({"format", "--dir", dir.Path().string(), "0312345678"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "03-1234-5678\n");
  const std::string path = dir.File("format.txt");
  EXPECT_EQ(r.err, "numora-cli: warning: '" + path + "' line 2 skipped: the prefix is not digits\n" +
                       "numora-cli: warning: '" + path + "' line 3 skipped: not 'prefix,lengths'\n" +
                       "numora-cli: warning: '" + path + "' line 5 skipped: the prefix is listed above\n" +
                       "numora-cli: warning: '" + path + "' line 6 skipped: the prefix is listed above\n" +
                       "numora-cli: warning: '" + path + "' line 7 skipped: the prefix is listed above\n" +
                       "numora-cli: warning: '" + path + "': 2 more lines skipped\n");

  dir.Write("format.txt", "garbage\r\n");
  r = RunCli({"format", "--dir", dir.Path().string(), "0312345678"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("lists no prefix"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace numora::test
