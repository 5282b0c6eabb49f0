// What every numora-cli command shares: --version, and the check that its
// output really was written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace numora::test {
namespace {

TEST(CliVersion, PrintsNameAndVersionAndSucceeds) {
  const CliResult r = RunCli({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("numora-cli (Numora) ") + NUMORA_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

// Runs numora-cli in `cwd` through the shell with its standard output sent
// to /dev/full, which refuses every byte with ENOSPC.
CliResult RunIntoFullDevice(const std::string& arguments, const std::string& cwd) {
  const ScratchDir io;
  const std::string command = "cd " + ShellQuote(cwd) + " && " + ShellQuote(NUMORA_CLI_PATH) + " " + arguments +
                              " </dev/null >/dev/full 2>" + ShellQuote(io.File("stderr"));
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ReadFileBytes(io.File("stderr"))};
}

TEST(CliOutput, EveryCommandReportsOutputThatCannotBeWritten) {
  const ScratchDir dir;
  CopySample(dir);
  std::string numbers;
  for (int i = 0; i < 20000; ++i) numbers += "03" + std::to_string(10000000 + i) + "\n";
  dir.Write("n.txt", numbers);
  ASSERT_EQ(RunCli({"build"}, dir.Path().string()).status, 0);

  // Small outputs stay in the stdio buffer until the end, so only the final
  // flush and close can find them refused; large ones fail on the way.
  const char* const commands[] = {
      "keys",
      "keys --reverse",
      "get 03",
      "lookup 0312345678",
      "live 0 03",
      "reverse 'au(KDDI)'",
      "harvest n.txt",
      "harvest --kinds --input-encoding utf-8 n.txt",
      "build",
      "dump --limit 0 database.dat",
      "--help",
      "lookup --help",
      "--version",
  };
  for (const char* command : commands) {
    const CliResult r = RunIntoFullDevice(command, dir.Path().string());
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_NE(r.err.find("numora-cli: cannot write the output: No space left on device\n"), std::string::npos)
        << command << ": " << r.err;
  }
}

TEST(CliOutput, OneMessageWhenALargeOutputFailsOnTheWay) {
  const ScratchDir dir;
  CopySample(dir);
  std::string numbers;
  for (int i = 0; i < 20000; ++i) numbers += "03" + std::to_string(10000000 + i) + "\n";
  dir.Write("n.txt", numbers);
  const CliResult r = RunIntoFullDevice("harvest n.txt", dir.Path().string());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "numora-cli: cannot write the output: No space left on device\n");
}

}  // namespace
}  // namespace numora::test
