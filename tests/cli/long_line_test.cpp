// numora-cli harvest on one long line: every format, with and without
// --normalize and --cp932, holds at most three times the line's bytes (and a
// small constant) at any moment, whatever the line needs escaped.
//
// This test program's operator new counts the bytes held. Each harvest runs
// in a child process (the command as main runs it, its output to a file),
// which reports the most it held above what it started with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "cli_commands.h"
#include "test_support.h"

#include "counting_new.h"

namespace numora::test {
namespace {

struct Measured {
  int status = -1;
  std::size_t peak = 0;  // bytes held at most above the start
};

// Runs `numora-cli ARGS` in a child process of this one, its standard output
// going to `outPath`.
Measured RunMeasured(const std::vector<std::string>& args, const std::string& outPath) {
  int report[2];
  if (::pipe(report) != 0) return {};
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(127);
    const std::size_t base = memory::g_held;
    memory::g_peak = base;
    int status = 126;
    try {
      for (const cli::Command& c : cli::Commands()) {
        if (args.front() != c.name) continue;
        const cli::Args parsed = cli::ParseArgs(c.name, std::vector<std::string>(args.begin() + 1, args.end()),
                                                cli::CommonOptions(c.options));
        cli::SetRawMessages(parsed.Has("--cp932"));
        status = c.run(parsed);
      }
    } catch (const std::bad_alloc&) {
      status = 125;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      status = 124;
    }
    std::fflush(stdout);
    const std::size_t peak = memory::g_peak - base;
    const bool told = ::write(report[1], &peak, sizeof peak) == static_cast<ssize_t>(sizeof peak);
    ::_exit(told ? status : 123);
  }
  ::close(report[1]);
  Measured m;
  if (::read(report[0], &m.peak, sizeof m.peak) != static_cast<ssize_t>(sizeof m.peak)) m.peak = SIZE_MAX;
  ::close(report[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  m.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return m;
}

TEST(CliLongLine, AHarvestHoldsAtMostThreeTimesTheLine) {
  if (!NUMORA_COUNTING_NEW) GTEST_SKIP() << "AddressSanitizer keeps operator new to itself";
  constexpr std::size_t kLine = 6 << 20;
  // Beyond what the same harvest holds for a short line (the dictionary, the
  // read buffer, the output's tables): the first read, which the encoding
  // check keeps, and a few pieces of output.
  constexpr std::size_t kSlack = 4 << 20;
  const ScratchDir dir;
  CopySample(dir);
  const std::string digits(kLine, '7');
  struct Input {
    const char* what;
    std::string name;
    std::string bytes;
  };
  const std::vector<Input> inputs = {
      // A number as long as the line, and the line as the data of its row;
      // in quotes, the field's text is a copy of its own.
      {"digits", "digits.txt", "03" + digits + "\n"},
      {"quoted digits", "quoted.txt", "\"03" + digits + "\"\r\n"},
      // Double-byte characters, which grow by half as UTF-8.
      {"kanji", "kanji.txt", [&] {
         std::string line = "03,";
         while (line.size() < kLine) line += "\x8E\x52";  // 山
         return line + "\n";
       }()},
      // Bytes every format escapes, some to six bytes each, in a line a
      // spreadsheet would run.
      {"escapes", "escapes.txt", [&] {
         std::string line = "=a,03,";
         while (line.size() < kLine) line += "\"\t\\\x01\r\x82";
         return line + "\n";
       }()},
  };
  const std::vector<std::vector<std::string>> options = {
      {"--format", "export"},
      {"--format", "export", "--cp932", "--kinds"},
      {"--format", "export", "--normalize"},
      {"--format", "csv"},
      {"--format", "csv", "--cp932", "--spreadsheet-safe", "--header"},
      {"--format", "csv", "--normalize"},
      {"--format", "tsv", "--spreadsheet-safe"},
      {"--format", "tsv", "--cp932", "--normalize", "--crlf"},
      {"--format", "jsonl"},
      {"--format", "jsonl", "--normalize"},
  };
  const std::string outPath = dir.File("out");
  const std::string shortPath = dir.Write("short.txt", "=a,\"03\",x\n");
  for (const std::vector<std::string>& option : options) {
    std::vector<std::string> args = {"harvest", "--dir", dir.Path().string()};
    args.insert(args.end(), option.begin(), option.end());
    std::string how;
    for (const std::string& o : option) how += " " + o;
    args.push_back(shortPath);
    const Measured base = RunMeasured(args, outPath);
    ASSERT_EQ(base.status, 0) << how;
    for (const Input& input : inputs) {
      args.back() = dir.Write(input.name, input.bytes);
      const std::size_t line = input.bytes.size();
      const Measured m = RunMeasured(args, outPath);
      ASSERT_EQ(m.status, 0) << input.what << how;
      EXPECT_LE(m.peak, base.peak + 3 * line + kSlack)
          << input.what << how << ": " << (m.peak >> 10) << " KB for a line of " << (line >> 10) << " KB, "
          << (base.peak >> 10) << " KB for a short line";
      // The row went out whole: at least its data, the line itself.
      EXPECT_GE(std::filesystem::file_size(outPath), line - 1) << input.what << how;
    }
  }
}

}  // namespace
}  // namespace numora::test
