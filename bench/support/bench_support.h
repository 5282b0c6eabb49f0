// Shared pieces of the benchmark drivers: deterministic synthetic sources,
// a stopwatch, scratch files and the processors a run may use.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace numora {
class CTelDataBase;
}

namespace numora::bench {

// The forward dictionary of the bundled sample (carriers, ntt.txt and
// mobile.txt) with its prefix index, as start-up makes it.
void LoadSampleForward(CTelDataBase& forward);

// Region names (CP932) from the bundled sample's ntt.txt, or a small built-in
// list when the sample cannot be read.
const std::vector<std::string>& RegionNames();

// A source text of `pairs` lines "prefix,region" with CR LF line ends, as
// ntt.txt is written: prefixes of 2 to 10 digits starting with 0, region names
// from the sample. The same seed gives the same bytes.
std::string MakeSyntheticSource(std::size_t pairs, uint64_t seed = 20261215);

// The middle of `values` (the mean of the two middle ones for an even
// count); 0 for none. One slow or one lucky run does not move it.
double MedianOf(std::vector<double> values);

// Seconds taken by the fastest of `repeats` runs of `fn`.
double BestSeconds(int repeats, const std::function<void()>& fn);
// The same in processor time of the calling thread: on a machine shared with
// other work this leaves out the time the thread waited for a processor.
double BestCpuSeconds(int repeats, const std::function<void()>& fn);

// Seconds taken by the fastest of `repeats` runs of this program as a new
// process (`self` with `args`), each of which measures one thing and reports
// it with ReportFromChild. This is how a figure for a fresh start is taken.
double BestSecondsInChild(int repeats, const char* self, const std::vector<std::string>& args);
// Sends a child's measurement to its parent; returns the child's exit status.
int ReportFromChild(double seconds);

// Keeps this process, and every process it starts from now on, to the
// processors in `list` ("0,1", "0-3,8"), as taskset -c does; false when the
// list cannot be read or the system refuses it.
bool PinToProcessors(const std::string& list);

// Lowers this process's recorded peak memory to what it holds now, after
// giving freed memory back, and returns that (kB; 0 when unknown). A child
// started by posix_spawn runs in this process's memory until it executes
// its program, and the kernel counts this process's peak as the child's
// (wait4's ru_maxrss): after this call a child's peak is its own whenever
// it is above the figure returned.
long ResetPeakMemory();

// A scratch directory for one benchmark run, removed at exit.
std::string ScratchFile(const std::string& name);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Small deterministic generator (splitmix64).
class Random {
 public:
  explicit Random(uint64_t seed) : m_state(seed) {}
  uint64_t Next() {
    uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  uint64_t Below(uint64_t n) { return Next() % n; }

 private:
  uint64_t m_state;
};

}  // namespace numora::bench
