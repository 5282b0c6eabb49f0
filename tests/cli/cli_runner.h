// Runs the built numora-cli as a user would, capturing its output.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace numora::test {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs numora-cli with `args` in the working directory `cwd`, with `input` on
// its standard input.
inline CliResult RunCli(const std::vector<std::string>& args, const std::string& cwd = ".",
                        const std::string& input = "") {
  ScratchDir io;
  const std::string inPath = io.Write("stdin", input);
  const std::string outPath = io.File("stdout");
  const std::string errPath = io.File("stderr");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(NUMORA_CLI_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(NUMORA_CLI_PATH, argv.data());
    ::_exit(127);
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
