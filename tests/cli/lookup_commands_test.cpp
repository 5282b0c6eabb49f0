// numora-cli lookup, live, reverse and harvest on the bundled sample data, run
// as a user would run them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace numora::test {
namespace {

// What one run left behind: the exit status, or -1 when the shell did not exit normally, and both
// output streams byte for byte.
struct Result {
  int status;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  // Runs numora-cli on the sample data with `stdinBytes` as its input, in
  // a folder of the test's own.
  Result Run(const std::vector<std::string>& args, const std::string& stdinBytes = "") {
    // The cd comes first, so relative paths resolve in the scratch folder. Each argument is quoted
    // so that the parentheses, spaces and Japanese text in it reach the program unchanged.
    std::string command = "cd " + ShellQuote(dir.Path().string()) + " && " + ShellQuote(NUMORA_CLI_PATH);
    for (const std::string& a : args) command.append(" ").append(ShellQuote(a));
    // Written even when empty, so a harvest that names no file meets end of input at once and does
    // not wait for a terminal.
    const std::string in = dir.Write("stdin", stdinBytes);
    command += " --dir " + ShellQuote(NUMORA_SAMPLE_DIR) + " <" + ShellQuote(in) + " >" +
               ShellQuote(dir.File("stdout")) + " 2>" + ShellQuote(dir.File("stderr"));
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit with 1 arrives as
    // 256, hence the macros.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(dir.File("stdout")),
            ReadFileBytes(dir.File("stderr"))};
  }

  // Each Run in a test overwrites the same stdin, stdout and stderr files here; a Result keeps its
  // own bytes, so earlier ones stay valid.
  ScratchDir dir;
};

TEST_F(CliTest, LookupShowsTheTokyoRow) {
  const Result r = Run({"lookup", "0312345678"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0312345678,東京\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, LookupOfSeveralNumbersWithKinds) {
  const Result r = Run({"lookup", "--kinds", "0312345678", "1234", "09012345678"});
  // One number without a row does not fail the command while others are found; alone it gives 1,
  // as in ExitStatus.
  EXPECT_EQ(r.status, 0);
  // A carrier's row says the kind of number the carrier holds it as.
  EXPECT_EQ(r.out, "3\t0312345678,東京\n4\t09012345678,au(KDDI),携帯電話\n");
  EXPECT_EQ(r.err, "numora-cli: 1234: not found\n");
}

TEST_F(CliTest, LookupPrintsStoredBytesOnRequest) {
  const Result r = Run({"lookup", "--cp932", "0312345678"});
  EXPECT_EQ(r.out, "0312345678," + Hex("93 8C 8B 9E") + "\n");
}

TEST_F(CliTest, TypingAMobileNumberEndsInOneMailRow) {
  const Result r = Run({"live", "--kinds", "0", "09", "090", "0901", "09012", "090123", "0901234", "09012345",
                        "090123456", "0901234567", "09012345678"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "4\t09012345678,au(KDDI),携帯電話\n");
}

TEST_F(CliTest, LiveTypingAFixedNumber) {
  const Result r = Run({"live", "0", "03", "031", "0312"});
  EXPECT_EQ(r.status, 0);
  // The row belongs to the key 03; typing on to 0312 neither adds a row nor changes the number
  // shown.
  EXPECT_EQ(r.out, "03,東京\n");
}

TEST_F(CliTest, ReverseListsTheCarriersPrefixes) {
  const Result r = Run({"reverse", "楽天モバイル"});
  EXPECT_EQ(r.status, 0);
  // The whole text is compared, so the order counts too: 060120 comes last, where sorting would
  // put it first.
  EXPECT_EQ(r.out,
            "07083,楽天モバイル,携帯電話\n07084,楽天モバイル,携帯電話\n07085,楽天モバイル,携帯電話\n"
            "07089,楽天モバイル,携帯電話\n0709,楽天モバイル,携帯電話\n060120,楽天モバイル,携帯電話\n");
}

TEST_F(CliTest, ReverseFallsBackToALeadingRegionName) {
  const Result r = Run({"reverse", "--kinds", "東京都"});
  EXPECT_EQ(r.status, 0);
  // The row carries the name as asked for, 東京都, though the lookup of 03 gives 東京.
  EXPECT_EQ(r.out, "3\t03,東京都\n");
}

TEST_F(CliTest, HarvestStreamsExportLines) {
  // CP932 input: 山田 is 8E 52 93 63.
  const std::string input = "0312345678," + Hex("8E 52 93 63") + "\r\n \"x\",\"09012345678\",0452223333\nnone\n";
  const Result r = Run({"harvest", "--kinds", "--stats"}, input);
  EXPECT_EQ(r.status, 0);
  // The data is the whole line without its CR LF, quotes included, and is repeated for each number
  // found in it. The number itself loses its quotes.
  EXPECT_EQ(r.out,
            "3\t0312345678,東京,0312345678,山田\n"
            "4\t09012345678,au(KDDI), \"x\",\"09012345678\",0452223333\n"
            "3\t0452223333,横浜, \"x\",\"09012345678\",0452223333\n");
  EXPECT_NE(r.err.find("3 lines read, 3 numbers looked up, 3 rows"), std::string::npos) << r.err;
}

TEST_F(CliTest, HarvestFilesInOrderAndStandardInputAsDash) {
  const std::string a = dir.Write("a.txt", "045\n");
  // No line end here: the last line of one input must not join the next, or 03 and 052 would be
  // read as 03052.
  const std::string b = dir.Write("b.txt", "03");
  const Result r = Run({"harvest", b, "-", a}, "052\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "03,東京,03\n052,名古屋,052\n045,横浜,045\n");
}

TEST_F(CliTest, HarvestUtf8InputIsConvertedAndBadLinesAreKeptAndReported) {
  const Result r = Run({"harvest", "--input-encoding", "utf-8", "--cp932"},
                       "0312345678,山田\n03\xFF,x\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0312345678," + Hex("93 8C 8B 9E") + ",0312345678," + Hex("8E 52 93 63") + "\n" +
                       "03\xFF," + Hex("93 8C 8B 9E") + ",03\xFF,x\n");
  EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
}

struct StatusCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  bool message;  // a one-line message on stderr
};

// 0 is success or help, 1 means nothing was found, 2 is a usage or file error.
TEST_F(CliTest, ExitStatus) {
  const StatusCase cases[] = {
      {"lookup of an unknown number", {"lookup", "1234"}, 1, true},
      {"lookup without a number", {"lookup"}, 2, true},
      {"reverse of an unknown name", {"reverse", "Atlantis"}, 1, true},
      {"reverse without a name", {"reverse"}, 2, true},
      {"live that finds no key", {"live", "0", "01"}, 1, false},
      {"live without text", {"live"}, 2, true},
      {"harvest of nothing useful", {"harvest"}, 1, false},
      {"harvest of a missing file", {"harvest", dir.File("missing.txt")}, 2, true},
      {"harvest of a directory", {"harvest", dir.Path().string()}, 2, true},
      {"harvest with an unknown encoding", {"harvest", "--input-encoding", "latin1"}, 2, true},
      {"unknown option", {"lookup", "--frobnicate", "03"}, 2, true},
      {"help", {"harvest", "--help"}, 0, false},
  };
  for (const StatusCase& c : cases) {
    const Result r = Run(c.args, "no numbers here\n");
    EXPECT_EQ(r.status, c.status) << c.what;
    if (c.message) {
      EXPECT_FALSE(r.err.empty()) << c.what;
      // The first line end must be the last byte. For an empty text both sides are npos and would
      // compare equal, so the check above is needed as well.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": " << r.err;
    }
  }
}

TEST_F(CliTest, MissingDictionaryIsAFileError) {
  // Built by hand because Run adds the sample folder as --dir; the scratch folder given here holds
  // no dictionary.
  std::string command = "cd " + ShellQuote(dir.Path().string()) + " && " + ShellQuote(NUMORA_CLI_PATH) +
                        " lookup 03 --dir " + ShellQuote(dir.Path().string()) + " 2>/dev/null";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 2);
}

}  // namespace
}  // namespace numora::test
