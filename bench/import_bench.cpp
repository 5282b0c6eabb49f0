// Importing the ministry's allocation files at their published sizes: nine
// fixed-line .xls files and the matrix .xlsx files of every kind, about
// 55,000 rows, made by tests/import/make_fixtures.py --bench. Each turn runs
// numora-cli as a fresh process on a fresh copy of the sample sources and
// takes its time and its peak memory (wait4); the turns alternate with
// numora-cli keys on the sample (a start-up build of its dictionary), the
// figure the import is set against.
//
//   build/bench/import_bench [turns]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

extern char** environ;

using namespace numora::bench;

namespace {

struct Run {
  double seconds = 0;
  long peakKb = 0;
};

Run RunQuiet(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ResetPeakMemory();
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "import_bench: %s failed\n", args[1].c_str());
    std::exit(1);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  return {took.count(), usage.ru_maxrss};
}

std::string FreshSources(int turn) {
  const std::string dir = ScratchFile("data-" + std::to_string(turn));
  std::filesystem::create_directories(dir);
  for (const char* name : {"carrier.txt", "ntt.txt", "mobile.txt", "format.txt", "carrier_names.txt"}) {
    std::filesystem::copy_file(std::string(NUMORA_SAMPLE_DIR) + "/" + name, dir + "/" + name);
  }
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  const int turns = argc > 1 ? std::atoi(argv[1]) : 7;
  const std::string files = ScratchFile("allocation");
  const std::string make = std::string("/usr/bin/python3 ") + NUMORA_FIXTURE_SCRIPT + " --bench " + files;
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "import_bench: '%s' failed (python3-openpyxl and python3-xlwt are needed)\n", make.c_str());
    return 1;
  }
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(files)) paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());

  std::vector<double> import, check, keys;
  long importPeak = 0, checkPeak = 0, keysPeak = 0;
  for (int turn = 0; turn < turns; ++turn) {
    const std::string dir = FreshSources(turn);
    std::vector<std::string> args = {NUMORA_CLI_PATH, "import", "--dir", dir};
    args.insert(args.end(), paths.begin(), paths.end());
    std::vector<std::string> checkArgs = args;
    checkArgs.push_back("--check");
    // The order turns with the turn, so neither side always runs on a warm cache.
    const bool keysFirst = turn % 2 == 1;
    Run k;
    if (keysFirst) k = RunQuiet({NUMORA_CLI_PATH, "keys", "--dir", std::string(NUMORA_SAMPLE_DIR)});
    const Run c = RunQuiet(checkArgs);
    const Run i = RunQuiet(args);
    if (!keysFirst) k = RunQuiet({NUMORA_CLI_PATH, "keys", "--dir", std::string(NUMORA_SAMPLE_DIR)});
    check.push_back(c.seconds);
    import.push_back(i.seconds);
    keys.push_back(k.seconds);
    checkPeak = std::max(checkPeak, c.peakKb);
    importPeak = std::max(importPeak, i.peakKb);
    keysPeak = std::max(keysPeak, k.peakKb);
  }
  std::printf("%zu files, %d turns (median seconds, highest peak)\n", paths.size(), turns);
  std::printf("%-22s %8.3f s %8ld kB\n", "import", MedianOf(import), importPeak);
  std::printf("%-22s %8.3f s %8ld kB\n", "import --check", MedianOf(check), checkPeak);
  std::printf("%-22s %8.3f s %8ld kB\n", "keys (start-up build)", MedianOf(keys), keysPeak);
  std::printf("import / keys: %.2f\n", MedianOf(import) / MedianOf(keys));
  return 0;
}
