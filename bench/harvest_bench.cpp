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
// 4. `numora-cli harvest` through the harvest engine, each command a fresh
//    process, the two of a pair taking turns, best and median of 7:
//    - the first 1,000,000 lines of that address book, as CP932 and as
//      UTF-8 (converted by Cp932ToUtf8): the output to /dev/null against
//      `grep -c 0 FILE` (its count read through a pipe), and the output
//      piped into `cat > /dev/null` against `cat OUT | cat > /dev/null`
//      (OUT the same harvest's output, written once);
//    - dense lines (300 numbers a line, 13 MB, every number's first row
//      repeating its line) and long lines (a 70 KB line every 200 lines of
//      the address book, 110 MB): time and peak memory (wait4's ru_maxrss
//      of the harvest alone) with --threads 1 and with the default threads.
//
//   build/bench/harvest_bench [--cpus LIST] [megabytes [harvest|prefix|formats|engine]]
//   build/bench/harvest_bench 1 inputs DIR
//
// --cpus 0,1 keeps the benchmark and every process it starts to those
// processors (the engine then starts as many workers), exactly as running
// it under `taskset -c 0,1` does: each figure is meant on 2 cores and on
// all of them. `harvest_bench 1 engine` runs part 4 alone; `inputs DIR`
// writes part 4's four input files to DIR and stops, for timing the same
// commands by hand. Generated files go to a scratch folder in $TMPDIR (or
// /tmp), removed at exit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "encoding.h"
#include "export_lines.h"
#include "harvest.h"
#include "harvest_engine.h"
#include "line_splitter.h"
#include "number_lookup.h"
#include "tel_database.h"
#include "text_lines.h"

extern char** environ;

using namespace numora;
using namespace numora::bench;

namespace {

const char* const kWords[] = {"tel", "fax", "name", "address", "memo", "office", "mobile", "home"};

// A 10-11 digit number starting with 0.
void AppendNumber(Random& rng, std::string& out) {
  const int digits = 10 + static_cast<int>(rng.Below(2));
  out.push_back('0');
  for (int d = 1; d < digits; ++d) out.push_back(static_cast<char>('0' + rng.Below(10)));
}

// One line of the generated address book: 3 to 8 comma fields, each a
// number, a region name or a word, and CR LF.
void AppendBookLine(Random& rng, std::string& out) {
  const std::vector<std::string>& regions = RegionNames();
  const int fields = 3 + static_cast<int>(rng.Below(6));
  for (int f = 0; f < fields; ++f) {
    if (f > 0) out.push_back(',');
    const uint64_t pick = rng.Below(3);
    if (pick == 0) {
      AppendNumber(rng, out);
    } else if (pick == 1) {
      out += regions[rng.Below(regions.size())];
    } else {
      out += kWords[rng.Below(8)];
    }
  }
  out += "\r\n";
}

// The address book (CP932) up to `bytes` bytes, or of `lines` lines; the
// one is the start of the other.
std::string MakeHarvestText(std::size_t bytes, std::size_t lines = SIZE_MAX) {
  Random rng(4242);
  std::string out;
  out.reserve(lines == SIZE_MAX ? bytes + 256 : lines * 48);
  for (std::size_t n = 0; n < lines && out.size() < bytes; ++n) AppendBookLine(rng, out);
  return out;
}

// Lines of 300 numbers each, up to `bytes`: every number's first row
// repeats its line, so the rows are some 300 times the input.
std::string MakeDenseText(std::size_t bytes) {
  Random rng(4343);
  std::string out;
  while (out.size() < bytes) {
    for (int n = 0; n < 300; ++n) {
      if (n > 0) out.push_back(',');
      AppendNumber(rng, out);
    }
    out += "\r\n";
  }
  return out;
}

// The address book up to `bytes`, with every 200th line one of `longLine`
// bytes: a number, region names and words, and a number.
std::string MakeLongLineText(std::size_t bytes, std::size_t longLine) {
  const std::vector<std::string>& regions = RegionNames();
  Random rng(4444);
  std::string out;
  for (std::size_t n = 1; out.size() < bytes; ++n) {
    if (n % 200 != 0) {
      AppendBookLine(rng, out);
      continue;
    }
    AppendNumber(rng, out);
    const std::size_t end = out.size() + longLine - 16;
    while (out.size() < end) {
      out.push_back(',');
      out += rng.Below(2) == 0 ? regions[rng.Below(regions.size())] : std::string(kWords[rng.Below(8)]);
    }
    out.push_back(',');
    AppendNumber(rng, out);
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

// /dev/null for writing, kept open (and closed in every child but where it
// is given).
int DevNull() {
  static const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  return fd;
}

// Starts args[0] (found on PATH unless it names a path) with `in` and `out`
// as its standard input and output, -1 keeping this process's own. The
// descriptors this benchmark opens are close-on-exec, so a child holds only
// the ends it is given. -1 when it could not start.
pid_t StartChild(const std::vector<std::string>& args, int in, int out) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// How a child ended: whether it exited with a status of at most the one
// allowed, and its own peak memory (the kernel's account of that process
// alone, as wait4 gives it).
struct ChildEnd {
  bool ok = false;
  long peakKb = 0;
};

ChildEnd WaitChild(pid_t pid, int mostStatus = 0) {
  ChildEnd end;
  if (pid < 0) return end;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return end;
  end.ok = WIFEXITED(status) && WEXITSTATUS(status) <= mostStatus;
  end.peakKb = usage.ru_maxrss;
  return end;
}

std::vector<std::string> Cli(const std::vector<std::string>& args) {
  std::vector<std::string> all = {NUMORA_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Runs numora-cli with `args`, its output going to `out` (/dev/null unless
// given).
ChildEnd RunCli(const std::vector<std::string>& args, int out = DevNull()) {
  return WaitChild(StartChild(Cli(args), -1, out));
}

// Runs `args` with its output piped into `cat > /dev/null`, as a shell
// pipeline to a reader that keeps nothing; the end of the first command.
ChildEnd RunIntoPipe(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  const pid_t writer = StartChild(args, -1, pipeFds[1]);
  const pid_t reader = StartChild({"cat"}, pipeFds[0], DevNull());
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ChildEnd end = WaitChild(writer);
  end.ok = WaitChild(reader).ok && end.ok;
  return end;
}

// Runs a command and reads the count it prints through a pipe (GNU grep
// stops at the first match when its output is /dev/null, which would time
// nothing). -1 when it could not be run; grep's status 1 (no match) is a
// count of 0.
long long RunForCount(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = StartChild(args, -1, pipeFds[1]);
  ::close(pipeFds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(got));
  ::close(pipeFds[0]);
  if (!WaitChild(pid, 1).ok) return -1;
  return std::atoll(out.c_str());
}

// One command of a comparison, run as a fresh process at each of its turns.
struct Turn {
  Turn(std::string whatRuns, std::function<ChildEnd()> runs) : what(std::move(whatRuns)), run(std::move(runs)) {}

  std::string what;
  std::function<ChildEnd()> run;
  std::vector<double> seconds;
  long peakKb = 0;  // the largest of its runs
  bool failed = false;

  double Best() const { return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
  double Median() const { return MedianOf(seconds); }
};

constexpr int kRounds = 7;

// Each command once a round, in order, for `rounds` rounds, so that a slow
// spell of a shared machine falls on every command alike rather than on the
// one that happened to run then.
void TakeTurns(std::vector<Turn>& turns, int rounds = kRounds) {
  for (int round = 0; round < rounds; ++round) {
    for (Turn& turn : turns) {
      ChildEnd end;
      turn.seconds.push_back(BestSeconds(1, [&] { end = turn.run(); }));
      turn.peakKb = std::max(turn.peakKb, end.peakKb);
      turn.failed = turn.failed || !end.ok;
    }
  }
}

const Turn& TurnFor(const std::vector<Turn>& turns, std::string_view what) {
  for (const Turn& turn : turns) {
    if (what == turn.what) return turn;
  }
  std::abort();
}

void CompareFormats() {
  const std::string path = ScratchFile("book.txt");
  WriteFileBytes(path, MakeHarvestText(std::size_t{50} << 20));
  const std::string dir = NUMORA_SAMPLE_DIR;
  const std::vector<std::pair<const char*, std::vector<std::string>>> formats = {
      {"export", {}},
      {"--cp932", {"--cp932"}},
      {"csv", {"--format", "csv"}},
      {"tsv", {"--format", "tsv"}},
      {"jsonl", {"--format", "jsonl"}},
      {"--normalize", {"--normalize"}},
      {"csv --normalize", {"--format", "csv", "--normalize"}},
  };
  // The machine's own pace: grep counting the lines with a 0 in them, its
  // count read through a pipe.
  long long grepCount = 0;
  std::vector<Turn> turns = {{"grep -c 0", [&] { return ChildEnd{(grepCount = RunForCount({"grep", "-c", "0", path})) >= 0}; }}};
  for (const auto& [what, options] : formats) {
    std::vector<std::string> args = {"harvest", "--dir", dir, path};
    args.insert(args.end(), options.begin(), options.end());
    turns.push_back({what, [args] { return RunCli(args); }});
  }
  TakeTurns(turns);
  for (const Turn& turn : turns) {
    if (turn.failed) std::printf("%s: failed\n", turn.what.c_str());
  }
  const auto took = [&turns](std::string_view what) { return TurnFor(turns, what).Best(); };
  const double base = took("export");
  const double grep = took("grep -c 0");
  std::printf("numora-cli harvest, 50 MB address book, output to /dev/null:\n");
  if (grepCount < 0) {
    std::printf("  grep -c 0: could not be run\n");
  } else {
    std::printf("  grep -c 0        %.3f s (count %lld)\n", grep, grepCount);
    std::printf("  export           %.2f x grep -c 0 (limit 5.00)%s\n", base / grep, base / grep > 5 ? " OVER THE LIMIT" : "");
    std::printf("  --cp932          %.2f x grep -c 0 (limit 4.00)%s\n", took("--cp932") / grep,
                took("--cp932") / grep > 4 ? " OVER THE LIMIT" : "");
  }
  for (const auto& [what, options] : formats) {
    if (std::string_view(what) == "--cp932") continue;  // held against grep above
    // --normalize is held against the plain harvest in the same format.
    const bool csvNormalized = std::string_view(what) == "csv --normalize";
    const double seconds = took(what);
    const double ratio = seconds / (csvNormalized ? took("csv") : base);
    if (std::string_view(what) == "export") {
      std::printf("  %-16s %.3f s\n", what, seconds);
      continue;
    }
    std::printf("  %-16s %.3f s, %.2f x %s (limit 1.50)%s\n", what, seconds, ratio, csvNormalized ? "csv" : "export",
                ratio > 1.5 ? " OVER THE LIMIT" : "");
  }
}

// "best 0.301 s, median 0.310 s"
std::string BestAndMedian(const Turn& turn) {
  char text[64];
  std::snprintf(text, sizeof text, "best %.3f s, median %.3f s", turn.Best(), turn.Median());
  return text;
}

// The inputs of CompareCliEngine, by file name.
const char* const kEngineInputs[] = {"book-cp932.txt", "book-utf8.txt", "dense.txt", "long.txt"};

// Writes the input `name` to `path`; its size and lines.
std::pair<std::size_t, long long> WriteEngineInput(std::string_view name, const std::string& path) {
  std::string text = name == "dense.txt"        ? MakeDenseText(13000000)
                     : name == "long.txt"       ? MakeLongLineText(110000000, 70 * 1024)
                     : name == "book-utf8.txt"  ? Cp932ToUtf8(MakeHarvestText(SIZE_MAX, 1000000))
                                                : MakeHarvestText(SIZE_MAX, 1000000);
  WriteFileBytes(path, text);
  return {text.size(), std::count(text.begin(), text.end(), '\n')};
}

// numora-cli harvest against the machine's pace over the same bytes, each
// pair in turns: the million-line address book in CP932 and in UTF-8, the
// output to /dev/null against grep -c 0 and through a pipe against the same
// output piped by cat; then the engine's time and peak memory on dense and
// on long lines, on one thread and on as many as it may use.
void CompareCliEngine() {
  const std::string dir = NUMORA_SAMPLE_DIR;
  std::printf("numora-cli harvest on %d processors (the default threads), best and median of %d turns, each a fresh "
              "process:\n", UsableCpuCount(), kRounds);
  const auto printPair = [](const std::string& what, const std::vector<Turn>& turns) {
    const Turn& harvest = turns[0];
    const Turn& pace = turns[1];
    std::printf("  %-24s harvest %s%s; %s %s; ratio %.2f (of medians %.2f)\n", what.c_str(),
                BestAndMedian(harvest).c_str(), harvest.failed ? " (FAILED)" : "", pace.what.c_str(),
                BestAndMedian(pace).c_str(), harvest.Best() / pace.Best(), harvest.Median() / pace.Median());
  };
  for (const auto& [encoding, name] : {std::pair{"CP932", kEngineInputs[0]}, std::pair{"UTF-8", kEngineInputs[1]}}) {
    const std::string path = ScratchFile(name);
    const std::string out = ScratchFile("rows.txt");
    const auto [bytes, lines] = WriteEngineInput(name, path);
    const std::vector<std::string> harvest = {"harvest", "--dir", dir, path};
    {
      // The output bytes the pipe carries, written once for cat to pipe.
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || !RunCli(harvest, fd).ok) std::printf("  %s: the harvest failed\n", encoding);
      ::close(fd);
    }
    std::printf("%lld-line address book in %s: %.1f MB; its rows (OUT) %.1f MB\n", lines, encoding,
                static_cast<double>(bytes) / 1e6, static_cast<double>(std::filesystem::file_size(out)) / 1e6);
    std::vector<Turn> devNull = {{"harvest", [&] { return RunCli(harvest); }},
                                 {"grep -c 0", [&] { return ChildEnd{RunForCount({"grep", "-c", "0", path}) >= 0}; }}};
    TakeTurns(devNull);
    printPair(std::string(encoding) + " to /dev/null", devNull);
    std::vector<Turn> piped = {{"harvest", [&] { return RunIntoPipe(Cli(harvest)); }},
                               {"cat OUT | cat", [&] { return RunIntoPipe({"cat", out}); }}};
    TakeTurns(piped);
    printPair(std::string(encoding) + " through a pipe", piped);
    std::filesystem::remove(out);
    std::filesystem::remove(path);
  }

  for (const auto& [what, name] : {std::pair{"dense lines (300 numbers a line)", kEngineInputs[2]},
                                   std::pair{"long lines (70 KB every 200 lines)", kEngineInputs[3]}}) {
    const std::string path = ScratchFile(name);
    const auto [bytes, lines] = WriteEngineInput(name, path);
    // The text is freed: the children's peaks are theirs from here on.
    const long floorKb = ResetPeakMemory();
    const std::vector<std::string> harvest = {"harvest", "--dir", dir, path};
    const long long rows = RunForCount({"sh", "-c", "\"$0\" \"$@\" | wc -c", NUMORA_CLI_PATH, "harvest", "--dir", dir, path});
    std::printf("%s: %.1f MB, %lld lines, %.1f MB of rows, output to /dev/null (a peak reads %.1f MB at least)\n", what,
                static_cast<double>(bytes) / 1e6, lines, static_cast<double>(rows) / 1e6, static_cast<double>(floorKb) / 1024);
    std::vector<std::string> single = harvest;
    single.insert(single.end(), {"--threads", "1"});
    std::vector<Turn> turns = {{"--threads 1", [single] { return RunCli(single); }},
                               {"default threads", [harvest] { return RunCli(harvest); }}};
    TakeTurns(turns);
    for (const Turn& turn : turns) {
      std::printf("  %-16s %s, peak %.1f MB%s\n", turn.what.c_str(), BestAndMedian(turn).c_str(),
                  static_cast<double>(turn.peakKb) / 1024, turn.failed ? " (FAILED)" : "");
    }
    std::printf("  one thread / default threads: %.2f (of medians %.2f)\n", turns[0].Best() / turns[1].Best(),
                turns[0].Median() / turns[1].Median());
    std::filesystem::remove(path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--cpus") continue;
    if (!PinToProcessors(args[i + 1])) {
      std::fprintf(stderr, "harvest_bench: cannot keep to the processors %s\n", args[i + 1].c_str());
      return 2;
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    break;
  }
  const std::size_t megabytes = !args.empty() ? std::strtoul(args[0].c_str(), nullptr, 10) : 100;
  const std::string only = args.size() > 1 ? args[1] : "";

  const CTelDataBase reverse;
  if (only == "formats") {
    CompareFormats();
    return 0;
  }
  if (only == "engine") {
    CompareCliEngine();
    return 0;
  }
  if (only == "inputs") {
    if (args.size() < 3) {
      std::fprintf(stderr, "usage: harvest_bench 1 inputs DIR\n");
      return 2;
    }
    for (const char* name : kEngineInputs) WriteEngineInput(name, args[2] + "/" + name);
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
    const double took = BestSeconds(3, [&] { count = RunForCount(grep); });
    if (count < 0) {
      std::printf("%s -c %s: could not be run\n", grep[0].c_str(), grep[grep.size() - 2].c_str());
      continue;
    }
    std::printf("grep -c %-13s %.3f s, %.1f MB/s (count %lld); harvest speed / grep speed = %.2f (must be >= 0.10)\n",
                ("'" + grep[grep.size() - 2] + "':").c_str(), took, mb / took, count, took / harvest);
  }

  }
  if (only == "harvest") return 0;
  if (only.empty()) {
    CompareFormats();
    CompareCliEngine();
  }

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
