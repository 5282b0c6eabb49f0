/*
 * Gives benchmark drivers repeatable input, timings of callbacks or child processes, control over
 * processors and peak memory, and scratch files. Region names are read from the sample once per
 * process and feed the synthetic source, so that text depends on the sample as well as on the
 * seed. Child timing works as a pair: the child prints one number through ReportFromChild and the
 * parent parses it from the pipe. A child that fails aborts the run instead of yielding a figure.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sched.h>
#include <set>
#include <time.h>
#include <unistd.h>

#include "comma_line.h"
#include "tel_database.h"
#include "text_lines.h"

#ifndef NUMORA_SAMPLE_DIR
#define NUMORA_SAMPLE_DIR "data/sample"
#endif

namespace numora::bench {

void LoadSampleForward(CTelDataBase& forward) {
  const std::string sample = NUMORA_SAMPLE_DIR;
  forward.m_Carrier.LoadText(sample + "/carrier.txt");
  forward.ImportText(sample + "/ntt.txt", false);
  forward.ImportText(sample + "/mobile.txt", false);
  forward.m_Map.BuildPrefixIndex();
}

const std::vector<std::string>& RegionNames() {
  static const std::vector<std::string> names = [] {
    // The set drops repeated names and fixes their order by bytes, so a given random index picks
    // the same name wherever its lines stand in the file.
    std::set<std::string> distinct;
    const CTextLines lines(std::string(NUMORA_SAMPLE_DIR) + "/ntt.txt");
    CCommaLine comma;
    for (const std::string& line : lines.m_Lines) {
      comma.SetLine(line);
      if (comma.GetFieldCount() > 1) distinct.insert(comma.GetField(1));
    }
    std::vector<std::string> out(distinct.begin(), distinct.end());
    // The list must not be empty: MakeSyntheticSource takes a remainder by its size.
    if (out.empty()) {
      // 東京, 大阪, 札幌, 名古屋, 福岡
      out = {"\x93\x8C\x8B\x9E", "\x91\xE5\x8D\xE3", "\x8E\x44\x96\x79", "\x96\xBC\x8C\xC3\x89\xAE",
             "\x95\x9F\x89\xAA"};
    }
    return out;
  }();
  return names;
}

std::string MakeSyntheticSource(std::size_t pairs, uint64_t seed) {
  const std::vector<std::string>& names = RegionNames();
  Random rng(seed);
  std::string out;
  out.reserve(pairs * 20);
  for (std::size_t i = 0; i < pairs; ++i) {
    // Below(9) gives 0 to 8, hence 2 to 10 digits; the leading 0 counts as one, so the inner loop
    // starts at 1.
    const std::size_t digits = 2 + rng.Below(9);
    out.push_back('0');
    for (std::size_t d = 1; d < digits; ++d) out.push_back(static_cast<char>('0' + rng.Below(10)));
    out.push_back(',');
    out += names[rng.Below(names.size())];
    out += "\r\n";
  }
  return out;
}

double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For 1, 2, 3, 4 middle is 2, and the result is (2 + 3) / 2 = 2.5.
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double BestSeconds(int repeats, const std::function<void()>& fn) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

double BestCpuSeconds(int repeats, const std::function<void()>& fn) {
  // This clock counts the calling thread alone, so work fn hands to other threads is not in the
  // figure.
  auto now = [] {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  };
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const double start = now();
    fn();
    best = std::min(best, now() - start);
  }
  return best;
}

double BestSecondsInChild(int repeats, const char* self, const std::vector<std::string>& args) {
  // The quotes keep spaces in a path from splitting it in the shell; no argument may itself
  // contain a single quote.
  std::string command = std::string("'") + self + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    std::FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) std::abort();
    double seconds = 0;
    const bool ok = std::fscanf(child, "%lf", &seconds) == 1;
    if (::pclose(child) != 0 || !ok) std::abort();
    best = std::min(best, seconds);
  }
  return best;
}

int ReportFromChild(double seconds) {
  // The parent reads the first thing on standard output, so the child must print nothing before
  // this.
  std::printf("%.9f\n", seconds);
  return 0;
}

bool PinToProcessors(const std::string& list) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::size_t at = 0;
  // "0-3,8" first sets 0 to 3, steps over the comma, then sets 8. An empty list sets nothing and
  // fails at the final count.
  while (at < list.size()) {
    char* end = nullptr;
    const unsigned long first = std::strtoul(list.c_str() + at, &end, 10);
    unsigned long last = first;
    if (end == list.c_str() + at) return false;
    if (*end == '-') {
      const char* from = end + 1;
      last = std::strtoul(from, &end, 10);
      if (end == from || last < first) return false;
    }
    // Checked before the loop, so CPU_SET stays inside the set; an overflowing number, which
    // strtoul returns as its maximum, also stops here.
    if (last >= CPU_SETSIZE) return false;
    for (unsigned long cpu = first; cpu <= last; ++cpu) CPU_SET(cpu, &set);
    at = static_cast<std::size_t>(end - list.c_str());
    if (at < list.size() && list[at++] != ',') return false;
  }
  return CPU_COUNT(&set) > 0 && ::sched_setaffinity(0, sizeof set, &set) == 0;
}

long ResetPeakMemory() {
  ::malloc_trim(0);
  // The temporary stream closes at the end of this statement, so the reset reaches the kernel
  // before status is read.
  std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

namespace {

struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "numora-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern, which is why path is taken from it
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

std::string ScratchFile(const std::string& name) {
  // Created on the first call and shared by later ones; another process gets its own directory, so
  // children need full paths.
  static ScratchDir dir;
  return (dir.path / name).string();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace numora::bench
