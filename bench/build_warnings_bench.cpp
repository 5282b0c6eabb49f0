// numora-cli build over sources whose every value ends in a lone lead byte,
// so that every line is named in a warning, against the same number of
// ordinary lines. Naming the values must stay linear in the number of lines:
// four times the lines may cost about four times the time, not sixteen.
//
// Each figure is the best of several runs of numora-cli as a new process,
// the kinds of run taking turns.
//
//   build/bench/build_warnings_bench [lines]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_support.h"

extern char** environ;

using namespace numora::bench;

namespace {

// A data folder whose ntt.txt holds `lines` pairs; with `warned`, each value
// ends in a lone lead byte ("06%07d,v%d" 82).
std::string MakeDir(std::size_t lines, bool warned) {
  const std::string dir = ScratchFile(std::string(warned ? "warned-" : "plain-") + std::to_string(lines));
  ::mkdir(dir.c_str(), 0755);
  std::string ntt;
  char line[64];
  for (std::size_t i = 0; i < lines; ++i) {
    const int n = std::snprintf(line, sizeof line, "06%07zu,v%zu%s\r\n", i, i, warned ? "\x82" : "");
    ntt.append(line, static_cast<std::size_t>(n));
  }
  WriteFileBytes(dir + "/ntt.txt", ntt);
  WriteFileBytes(dir + "/mobile.txt", "090,D\r\n");
  WriteFileBytes(dir + "/carrier.txt", "D,Docomo,data,docomo.ne.jp\r\n");
  return dir;
}

// Seconds of one numora-cli build in `dir`, its output dropped.
double BuildSeconds(const std::string& dir) {
  std::vector<std::string> all = {NUMORA_CLI_PATH, "build", "--dir", dir};
  std::vector<char*> argv;
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  bool ok = false;
  const double seconds = BestSeconds(1, [&] {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ok = rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  });
  if (!ok) {
    std::fprintf(stderr, "numora-cli build failed in %s\n", dir.c_str());
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 25000;
  const std::size_t sizes[] = {lines, lines * 4};
  std::printf("%9s %10s %10s %8s\n", "lines", "plain ms", "warned ms", "ratio");
  double warned[2] = {1e300, 1e300};
  double plain[2] = {1e300, 1e300};
  std::string dirs[2][2];
  for (int s = 0; s < 2; ++s) {
    dirs[s][0] = MakeDir(sizes[s], false);
    dirs[s][1] = MakeDir(sizes[s], true);
  }
  for (int turn = 0; turn < 3; ++turn) {
    for (int s = 0; s < 2; ++s) {
      plain[s] = std::min(plain[s], BuildSeconds(dirs[s][0]));
      warned[s] = std::min(warned[s], BuildSeconds(dirs[s][1]));
    }
  }
  for (int s = 0; s < 2; ++s) {
    std::printf("%9zu %10.1f %10.1f %8.2f\n", sizes[s], plain[s] * 1e3, warned[s] * 1e3, warned[s] / plain[s]);
  }
  const double growth = warned[1] / warned[0];
  std::printf("warned, %zu lines against %zu: %.2fx (linear: about 4, quadratic: about 16)\n", sizes[1], sizes[0],
              growth);
  return 0;
}
