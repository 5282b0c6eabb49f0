// Bulk harvest into the running window.
//
// 1. (the default) A generated file of 300,000 numbers (10-digit fixed-line
//    and 11-digit mobile numbers under the sample's prefixes) is harvested
//    as a dropped file into the main window on Qt's offscreen platform:
//    every row goes through its notice to the table model and the view, and
//    the time ends when the window has shown and painted the last row. The
//    same harvest into a result list nobody watches is the baseline. Prints
//    both times, their ratio (the window may cost at most 1.5 times the
//    headless harvest) and the peak memory of the process with the window
//    holding all the rows.
// 2. `open`: the Open of a generated UTF-8 address book (100 MB unless
//    given: 3 to 8 comma fields a line, a third of them numbers, Japanese
//    region names and words) in the window against `numora-cli harvest` of
//    it over the same sample dictionary, each a fresh process, the two
//    taking turns, 7 of each. The window's time runs from the command to the
//    last row shown and painted (the process's start-up, Qt's and the
//    dictionary's, is left out; the sample dictionary is small); the
//    command line's is its whole process, its rows written to a file (and
//    once more to /dev/null, for comparison). Prints the median and best of
//    each, the ratio of medians against the file (at most 1.3) and against
//    /dev/null, the rows of each, and the window's peak memory.
//
//   QT_QPA_PLATFORM=offscreen build/bench/window_bench [numbers]
//   build/bench/window_bench open [--cpus LIST] [--cli PATH] [megabytes]
//
// --cpus 0,1 keeps the benchmark and every process it starts to those
// processors, as taskset -c does: each figure is meant on 2 cores and on all
// of them. numora-cli is looked for beside the benchmark's build folder
// (../cli/numora-cli) unless --cli names it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStatusBar>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "encoding.h"
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "harvest.h"
#include "harvest_engine.h"
#include "main_frame.h"
#include "number_lookup.h"
#include "numora_doc.h"
#include "numora_view.h"
#include "tel_database.h"

extern char** environ;

using namespace numora;
using namespace numora::bench;

namespace {

std::string MakeNumbers(std::size_t count) {
  static const char* const prefixes[] = {"03", "06", "011", "045", "052", "0901", "0802", "0701", "0902", "075"};
  Random rng(300000);
  std::string text;
  text.reserve(count * 13);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string prefix = prefixes[rng.Below(std::size(prefixes))];
    const std::size_t digits = prefix.rfind("0", 0) == 0 && (prefix[1] == '9' || prefix[1] == '8' || prefix[1] == '7') ? 11 : 10;
    std::string number = prefix;
    while (number.size() < digits) number.push_back(static_cast<char>('0' + rng.Below(10)));
    text += number;
    text += "\r\n";
  }
  return text;
}

long ProcStatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// Lets the window finish: pending rows shown, scrolled and painted.
void Settle(CMainFrame& frame) {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  frame.GetView()->viewport()->repaint();
}

}  // namespace

int RunDropBench(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 300000;
  QApplication app(argc, argv);

  CTelDataBase forward;
  const CTelDataBase reverse;
  const std::string sample = NUMORA_SAMPLE_DIR;
  forward.m_Carrier.LoadText(sample + "/carrier.txt");
  forward.ImportText(sample + "/ntt.txt", false);
  forward.ImportText(sample + "/mobile.txt", false);
  forward.m_Map.BuildPrefixIndex();  // as start-up does

  const std::string path = ScratchFile("numbers.txt");
  WriteFileBytes(path, MakeNumbers(count));

  // Best of three each; making and freeing the lists is outside the time.
  CNumoraDoc doc(&forward.m_Carrier);
  CMainFrame frame(doc, forward, reverse);
  frame.show();
  Settle(frame);
  int windowRows = 0;
  double window = 1e9;
  for (int run = 0; run < 3; ++run) {
    doc.OnClearList();
    Settle(frame);
    QElapsedTimer timer;
    timer.start();
    frame.OnDropFiles({path});
    Settle(frame);
    window = std::min(window, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    windowRows = frame.GetView()->model()->rowCount();
  }
  // The window runs first, so that this peak is the window's.
  const long peakKb = ProcStatusKb("VmHWM:");
  const long residentKb = ProcStatusKb("VmRSS:");

  int32_t headlessRows = 0;
  double headless = 1e9;
  for (int run = 0; run < 3; ++run) {
    CNumoraDoc doc(&forward.m_Carrier);
    CNumberLookup lookup(forward, reverse, &doc);
    QElapsedTimer timer;
    timer.start();
    HarvestFiles({path}, lookup, {});
    headless = std::min(headless, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    headlessRows = doc.GetEntryCount();
  }

  std::printf("window harvest: %zu numbers, %d rows headless, %d rows in the window\n", count, headlessRows, windowRows);
  std::printf("headless: %.3f s   window (offscreen, rows shown and painted): %.3f s\n", headless, window);
  std::printf("window / headless = %.2f (must be <= 1.5)\n", window / headless);
  std::printf("peak memory with the window holding %d rows: %.1f MB (VmHWM), %.1f MB resident after the harvest\n", windowRows,
              static_cast<double>(peakKb) / 1024.0, static_cast<double>(residentKb) / 1024.0);
  return windowRows == headlessRows && window / headless <= 1.5 ? 0 : 1;
}

namespace {

const char* const kWords[] = {"tel", "fax", "name", "address", "memo", "office", "mobile", "home"};

// An address book in UTF-8 of about `bytes`: 3 to 8 comma fields a line,
// each a 10-11 digit number, a region name of the sample or a word, CR LF.
std::string MakeUtf8Book(std::size_t bytes) {
  const std::vector<std::string>& regions = RegionNames();
  std::vector<std::string> utf8Regions;
  for (const std::string& region : regions) utf8Regions.push_back(Cp932ToUtf8(region));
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
        out += utf8Regions[rng.Below(utf8Regions.size())];
      } else {
        out += kWords[rng.Below(8)];
      }
    }
    out += "\r\n";
  }
  return out;
}

double Median(std::vector<double> values) { return MedianOf(std::move(values)); }

// The child of `open`: the window opens `path` as the Open command reads it,
// and prints the seconds from the command to the last row painted, the
// rows, and its peak memory in kB.
int RunOpenChild(int argc, char** argv, const std::string& path) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CTelDataBase forward;
  const CTelDataBase reverse;
  LoadSampleForward(forward);
  CNumoraDoc doc(&forward.m_Carrier);
  CMainFrame frame(doc, forward, reverse);
  frame.show();
  Settle(frame);
  const auto start = std::chrono::steady_clock::now();
  frame.ReadWithProgress([&](const HarvestProgress& progress, const HarvestIdle& idle) {
    OpenTextFile(path, doc, frame.GetLookup(), frame.GetHarvestOptions(), progress, idle);
  });
  Settle(frame);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %d %ld\n", seconds, frame.GetView()->model()->rowCount(), ProcStatusKb("VmHWM:"));
  return 0;
}

// Seconds of a whole process run with its output to the file `to`
// (emptied first), or, when `output` is given, what it printed into it
// instead; negative when it failed.
double TimeProcess(const std::vector<std::string>& args, std::string* output = nullptr,
                   const std::string& to = "/dev/null") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  if (output != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output != nullptr ? pipeFds[1] : out, STDOUT_FILENO);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out);
  if (output != nullptr) {
    ::close(pipeFds[1]);
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) output->append(buffer, got);
    ::close(pipeFds[0]);
  }
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // numora-cli harvest: 1 when nothing was found.
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? seconds : -1;
}

int RunOpenBench(int argc, char** argv) {
  std::string cli = (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "cli" / "numora-cli").string();
  std::size_t megabytes = 100;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--cpus" && i + 1 < argc) {
      if (!PinToProcessors(argv[++i])) {
        std::fprintf(stderr, "window_bench: cannot keep to processors %s\n", argv[i]);
        return 2;
      }
    } else if (arg == "--cli" && i + 1 < argc) {
      cli = argv[++i];
    } else {
      megabytes = std::strtoul(arg.c_str(), nullptr, 10);
    }
  }
  const std::string path = ScratchFile("book-utf8.txt");
  WriteFileBytes(path, MakeUtf8Book(megabytes << 20));
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::vector<std::string> window = {self, "open-child", path};
  const std::vector<std::string> command = {cli, "harvest", "--dir", NUMORA_SAMPLE_DIR, path};
  // Once each before the turns: the file in the page cache for both.
  std::string said;
  if (TimeProcess(command) < 0 || TimeProcess(window, &said) < 0) {
    std::fprintf(stderr, "window_bench: %s or the window child failed\n", cli.c_str());
    return 2;
  }
  // The rows of the command line go to a file, as a person keeps them
  // (the window keeps its rows too); to /dev/null for comparison.
  const std::string rowsFile = ScratchFile("rows.txt");
  std::vector<double> windowTimes;
  std::vector<double> fileTimes;
  std::vector<double> nullTimes;
  int rows = 0;
  long peakKb = 0;
  for (int turn = 0; turn < 7; ++turn) {
    said.clear();
    if (TimeProcess(window, &said) < 0) return 2;
    double seconds = 0;
    if (std::sscanf(said.c_str(), "%lf %d %ld", &seconds, &rows, &peakKb) != 3) return 2;
    windowTimes.push_back(seconds);
    fileTimes.push_back(TimeProcess(command, nullptr, rowsFile));
    nullTimes.push_back(TimeProcess(command));
    if (fileTimes.back() < 0 || nullTimes.back() < 0) return 2;
  }
  std::string counted;
  TimeProcess({"/usr/bin/wc", "-l", rowsFile}, &counted);
  const long cliRows = std::strtol(counted.c_str(), nullptr, 10);
  const auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  const double ratio = Median(windowTimes) / Median(fileTimes);
  std::printf("window Open against numora-cli harvest: %zu MB of UTF-8, %d usable processors, 7 turns\n", megabytes,
              UsableCpuCount());
  std::printf("window Open (offscreen, to the last row painted): median %.3f s, best %.3f s; %d rows, peak %.0f MB\n",
              Median(windowTimes), best(windowTimes), rows, static_cast<double>(peakKb) / 1024.0);
  std::printf("numora-cli harvest > file (whole process):      median %.3f s, best %.3f s; %ld rows\n",
              Median(fileTimes), best(fileTimes), cliRows);
  std::printf("numora-cli harvest > /dev/null (whole process): median %.3f s, best %.3f s\n", Median(nullTimes),
              best(nullTimes));
  std::printf("window / numora-cli > file = %.2f (must be <= 1.3); against /dev/null %.2f\n", ratio,
              Median(windowTimes) / Median(nullTimes));
  return cliRows == rows && ratio <= 1.3 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "open") return RunOpenBench(argc, argv);
  if (argc > 2 && std::string_view(argv[1]) == "open-child") return RunOpenChild(argc, argv, argv[2]);
  return RunDropBench(argc, argv);
}
