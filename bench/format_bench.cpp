// Speed of `numora-cli format` on a million-number list.
//
// 1,000,000 generated numbers (complete ones from every prefix of the bundled
// format.txt, and short, too short, too long and unknown ones mixed in) go
// through `numora-cli format` on standard input, fed through a pipe, with
// its output read back through a pipe; `grep -c 0` reads the same bytes the
// same way. Both are whole processes, start-up included; they take turns,
// and the best turn of each counts. The figure is the ratio of the two
// times (the goal: at most 3); --normalize and --format csv are shown
// beside it.
//
//   build/bench/format_bench [numbers [turns]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

extern char** environ;

using namespace numora::bench;

namespace {

struct Pattern {
  std::string prefix;
  std::size_t length = 0;  // digits in all
};

std::vector<Pattern> ReadPatterns(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<Pattern> patterns;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    Pattern p{line.substr(0, comma), 0};
    std::stringstream groups(line.substr(comma + 1));
    for (std::string g; std::getline(groups, g, '-');) p.length += std::strtoul(g.c_str(), nullptr, 10);
    if (p.length > p.prefix.size()) patterns.push_back(p);
  }
  return patterns;
}

// Seven in ten complete, the rest short numbers, a digit short, a digit long
// or without a listed prefix.
std::string MakeNumbers(const std::vector<Pattern>& patterns, std::size_t count) {
  static const char* const shortNumbers[] = {"110", "119", "118", "177", "171", "104", "115", "188", "189"};
  Random rng(2112);
  std::string out;
  out.reserve(count * 12);
  auto digits = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>('0' + rng.Below(10)));
  };
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t kind = rng.Below(10);
    const Pattern& p = patterns[rng.Below(patterns.size())];
    if (kind < 7) {
      out += p.prefix;
      digits(p.length - p.prefix.size());
    } else if (kind == 7) {
      out += shortNumbers[rng.Below(9)];
    } else if (kind == 8) {
      out += p.prefix;
      digits(p.length - p.prefix.size() + (rng.Below(2) == 0 ? 1 : 0) - (rng.Below(2) == 0 ? 1 : 0));
    } else {
      out += "00";
      digits(8);
    }
    out.push_back('\n');
  }
  return out;
}

// Runs `args` with `input` on its standard input through a pipe and reads
// its standard output through a pipe; the bytes it printed, or -1 when it
// could not be run. Seconds from the spawn to the end of the process.
long long RunPiped(const std::vector<std::string>& args, const std::string& input, double& seconds) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int in[2];
  int out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return -1;
  }
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t put = ::write(in[1], input.data() + done, input.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    ::close(in[1]);
  });
  long long bytes = 0;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) bytes += got;
  ::close(out[0]);
  writer.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const int turns = argc > 2 ? std::atoi(argv[2]) : 7;
  const std::string dir = NUMORA_SAMPLE_DIR;
  const std::vector<Pattern> patterns = ReadPatterns(dir + "/format.txt");
  if (patterns.empty()) {
    std::printf("format_bench: no patterns in %s/format.txt\n", dir.c_str());
    return 1;
  }
  const std::string input = MakeNumbers(patterns, count);

  struct Run {
    const char* what;
    std::vector<std::string> args;
    double best = 1e9;
    long long bytes = 0;
  };
  std::vector<Run> runs = {
      {"grep -c 0", {"grep", "-c", "0"}},
      {"numora-cli format", {NUMORA_CLI_PATH, "format", "--dir", dir}},
      {"numora-cli format --normalize", {NUMORA_CLI_PATH, "format", "--normalize", "--dir", dir}},
      {"numora-cli format --format csv", {NUMORA_CLI_PATH, "format", "--format", "csv", "--dir", dir}},
  };
  // Turns, so that a slow spell of a shared machine falls on all alike.
  for (int turn = 0; turn < turns; ++turn) {
    for (Run& run : runs) {
      double seconds = 0;
      run.bytes = RunPiped(run.args, input, seconds);
      if (run.bytes >= 0) run.best = std::min(run.best, seconds);
    }
  }
  std::printf("%zu numbers, %.1f MB, on standard input through a pipe; best of %d turns:\n", count,
              static_cast<double>(input.size()) / 1e6, turns);
  const double base = runs[0].best;
  for (const Run& run : runs) {
    if (run.bytes < 0) {
      std::printf("  %-31s could not be run\n", run.what);
      continue;
    }
    if (&run == &runs[0]) {
      std::printf("  %-31s %.3f s\n", run.what, run.best);
      continue;
    }
    // The goal holds the plain command; the other layouts are shown beside it.
    const double ratio = run.best / base;
    const bool goal = &run == &runs[1];
    std::printf("  %-31s %.3f s, %.2f x grep -c 0%s, %.1f MB out\n", run.what, run.best, ratio,
                !goal ? "" : ratio > 3 ? " (goal: at most 3) OVER THE GOAL" : " (goal: at most 3)",
                static_cast<double>(run.bytes) / 1e6);
  }
  return 0;
}
