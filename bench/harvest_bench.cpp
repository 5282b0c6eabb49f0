// Bulk harvest and longest-prefix lookup speed.
//
// 1. Harvest of a generated CP932 text file (comma-separated fields, a third
//    of them 10-11 digit numbers) against the sample dictionary, through the
//    same streaming path as `numora-cli harvest` without the terminal output,
//    in MB/s and as a ratio to `grep -c` over the same file in the same run.
// 2. Longest-prefix lookup of 1M numbers against the dictionary of 1M
//    generated pairs (about half a million distinct keys), in ns
//    per lookup: the search alone (through the prefix index that start-up
//    builds, and by whole-key probes alone), and with the rows built; also
//    in processor time, which a busy machine disturbs less; then the same
//    numbers over that dictionary grown to a million distinct keys.
// 3. `numora-cli harvest` itself on a 50 MB address book (output to
//    /dev/null): the export lines and --cp932 against `grep -c 0` over the
//    same file, --format csv, tsv and jsonl against the export lines, and
//    --normalize against the plain harvest, as ratios of time.
//
//   build/bench/harvest_bench [megabytes [harvest|prefix|formats]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "export_lines.h"
#include "harvest.h"
#include "line_splitter.h"
#include "number_lookup.h"
#include "tel_database.h"
#include "text_lines.h"

extern char** environ;

using namespace numora;
using namespace numora::bench;

namespace {

std::string MakeHarvestText(std::size_t bytes) {
  const std::vector<std::string>& regions = RegionNames();
  static const char* const words[] = {"tel", "fax", "name", "address", "memo", "office", "mobile", "home"};
  Random rng(4242);
  std::string out;
  out.reserve(bytes + 256);
  while (out.size() < bytes) {
    const int fields = 3 + static_cast<int>(rng.Below(6));
    for (int f = 0; f < fields; ++f) {
      if (f > 0) out.push_back(',');
      const uint64_t pick = rng.Below(3);
      if (pick == 0) {
        const int digits = 10 + static_cast<int>(rng.Below(2));
        out.push_back('0');
        for (int d = 1; d < digits; ++d) out.push_back(static_cast<char>('0' + rng.Below(10)));
      } else if (pick == 1) {
        out += regions[rng.Below(regions.size())];
      } else {
        out += words[rng.Below(8)];
      }
    }
    out += "\r\n";
  }
  return out;
}

struct HarvestFigures {
  int64_t lines = 0;
  int64_t numbers = 0;
  int64_t rows = 0;
  int64_t outputBytes = 0;
};

HarvestFigures HarvestFile(const std::string& path, const CTelDataBase& forward, const CTelDataBase& reverse) {
  HarvestFigures figures;
  CExportLineBuilder builder;
  std::string line;
  CExportStream rows(&forward.m_Carrier, [&](const CEntryView& row) {
    builder.Line(row, line);
    figures.outputBytes += static_cast<int64_t>(line.size()) + 1;
  });
  CNumberLookup lookup(forward, reverse, &rows);
  CHarvester harvester(lookup);
  CLineSplitter splitter([&](std::string_view line) { harvester.HarvestLine(line); });
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) std::abort();
  std::string buffer(1 << 20, '\0');
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    splitter.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  splitter.Finish();
  ::close(fd);
  figures.lines = harvester.GetLineCount();
  figures.numbers = harvester.GetNumberCount();
  figures.rows = rows.GetRowCount();
  return figures;
}

long long RunGrep(const std::vector<std::string>& args);

// Runs numora-cli with `args`, its output going to /dev/null; false when it
// could not be run or failed.
bool RunCli(const std::vector<std::string>& args) {
  std::vector<std::string> all = {NUMORA_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CompareFormats() {
  const std::string path = ScratchFile("book.txt");
  WriteFileBytes(path, MakeHarvestText(std::size_t{50} << 20));
  const std::string dir = NUMORA_SAMPLE_DIR;
  struct Run {
    const char* what;
    std::vector<std::string> args;
    double seconds = 0;
  };
  std::vector<Run> runs = {
      {"export", {}},
      {"--cp932", {"--cp932"}},
      {"csv", {"--format", "csv"}},
      {"tsv", {"--format", "tsv"}},
      {"jsonl", {"--format", "jsonl"}},
      {"--normalize", {"--normalize"}},
      {"csv --normalize", {"--format", "csv", "--normalize"}},
  };
  // The runs take turns, so that a slow spell of a shared machine falls on
  // every format alike rather than on the one that happened to run then.
  for (Run& run : runs) run.seconds = 1e9;
  // The machine's own pace: grep counting the lines with a 0 in them, its
  // count read through a pipe as RunGrep does.
  double grep = 1e9;
  long long grepCount = 0;
  for (int round = 0; round < 7; ++round) {
    grep = std::min(grep, BestSeconds(1, [&] { grepCount = RunGrep({"grep", "-c", "0", path}); }));
    for (Run& run : runs) {
      std::vector<std::string> args = {"harvest", "--dir", dir, path};
      args.insert(args.end(), run.args.begin(), run.args.end());
      bool ok = true;
      run.seconds = std::min(run.seconds, BestSeconds(1, [&] { ok = RunCli(args); }));
      if (!ok) std::printf("numora-cli harvest %s: failed\n", run.what);
    }
  }
  const auto took = [&runs](std::string_view what) {
    for (const Run& run : runs) {
      if (what == run.what) return run.seconds;
    }
    return 0.0;
  };
  const double base = took("export");
  std::printf("numora-cli harvest, 50 MB address book, output to /dev/null:\n");
  if (grepCount < 0) {
    std::printf("  grep -c 0: could not be run\n");
  } else {
    std::printf("  grep -c 0        %.3f s (count %lld)\n", grep, grepCount);
    std::printf("  export           %.2f x grep -c 0 (limit 5.00)%s\n", base / grep, base / grep > 5 ? " OVER THE LIMIT" : "");
    std::printf("  --cp932          %.2f x grep -c 0 (limit 4.00)%s\n", took("--cp932") / grep,
                took("--cp932") / grep > 4 ? " OVER THE LIMIT" : "");
  }
  for (const Run& run : runs) {
    if (std::string_view(run.what) == "--cp932") continue;  // held against grep above
    // --normalize is held against the plain harvest in the same format.
    const bool csvNormalized = std::string_view(run.what) == "csv --normalize";
    const double ratio = run.seconds / (csvNormalized ? took("csv") : base);
    if (std::string_view(run.what) == "export") {
      std::printf("  %-16s %.3f s\n", run.what, run.seconds);
      continue;
    }
    std::printf("  %-16s %.3f s, %.2f x %s (limit 1.50)%s\n", run.what, run.seconds, ratio,
                csvNormalized ? "csv" : "export", ratio > 1.5 ? " OVER THE LIMIT" : "");
  }
}

// Runs grep and reads its count through a pipe (GNU grep stops at the first
// match when its output is /dev/null, which would time nothing). -1 when it
// could not be run.
long long RunGrep(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(got));
  ::close(pipeFds[0]);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return std::atoll(out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  const std::string only = argc > 2 ? argv[2] : "";

  const CTelDataBase reverse;
  if (only == "formats") {
    CompareFormats();
    return 0;
  }
  if (only != "prefix") {
  // --- harvest -------------------------------------------------------------
  CTelDataBase forward;
  const std::string sample = NUMORA_SAMPLE_DIR;
  forward.m_Carrier.LoadText(sample + "/carrier.txt");
  forward.ImportText(sample + "/ntt.txt", false);
  forward.ImportText(sample + "/mobile.txt", false);
  forward.m_Map.BuildPrefixIndex();  // as start-up does

  const std::string path = ScratchFile("harvest.txt");
  {
    const std::string text = MakeHarvestText(megabytes << 20);
    WriteFileBytes(path, text);
  }
  const double mb = static_cast<double>(megabytes << 20) / 1e6;

  HarvestFigures figures;
  const double harvest = BestSeconds(3, [&] { figures = HarvestFile(path, forward, reverse); });
  std::printf("harvest: %.1f MB, %lld lines, %lld numbers, %lld rows, %.1f MB export\n", mb,
              static_cast<long long>(figures.lines), static_cast<long long>(figures.numbers),
              static_cast<long long>(figures.rows), static_cast<double>(figures.outputBytes) / 1e6);
  std::printf("harvest: %.3f s, %.1f MB/s\n", harvest, mb / harvest);

  const std::vector<std::vector<std::string>> greps = {
      {"grep", "-c", ",", path},
      {"grep", "-c", "-E", "(^|,)[0-9]", path},
  };
  for (const std::vector<std::string>& grep : greps) {
    long long count = 0;
    const double took = BestSeconds(3, [&] { count = RunGrep(grep); });
    if (count < 0) {
      std::printf("%s -c %s: could not be run\n", grep[0].c_str(), grep[grep.size() - 2].c_str());
      continue;
    }
    std::printf("grep -c %-13s %.3f s, %.1f MB/s (count %lld); harvest speed / grep speed = %.2f (must be >= 0.10)\n",
                ("'" + grep[grep.size() - 2] + "':").c_str(), took, mb / took, count, took / harvest);
  }

  }
  if (only == "harvest") return 0;
  if (only.empty()) CompareFormats();

  // --- longest-prefix lookup at 1M keys -----------------------------------
  CTelDataBase big;
  {
    CTextLines lines;
    lines.LoadBytes(MakeSyntheticSource(1000000));
    big.ImportLines(lines, false);
  }
  Random rng(7);
  std::vector<std::string> numbers(1000000);
  for (std::string& n : numbers) {
    const int digits = 10 + static_cast<int>(rng.Below(2));
    n.push_back('0');
    for (int d = 1; d < digits; ++d) n.push_back(static_cast<char>('0' + rng.Below(10)));
  }
  std::size_t found = 0;
  const double byHash = BestSeconds(5, [&] {
    found = 0;
    for (const std::string& n : numbers) found += big.m_Map.LookupLongestPrefixByHash(n) != nullptr;
  });
  // As start-up leaves the forward dictionary.
  const double indexBuild = BestSeconds(1, [&] { big.m_Map.BuildPrefixIndex(); });
  const double search = BestSeconds(5, [&] {
    found = 0;
    for (const std::string& n : numbers) found += FindLongestPrefix(big, n) != nullptr;
  });
  std::size_t again = 0;
  const double searchCpu = BestCpuSeconds(5, [&] {
    for (const std::string& n : numbers) again += FindLongestPrefix(big, n) != nullptr;
  });
  const double byHashCpu = BestCpuSeconds(5, [&] {
    for (const std::string& n : numbers) again += big.m_Map.LookupLongestPrefixByHash(n) != nullptr;
  });
  if (again != 10 * found) std::printf("prefix lookup: the searches disagree\n");
  CExportStream sinkless(&big.m_Carrier, nullptr);
  CNumberLookup lookup(big, reverse, &sinkless);
  const double withRows = BestSeconds(5, [&] {
    for (const std::string& n : numbers) lookup.PrefixLookup(n, "data");
  });
  std::printf("prefix lookup: %zu keys (longest %zu bytes), %zu numbers, %zu found\n", big.m_Map.GetCount(),
              big.m_Map.GetMaxKeyLength(), numbers.size(), found);
  const double perNumber = 1e9 / static_cast<double>(numbers.size());
  std::printf("prefix lookup: %.1f ns per lookup (search, must be <= 40), %.1f ns per lookup (with rows)\n",
              search * perNumber, withRows * perNumber);
  std::printf("prefix lookup: %.1f ns per lookup by whole-key probes alone; index built in %.1f ms\n",
              byHash * perNumber, indexBuild * 1e3);
  std::printf("prefix lookup, processor time: %.1f ns per lookup (search), %.1f ns by whole-key probes alone\n",
              searchCpu * perNumber, byHashCpu * perNumber);

  // A million generated pairs share their shorter keys; the same lookups
  // again over a dictionary grown to a million distinct keys.
  for (uint64_t seed = 1; big.m_Map.GetCount() < 1000000; ++seed) {
    CTextLines lines;
    lines.LoadBytes(MakeSyntheticSource(100000, seed));
    big.ImportLines(lines, false);
  }
  big.m_Map.BuildPrefixIndex();
  const double searchMore = BestSeconds(5, [&] {
    found = 0;
    for (const std::string& n : numbers) found += FindLongestPrefix(big, n) != nullptr;
  });
  const double searchMoreCpu = BestCpuSeconds(5, [&] {
    for (const std::string& n : numbers) again += FindLongestPrefix(big, n) != nullptr;
  });
  std::printf("prefix lookup, the same numbers over %zu distinct keys: %.1f ns per lookup (search), %.1f ns processor time\n",
              big.m_Map.GetCount(), searchMore * perNumber, searchMoreCpu * perNumber);
  return 0;
}
