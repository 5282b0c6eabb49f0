// Speed of `numora-cli format` on a million-number list, and of the
// conversion to CP932 that reading a UTF-8 file makes for each of its lines.
//
// 1. 1,000,000 generated numbers (complete ones from every prefix of the
//    bundled format.txt, and short, too short, too long and unknown ones
//    mixed in) go through `numora-cli format` on standard input, fed through
//    a pipe, with its output read back through a pipe; `grep -c 0` reads the
//    same bytes the same way. Both are whole processes, start-up included;
//    they take turns, and the best turn of each counts. The figure is the
//    ratio of the two times (the goal: at most 3); --normalize and
//    --format csv are shown beside it.
// 2. 200,000 lines of a generated UTF-8 address book (a name, numbers, a
//    place, a word; about 60 bytes, a few Japanese words each) converted to
//    CP932 one line at a time into one string, by the table and by iconv
//    alone, in turns: ns per line, the best turn of each, and their ratio;
//    and what the table's first use costs in a fresh process (its build).
//
//   build/bench/format_bench [numbers [turns]]     (numbers 0: only part 2)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "encoding.h"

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

// Lines of an address book kept in UTF-8: family name and given name, one
// or two numbers, a place from the sample's region names with a street
// number, a word or a mail address.
std::vector<std::string> MakeUtf8Lines(std::size_t count) {
  static const char* const families[] = {
      "\xE5\xB1\xB1\xE7\x94\xB0", "\xE9\x88\xB4\xE6\x9C\xA8", "\xE4\xBD\x90\xE8\x97\xA4",  // 山田 鈴木 佐藤
      "\xE9\xAB\x98\xE6\xA9\x8B", "\xE7\x94\xB0\xE4\xB8\xAD",                                // 高橋 田中
  };
  static const char* const given[] = {
      "\xE5\xA4\xAA\xE9\x83\x8E", "\xE8\x8A\xB1\xE5\xAD\x90",  // 太郎 花子
      "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89", "\xE3\x82\xB1\xE3\x83\xB3",  // さくら ケン
  };
  static const char* const words[] = {"tel", "fax", "office", "mobile", "home", "memo"};
  std::vector<std::string> places;
  for (const std::string& region : numora::bench::RegionNames()) places.push_back(numora::Cp932ToUtf8(region));
  Random rng(6060);
  const auto digits = [&rng](std::string& out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>('0' + rng.Below(10)));
  };
  // Groups of random digits of the lengths given, joined by hyphens.
  const auto groups = [&digits](std::string& out, std::initializer_list<std::size_t> lengths) {
    const char* between = "";
    for (std::size_t n : lengths) {
      out += between;
      between = "-";
      digits(out, n);
    }
  };
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string line = families[rng.Below(std::size(families))];
    line += ' ';
    line += given[rng.Below(std::size(given))];
    for (uint64_t n = 1 + rng.Below(2); n > 0; --n) {
      line += ",0";
      groups(line, {1, 4, 4});
    }
    line += ',';
    line += places[rng.Below(places.size())];
    groups(line, {1, 2, 1});
    line += ',';
    if (rng.Below(3) == 0) {
      line += "user";
      digits(line, 3);
      line += "@example.jp";
    } else {
      line += words[rng.Below(std::size(words))];
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Seconds for the table's first use in this process, which builds it.
double FirstTableUse() {
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  numora::Utf8ToCp932ByTable("\xE5\xB1\xB1", out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CompareConversions(const char* self, int turns) {
  const std::vector<std::string> lines = MakeUtf8Lines(200000);
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size();
  struct Form {
    const char* what;
    bool (*convert)(std::string_view, std::string&);
    double best = 1e9;
    std::size_t out = 0;
  };
  Form forms[] = {{"table", numora::Utf8ToCp932ByTable}, {"iconv", numora::Utf8ToCp932Plain}};
  for (int turn = 0; turn < turns; ++turn) {
    for (Form& form : forms) {
      std::string out;
      std::size_t written = 0;
      const double seconds = BestSeconds(1, [&] {
        for (const std::string& line : lines) {
          if (!form.convert(line, out)) std::abort();
          written += out.size();
        }
      });
      form.best = std::min(form.best, seconds);
      form.out = written;
    }
  }
  if (forms[0].out != forms[1].out) std::printf("  the table and iconv wrote different lengths\n");
  const double build = BestSecondsInChild(std::max(turns, 3), self, {"--first-table-use"});
  std::printf("UTF-8 to CP932, %zu lines of %.1f bytes on average, one at a time; best of %d turns:\n",
              lines.size(), static_cast<double>(bytes) / static_cast<double>(lines.size()), turns);
  for (const Form& form : forms) {
    std::printf("  %-6s %7.1f ns/line\n", form.what, form.best / static_cast<double>(lines.size()) * 1e9);
  }
  std::printf("  table / iconv %.3f; the table's build in a fresh process %.2f ms\n", forms[0].best / forms[1].best,
              build * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--first-table-use") return ReportFromChild(FirstTableUse());
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const int turns = argc > 2 ? std::atoi(argv[2]) : 7;
  if (count == 0) {
    CompareConversions(argv[0], turns);
    return 0;
  }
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
  CompareConversions(argv[0], turns);
  return 0;
}
