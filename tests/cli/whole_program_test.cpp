// numora-cli hands import and serve to the whole program under libexec.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "cli_runner.h"

extern char** environ;

namespace numora::test {
namespace {

// Runs the numora-cli at `program` with `args`; its standard error in `err`.
int RunProgram(const std::string& program, const std::vector<std::string>& args, const ScratchDir& io,
               std::string& err) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string errPath = io.File("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  err = ReadFileBytes(errPath);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliWholeProgram, ImportAndServeRunThroughIt) {
  for (const char* command : {"import", "serve"}) {
    const CliResult help = RunCli({command, "--help"});
    EXPECT_EQ(help.status, 0) << command << help.err;
    EXPECT_EQ(help.out.rfind(std::string("usage: numora-cli ") + command + " ", 0), 0u) << help.out;
  }
  // Its own usage errors, as the whole program gives them.
  const CliResult bare = RunCli({"import"});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.err, "numora-cli: import needs at least one FILE\n");
}

TEST(CliWholeProgram, MissingItIsNamedAndOtherCommandsStillRun) {
  // A copy of numora-cli with nothing beside it, as a user might copy the
  // program alone.
  ScratchDir dir;
  const std::filesystem::path bin = std::filesystem::path(dir.File("bin"));
  std::filesystem::create_directory(bin);
  const std::string copy = (bin / "numora-cli").string();
  std::filesystem::copy_file(NUMORA_CLI_PATH, copy);
  std::string err;
  EXPECT_EQ(RunProgram(copy, {"serve", "--dir", NUMORA_SAMPLE_DIR}, dir, err), 2);
  EXPECT_EQ(err, "numora-cli: cannot start '" + bin.string() +
                     "/../libexec/numora/numora-cli': No such file or directory\n");
  EXPECT_EQ(RunProgram(copy, {"format", "--dir", NUMORA_SAMPLE_DIR, "0312345678"}, dir, err), 0) << err;
}

}  // namespace
}  // namespace numora::test
