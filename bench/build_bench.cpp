// Building a dictionary from a text source, against reading the same file as
// lines: the build must stay a small constant factor of the read and linear
// in the number of pairs.
//
// Each figure is the best of several runs, the three kinds of run taking
// turns. "fresh" runs each measurement in a new process, as the build at
// start-up runs; "warm" repeats it inside one process, where the heap
// already holds the pages freed by the run before.
//
//   build/bench/build_bench [max-pairs]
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

double Measure(const std::string& what, const std::string& path) {
  if (what == "read") return BestSeconds(1, [&] { CTextLines lines(path); });
  const bool reverse = what == "reverse";
  return BestSeconds(1, [&] {
    CTelDataBase db;
    db.ImportText(path, reverse);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return ReportFromChild(Measure(argv[2], argv[3]));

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
  return 0;
}
