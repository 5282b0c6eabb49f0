// Runs the built numora-cli as a user would, capturing its output.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace numora::test {

// Limits the run is made under: a time after which it is killed (SIGALRM,
// status 142), and optionally the address space and the file size.
struct CliLimits {
  unsigned seconds = 120;
  rlim_t addressSpace = 0;  // bytes; 0: no limit
  rlim_t fileSize = 0;      // bytes; 0: no limit
};

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// In a child: runs numora-cli with `args` in place of this process (exit
// 127 when it cannot be started).
[[noreturn]] inline void ExecCli(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(NUMORA_CLI_PATH));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(NUMORA_CLI_PATH, argv.data());
  ::_exit(127);
}

// Runs numora-cli with `args` in the working directory `cwd`, with `input` on
// its standard input. Without a `cwd` the run gets an empty folder of its
// own: numora-cli reads and writes the current directory when no --dir is
// given, and the test's own directory is no place to depend on.
inline CliResult RunCli(const std::vector<std::string>& args, const std::string& cwd = "",
                        const std::string& input = "", const CliLimits& limits = {}) {
  ScratchDir io;
  const std::string inPath = io.Write("stdin", input);
  const std::string outPath = io.File("stdout");
  const std::string errPath = io.File("stderr");
  const std::string emptyDir = io.File("cwd");
  if (cwd.empty()) std::filesystem::create_directory(emptyDir);
  const std::string& runIn = cwd.empty() ? emptyDir : cwd;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(runIn.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::signal(SIGXFSZ, SIG_DFL);  // as a shell starts a program
    if (limits.addressSpace != 0) {
      const rlimit rl{limits.addressSpace, limits.addressSpace};
      ::setrlimit(RLIMIT_AS, &rl);
    }
    if (limits.fileSize != 0) {
      const rlimit rl{limits.fileSize, limits.fileSize};
      ::setrlimit(RLIMIT_FSIZE, &rl);
    }
    ::alarm(limits.seconds);  // kept across exec: a hang ends the run, not the test suite
    ExecCli(args);
  }
  CliResult result;
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = ReadFileBytes(outPath);
  result.err = ReadFileBytes(errPath);
  return result;
}

// A copy of the bundled sample sources in a scratch directory.
inline void CopySample(const ScratchDir& dir) {
  for (const char* name : {"carrier.txt", "ntt.txt", "mobile.txt"}) {
    dir.Write(name, ReadFileBytes(std::string(NUMORA_SAMPLE_DIR) + "/" + name));
  }
}

}  // namespace numora::test
