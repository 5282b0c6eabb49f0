// numora-cli harvest on several threads gives the bytes, messages, counts
// and status the single-thread harvest gives: batches cut anywhere, lines
// longer than a batch, several files, a UTF-8 file with lines it reports,
// a Ctrl-Z, standard input that passes the threshold part-way; and small
// input starts no threads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "cli_commands.h"
#include "harvest_workers.h"
#include "test_support.h"

namespace numora::test {
namespace {

struct Harvested {
  int status = -1;
  std::string out;
  std::string err;
  int64_t starts = -1;  // harvests that started workers
};

// Runs `numora-cli harvest ARGS` in a child process of this one under
// `threading`, `input` (a file) as its standard input.
Harvested HarvestIn(const ScratchDir& dir, const std::vector<std::string>& args, const cli::HarvestThreading& threading,
              const std::string& input) {
  const std::string outPath = dir.File("out");
  const std::string errPath = dir.File("err");
  int report[2];
  if (::pipe(report) != 0) return {};
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    cli::SetHarvestThreading(threading);
    int status = 126;
    try {
      for (const cli::Command& c : cli::Commands()) {
        if (c.name != std::string("harvest")) continue;
        const cli::Args parsed = cli::ParseArgs(c.name, args, cli::CommonOptions(c.options));
        cli::SetRawMessages(parsed.Has("--cp932"));
        status = cli::CloseOutput(c.run(parsed));
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "numora-cli: %s\n", e.what());
      status = 2;
    }
    std::fflush(stderr);
    const int64_t starts = cli::HarvestWorkerStarts();
    const bool told = ::write(report[1], &starts, sizeof starts) == static_cast<ssize_t>(sizeof starts);
    ::_exit(told ? status : 123);
  }
  ::close(report[1]);
  Harvested run;
  if (::read(report[0], &run.starts, sizeof run.starts) != static_cast<ssize_t>(sizeof run.starts)) run.starts = -1;
  ::close(report[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = ReadFileBytes(outPath);
  // The time --stats gives is the only thing allowed to differ.
  run.err = std::regex_replace(ReadFileBytes(errPath), std::regex(R"(rows, [0-9.]+ s)"), "rows, T s");
  return run;
}

// CP932 lines of every kind a harvest meets: several numbers, kanji,
// quotes, CR LF, empty lines, full-width digits, fields without a number,
// and, at `longAt`, a line of `longSize` bytes.
std::string Cp932Text(int lines, int longAt, std::size_t longSize) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const std::string n = std::to_string(1000 + i % 9000);
    if (i == longAt) {
      // Each number's first row repeats the line: a few numbers only.
      std::string line = "long,0312" + n + ",090" + n + "0000,";
      while (line.size() < longSize) line += "\x8E\x52 ab,";
      text += line + ",03" + n + "\n";
      continue;
    }
    switch (i % 6) {
      case 0: text += "\x8E\x52\x93\x63" + n + ",03" + n + "5678,090" + n + "1234,x\n"; break;  // 山田
      case 1: text += "\"a\"\"b\",\"0120" + n + "\",011-" + n + "\r\n"; break;
      case 2: text += "\n"; break;
      case 3: text += "\x82\x4F\x82\x52" + n + "5678,(03) " + n + "-5678,+81 90 " + n + " 0000\n"; break;  // ０３
      case 4: text += "tab\there,0701" + n + ",07010" + n + ",\"=1+1\"\n"; break;
      default: text += "no number here," + n + "x\n"; break;
    }
  }
  return text;
}

// UTF-8 lines, a few of them not UTF-8 at all (reported on stderr), then a
// Ctrl-Z after which nothing counts.
std::string Utf8Text(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const std::string n = std::to_string(1000 + i);
    text += i % 50 == 7 ? "\xFF\xFE\xFD,03" + n + "\n" : "\xE5\xB1\xB1,03" + n + "5678,\xE2\x91\xA0\n";  // 山, ①
  }
  return text + "0312,\x1A" "0312345678\n0120000000\n";
}

class HarvestThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CopySample(dir);
    dir.Write("format.txt", ReadFileBytes(std::string(NUMORA_SAMPLE_DIR) + "/format.txt"));
    a = dir.Write("a.txt", Cp932Text(3000, 1234, 20000));
    b = dir.Write("b.txt", Utf8Text(1500));
    empty = dir.Write("empty", "");
  }

  ScratchDir dir;
  std::string a, b, empty;
};

cli::HarvestThreading Single() {
  cli::HarvestThreading t;
  t.threads = 1;
  return t;
}

cli::HarvestThreading Threads(int threads, std::size_t batch, std::size_t held, int64_t startAfter = 0) {
  cli::HarvestThreading t;
  t.threads = threads;
  t.startAfter = startAfter;
  t.batchBytes = batch;
  t.heldOutput = held;
  return t;
}

TEST_F(HarvestThreadsTest, ThreadsGiveTheBytesOfOneThread) {
  const std::vector<std::vector<std::string>> options = {
      {},
      {"--cp932"},
      {"--kinds", "--normalize"},
      {"--format", "csv", "--normalize"},
      {"--format", "tsv", "--header", "--crlf", "--spreadsheet-safe"},
      {"--format", "jsonl"},
      {"--format", "csv", "--cp932", "--header", "--input-encoding", "cp932"},
  };
  const cli::HarvestThreading threaded[] = {
      Threads(2, 4096, 8 << 20),  // many batches, each written when done
      Threads(3, 1000, 512),      // rows beyond a tiny bound go straight out in their turn
  };
  for (const std::vector<std::string>& option : options) {
    std::vector<std::string> args = {"--dir", dir.Path().string(), "--stats", a, b, a};
    args.insert(args.end(), option.begin(), option.end());
    SCOPED_TRACE(::testing::PrintToString(option));
    const Harvested one = HarvestIn(dir, args, Single(), empty);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.starts, 0);
    if (option.size() < 4) {
      EXPECT_NE(one.err.find("is not UTF-8"), std::string::npos) << one.err;
    }
    for (const cli::HarvestThreading& t : threaded) {
      const Harvested many = HarvestIn(dir, args, t, empty);
      EXPECT_EQ(many.starts, 1);
      EXPECT_EQ(many.status, one.status);
      EXPECT_TRUE(many.err == one.err) << many.err.substr(0, 500);
      EXPECT_TRUE(many.out == one.out) << many.out.size() << " bytes against " << one.out.size();
    }
  }
}

TEST_F(HarvestThreadsTest, ThreadsStartOnlyForLargeInput) {
  const std::vector<std::string> args = {"--dir", dir.Path().string(), "--stats", "--format", "csv"};
  // Standard input, whose size nobody knows, passes the threshold part-way:
  // its first piece is harvested here, the rest by the workers.
  const std::string big = dir.Write("big.txt", Cp932Text(70000, 40000, 300000));
  ASSERT_GT(ReadFileBytes(big).size(), std::size_t{1} << 21);
  const Harvested one = HarvestIn(dir, args, Single(), big);
  ASSERT_EQ(one.status, 0) << one.err;
  const Harvested late = HarvestIn(dir, args, Threads(2, 64 * 1024, 8 << 20, 1), big);
  EXPECT_EQ(late.starts, 1);
  EXPECT_TRUE(late.err == one.err) << late.err.substr(0, 500);
  EXPECT_TRUE(late.out == one.out) << late.out.size() << " bytes against " << one.out.size();

  // Below the threshold, no thread starts; a named file above it starts
  // them before it is read.
  const int64_t size = static_cast<int64_t>(ReadFileBytes(a).size());
  std::vector<std::string> named = args;
  named.push_back(a);
  EXPECT_EQ(HarvestIn(dir, named, Threads(2, 4096, 8 << 20, size + 1), empty).starts, 0);
  EXPECT_EQ(HarvestIn(dir, named, Threads(2, 4096, 8 << 20, size), empty).starts, 1);
  // The default: a small file stays on this thread.
  cli::HarvestThreading defaults;
  defaults.threads = 2;
  EXPECT_EQ(HarvestIn(dir, named, defaults, empty).starts, 0);
}

TEST_F(HarvestThreadsTest, NothingFoundIsStillStatusOne) {
  const std::string none = dir.Write("none.txt", std::string(5000, 'x') + "\n" + std::string(200, '\n'));
  const std::vector<std::string> args = {"--dir", dir.Path().string(), none};
  const Harvested one = HarvestIn(dir, args, Single(), empty);
  const Harvested many = HarvestIn(dir, args, Threads(2, 100, 100), empty);
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(many.status, 1);
  EXPECT_EQ(many.out, "");
  EXPECT_EQ(many.starts, 1);
}

}  // namespace
}  // namespace numora::test
