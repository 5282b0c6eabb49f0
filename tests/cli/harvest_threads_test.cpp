// numora-cli harvest and format through the harvest engine on several
// threads give the bytes, messages, counts and status the reading thread
// alone gives: batches cut anywhere, lines longer than a batch (copied or
// harvested in place), dense lines over a tiny bound on held rows, several
// files, UTF-8 files decoded by the workers with the lines they report, a
// Ctrl-Z; workers that cannot start, a CPU set of one, and small input start
// no threads; a line on a slow pipe gives its rows before the input ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <regex>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "cli_commands.h"
#include "harvest_engine.h"
#include "test_support.h"

namespace numora::test {
namespace {

struct Harvested {
  int status = -1;
  std::string out;
  std::string err;
  int64_t starts = -1;  // worker threads started
};

// How the child runs: the engine's settings, workers that fail to start,
// the CPU set of one processor.
struct RunSetup {
  HarvestEngineSettings settings;
  bool startsFail = false;
  bool oneCpu = false;
};

// Runs `numora-cli COMMAND ARGS` in a child process of this one under
// `setup`, `input` (a file) as its standard input.
Harvested RunIn(const ScratchDir& dir, const std::string& command, const std::vector<std::string>& args,
                const RunSetup& setup, const std::string& input) {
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
    SetDefaultHarvestSettings(setup.settings);
    SetWorkerStartsFail(setup.startsFail);
    if (setup.oneCpu) {
      cpu_set_t one;
      CPU_ZERO(&one);
      cpu_set_t all;
      if (::sched_getaffinity(0, sizeof all, &all) != 0) ::_exit(125);
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
          CPU_SET(cpu, &one);
          break;
        }
      }
      if (::sched_setaffinity(0, sizeof one, &one) != 0 || UsableCpuCount() != 1) ::_exit(125);
    }
    int status = 126;
    try {
      for (const cli::Command& c : cli::Commands()) {
        if (c.name != command) continue;
        const cli::Args parsed = cli::ParseArgs(c.name, args, cli::CommonOptions(c.options));
        cli::SetRawMessages(parsed.Has("--cp932"));
        status = cli::CloseOutput(c.run(parsed));
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "numora-cli: %s\n", e.what());
      status = 2;
    }
    std::fflush(stderr);
    const int64_t starts = HarvestWorkerStarts();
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

Harvested HarvestIn(const ScratchDir& dir, const std::vector<std::string>& args, const RunSetup& setup,
                    const std::string& input) {
  return RunIn(dir, "harvest", args, setup, input);
}

// Lines of 300 numbers each: every number's first row repeats its line.
std::string DenseText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    for (int n = 0; n < 300; ++n) {
      if (n > 0) text += ",";
      text += "03";
      text += std::to_string(10000000 + i * 300 + n);
    }
    text += "\n";
  }
  return text;
}

// Lines longer than a batch every few lines, in both UTF-8 and CP932.
std::string LongLines(int lines, std::size_t longSize, bool utf8) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const std::string n = std::to_string(1000 + i);
    if (i % 7 == 3) {
      std::string line = "0312" + n + ",";
      while (line.size() < longSize) line += utf8 ? "\xE5\xB1\xB1 ab," : "\x8E\x52 ab,";
      text += line + "090" + n + "0000\n";
    } else {
      text += (utf8 ? "\xE5\xB1\xB1," : "\x8E\x52,") + std::string("03") + n + "5678\n";
    }
  }
  return text;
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

RunSetup Single() {
  RunSetup s;
  s.settings.threads = 1;
  return s;
}

RunSetup Threads(int threads, std::size_t batch, std::size_t held, std::size_t longest = 1 << 20) {
  RunSetup s;
  s.settings.threads = threads;
  s.settings.batchBytes = batch;
  s.settings.heldBytes = held;
  s.settings.inFlightBytes = 4 * batch;
  s.settings.longestCopied = longest;
  return s;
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
  const RunSetup threaded[] = {
      Threads(2, 4096, 8 << 20),        // many batches, each written when done
      Threads(3, 1000, 512),            // rows beyond a tiny bound go straight out in their turn
      Threads(4, 1000, 4096, 5000),     // the long line harvested in place after the batches before it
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
    for (const RunSetup& t : threaded) {
      const Harvested many = HarvestIn(dir, args, t, empty);
      EXPECT_GT(many.starts, 0);
      EXPECT_LE(many.starts, t.settings.threads);
      EXPECT_EQ(many.status, one.status);
      EXPECT_TRUE(many.err == one.err) << many.err.substr(0, 500);
      EXPECT_TRUE(many.out == one.out) << many.out.size() << " bytes against " << one.out.size();
    }
  }
}

// Inputs that stress one part of the engine each, on standard input and as
// files, against the reading thread alone.
TEST_F(HarvestThreadsTest, HardInputsGiveTheBytesOfOneThread) {
  struct Case {
    const char* what;
    std::string text;
    RunSetup setup;
    std::vector<std::string> options;
    // Workers start; dense lines, whose rows would fill the held rows' bound
    // by themselves, stay on the reading thread.
    bool workers = true;
  };
  const Case cases[] = {
      {"dense lines over a tiny bound on held rows", DenseText(40), Threads(4, 8192, 64 * 1024), {}, false},
      {"dense lines, csv", DenseText(20), Threads(3, 4096, 100000), {"--format", "csv"}, false},
      {"long CP932 lines copied", LongLines(200, 9000, false), Threads(4, 4096, 1 << 20), {}},
      {"long UTF-8 lines copied", LongLines(200, 9000, true), Threads(4, 4096, 1 << 20), {"--format", "jsonl"}},
      {"long lines harvested in place", LongLines(100, 9000, true), Threads(3, 64, 1 << 20, 6000), {}},
      {"ASCII that turns UTF-8 late", std::string(30000, '\n') + "0312345678\n" + Utf8Text(300),
       Threads(2, 2048, 1 << 20), {}},
      {"ASCII that turns CP932 late", std::string(30000, '\n') + Cp932Text(400, -1, 0), Threads(2, 2048, 1 << 20),
       {"--format", "tsv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.Write("hard.txt", c.text);
    std::vector<std::string> named = {"--dir", dir.Path().string(), "--stats", file};
    named.insert(named.end(), c.options.begin(), c.options.end());
    std::vector<std::string> piped = {"--dir", dir.Path().string(), "--stats"};
    piped.insert(piped.end(), c.options.begin(), c.options.end());
    const Harvested one = HarvestIn(dir, named, Single(), empty);
    ASSERT_EQ(one.status, 0) << one.err;
    const Harvested many = HarvestIn(dir, named, c.setup, empty);
    if (c.workers) {
      EXPECT_GT(many.starts, 0);
    } else {
      EXPECT_EQ(many.starts, 0);
    }
    EXPECT_TRUE(many.err == one.err) << many.err.substr(0, 500) << "\nagainst\n" << one.err.substr(0, 500);
    EXPECT_TRUE(many.out == one.out) << many.out.size() << " bytes against " << one.out.size();
    const Harvested stdin1 = HarvestIn(dir, piped, Single(), file);
    const Harvested stdinN = HarvestIn(dir, piped, c.setup, file);
    EXPECT_TRUE(stdinN.out == stdin1.out) << stdinN.out.size() << " bytes against " << stdin1.out.size();
    EXPECT_TRUE(stdinN.err == stdin1.err) << stdinN.err.substr(0, 500);
  }
}

// format takes its standard input through the same engine.
TEST_F(HarvestThreadsTest, FormatGivesTheBytesOfOneThread) {
  std::string numbers;
  for (int i = 0; i < 20000; ++i) {
    numbers += i % 11 == 5 ? "\xEF\xBC\x90" "312345678\n" : "03" + std::to_string(10000000 + i) + "\n";  // ０
    if (i % 997 == 0) numbers += "\xFF\xFE bad\n";
  }
  const std::string input = dir.Write("numbers.txt", numbers);
  const std::vector<std::vector<std::string>> options = {
      {}, {"--normalize"}, {"--format", "csv", "--header"}, {"--format", "jsonl", "--normalize"}};
  for (const std::vector<std::string>& option : options) {
    SCOPED_TRACE(::testing::PrintToString(option));
    std::vector<std::string> args = {"--dir", dir.Path().string()};
    args.insert(args.end(), option.begin(), option.end());
    const Harvested one = RunIn(dir, "format", args, Single(), input);
    const Harvested many = RunIn(dir, "format", args, Threads(3, 2048, 4096), input);
    EXPECT_EQ(many.status, one.status);
    EXPECT_GT(many.starts, 0);
    EXPECT_TRUE(many.out == one.out) << many.out.size() << " bytes against " << one.out.size();
    EXPECT_TRUE(many.err == one.err) << many.err.substr(0, 500);
  }
}

TEST_F(HarvestThreadsTest, NoThreadsWhenNoneMayOrCanStart) {
  const std::string big = dir.Write("big.txt", Cp932Text(70000, 40000, 300000));
  const std::vector<std::string> args = {"--dir", dir.Path().string(), "--stats", "--format", "csv", big};
  const Harvested one = HarvestIn(dir, args, Single(), empty);
  ASSERT_EQ(one.status, 0) << one.err;
  RunSetup failing = Threads(4, 4096, 1 << 20);
  failing.startsFail = true;
  RunSetup oneCpu;  // the defaults, in a CPU set of one processor
  oneCpu.oneCpu = true;
  RunSetup defaults;  // as many as may be used: at least none, at most the CPUs
  for (const RunSetup* s : {&failing, &oneCpu, &defaults}) {
    const Harvested run = HarvestIn(dir, args, *s, empty);
    if (s != &defaults) {
      EXPECT_EQ(run.starts, 0);
    } else {
      EXPECT_LE(run.starts, UsableCpuCount());
    }
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err == one.err) << run.err.substr(0, 500);
    EXPECT_TRUE(run.out == one.out) << run.out.size() << " bytes against " << one.out.size();
  }
  // --threads 1 is the reading thread alone, whatever the defaults.
  std::vector<std::string> limited = args;
  limited.insert(limited.end(), {"--threads", "1"});
  EXPECT_EQ(HarvestIn(dir, limited, Threads(4, 4096, 1 << 20), empty).starts, 0);
  limited.back() = "2";
  EXPECT_LE(HarvestIn(dir, limited, Threads(8, 4096, 1 << 20), empty).starts, 2);
  // Input smaller than a batch is not worth a thread.
  const std::vector<std::string> small = {"--dir", dir.Path().string(), dir.Write("small.txt", Cp932Text(300, -1, 0))};
  EXPECT_EQ(HarvestIn(dir, small, RunSetup{}, empty).starts, 0);
}

TEST_F(HarvestThreadsTest, NothingFoundIsStillStatusOne) {
  const std::string none = dir.Write("none.txt", std::string(5000, 'x') + "\n" + std::string(200, '\n'));
  const std::vector<std::string> args = {"--dir", dir.Path().string(), none};
  const Harvested one = HarvestIn(dir, args, Single(), empty);
  const Harvested many = HarvestIn(dir, args, Threads(2, 100, 100), empty);
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(many.status, 1);
  EXPECT_EQ(many.out, "");
  EXPECT_GT(many.starts, 0);
}

// A line typed or piped slowly gives its rows while the input stays open,
// whatever came before it (here enough to start the workers); the pipe the
// rows go into is widened.
TEST_F(HarvestThreadsTest, ALineOnASlowPipeGivesItsRowsAtOnce) {
  const std::string cli = NUMORA_CLI_PATH;
  int in[2];
  int out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[1]);
    ::close(out[0]);
    ::execl(cli.c_str(), cli.c_str(), "harvest", "--dir", dir.Path().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // The output is read as it comes, on a thread of its own, so that the
  // harvest never waits on it while this thread writes.
  std::mutex mutex;
  std::string got;
  std::thread reader([&] {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) return;
      const std::lock_guard<std::mutex> lock(mutex);
      got.append(buffer, static_cast<std::size_t>(n));
    }
  });
  const auto seen = [&](const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex);
    return got.find(text) != std::string::npos;
  };
  const std::string before = Cp932Text(60000, -1, 0);
  ASSERT_EQ(::write(in[1], before.data(), before.size()), static_cast<ssize_t>(before.size()));
  const std::string marker = "slow,0120444999\n";
  ASSERT_EQ(::write(in[1], marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
  // Not a measure of speed: a generous wait for rows that must come before
  // the input ends.
  for (int i = 0; i < 400 && !seen("slow,0120444999"); ++i) ::usleep(25000);
  EXPECT_TRUE(seen("slow,0120444999"));
  ::close(in[1]);
  reader.join();
  // Its output pipe was widened, where this system lets a process do so.
  int probe[2];
  ASSERT_EQ(::pipe(probe), 0);
  const bool widens = ::fcntl(probe[1], F_SETPIPE_SZ, 1 << 20) >= (1 << 20);
  ::close(probe[0]);
  ::close(probe[1]);
  if (widens) {
    EXPECT_GE(::fcntl(out[0], F_GETPIPE_SZ), 1 << 20);
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace numora::test
