// Building a dictionary from a text source, against reading the same file as
// lines: the build must stay a small constant factor of the read and linear
// in the number of pairs.
//
// Each figure is the best of several runs, the three kinds of run taking
// turns. "fresh" runs each measurement in a new process, as the build at
// start-up runs; "warm" repeats it inside one process, where the heap
// already holds the pages freed by the run before.
//
// Then keys written against the index hash (each ends in a word that once
// cancelled its multiplier, so that all of them shared one hash) against
// ordinary keys of the same length and count: the crafted build must cost at
// most twice the ordinary one.
//
//   build/bench/build_bench [max-pairs]   (0: the crafted keys alone)
//
// For timing whole processes from outside, and against another version of
// this program: `--source PATH PAIRS` writes the generated source of PAIRS
// pairs to PATH, and `--child forward PATH` (or reverse, read, or
// first-search) builds from it once and prints the seconds it took.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "tel_database.h"
#include "text_lines.h"

using namespace numora;
using namespace numora::bench;

namespace {

// "forward" builds as start-up does, asking for the prefix index at the
// end; "first-search" then looks one number up, which builds that index.
double Measure(const std::string& what, const std::string& path) {
  if (what == "read") return BestSeconds(1, [&] { CTextLines lines(path); });
  const bool reverse = what == "reverse";
  const bool search = what == "first-search";
  return BestSeconds(1, [&] {
    CTelDataBase db;
    db.ImportText(path, reverse);
    if (reverse) return;
    db.m_Map.BuildPrefixIndex();
    if (search) db.m_Map.LookupLongestPrefix("0312345678");
  });
}

struct Figures {
  double read, forward, reverse;
};

// The three measurements take turns, so that a stretch when the machine is
// busy with other work slows all of them alike instead of one.
Figures Run(const char* self, const std::string& path, int repeats, bool fresh) {
  auto once = [&](const char* what) {
    return fresh ? BestSecondsInChild(1, self, {"--child", what, path}) : Measure(what, path);
  };
  Figures best{1e300, 1e300, 1e300};
  for (int i = 0; i < repeats; ++i) {
    best.read = std::min(best.read, once("read"));
    best.forward = std::min(best.forward, once("forward"));
    best.reverse = std::min(best.reverse, once("reverse"));
  }
  return best;
}

// `pairs` lines "key,X" with 16-byte keys: eight digits, then either eight
// more digits or the eight bytes 2f 64 bd 78 64 1d 76 a0.
std::string MakeKeySource(std::size_t pairs, bool crafted) {
  static const char kCancelling[] = "\x2f\x64\xbd\x78\x64\x1d\x76\xa0";
  std::string out;
  char digits[32];
  for (std::size_t i = 0; i < pairs; ++i) {
    std::snprintf(digits, sizeof digits, "%08zu", i);
    out += digits;
    if (crafted) {
      out.append(kCancelling, 8);
    } else {
      std::snprintf(digits, sizeof digits, "%08zu", (i * 7919) % 100000000);
      out += digits;
    }
    out += ",X\n";
  }
  return out;
}

void CompareCraftedKeys(const char* self, std::size_t pairs) {
  const std::string ordinary = ScratchFile("ordinary-keys.txt");
  const std::string crafted = ScratchFile("crafted-keys.txt");
  WriteFileBytes(ordinary, MakeKeySource(pairs, false));
  WriteFileBytes(crafted, MakeKeySource(pairs, true));
  double bestOrdinary = 1e300, bestCrafted = 1e300;
  for (int i = 0; i < 7; ++i) {
    bestOrdinary = std::min(bestOrdinary, BestSecondsInChild(1, self, {"--child", "forward", ordinary}));
    bestCrafted = std::min(bestCrafted, BestSecondsInChild(1, self, {"--child", "forward", crafted}));
  }
  std::printf("\n%9s %13s %12s %15s\n", "keys", "ordinary ms", "crafted ms", "crafted/ordin.");
  std::printf("%9zu %13.2f %12.2f %15.2f (must be <= 2)\n", pairs, bestOrdinary * 1e3, bestCrafted * 1e3,
              bestCrafted / bestOrdinary);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return ReportFromChild(Measure(argv[2], argv[3]));
  if (argc == 4 && std::strcmp(argv[1], "--source") == 0) {
    WriteFileBytes(argv[2], MakeSyntheticSource(std::strtoul(argv[3], nullptr, 10)));
    return 0;
  }

  const std::size_t maxPairs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  std::printf("%-6s %9s %7s %9s %11s %11s %9s %9s %11s\n", "mode", "pairs", "MB", "read ms", "forward ms",
              "reverse ms", "fwd/read", "rev/read", "fwd ns/pair");
  for (const bool fresh : {true, false}) {
    for (std::size_t pairs = 10000; pairs <= maxPairs; pairs *= 10) {
      const std::string path = ScratchFile("source-" + std::to_string(pairs) + ".txt");
      const std::string source = MakeSyntheticSource(pairs);
      WriteFileBytes(path, source);
      const int repeats = 7;
      const Figures f = Run(argv[0], path, repeats, fresh);
      std::printf("%-6s %9zu %7.1f %9.2f %11.2f %11.2f %9.2f %9.2f %11.1f\n", fresh ? "fresh" : "warm", pairs,
                  static_cast<double>(source.size()) / 1e6, f.read * 1e3, f.forward * 1e3, f.reverse * 1e3,
                  f.forward / f.read, f.reverse / f.read, f.forward * 1e9 / static_cast<double>(pairs));
    }
  }
  CompareCraftedKeys(argv[0], 160000);
  return 0;
}
