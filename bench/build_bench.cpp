// Building a dictionary from a text source, against reading the same file as
// lines: the build must stay a small constant factor of the read and linear
// in the number of pairs.
//
//   build/bench/build_bench [max-pairs]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "tel_database.h"
#include "text_lines.h"

using namespace numora;
using namespace numora::bench;

int main(int argc, char** argv) {
  const std::size_t maxPairs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  std::printf("%10s %10s %12s %12s %12s %10s %10s %12s\n", "pairs", "MB", "read ms", "forward ms", "reverse ms",
              "fwd/read", "rev/read", "fwd ns/pair");
  double firstPerPair = 0;
  for (std::size_t pairs = 10000; pairs <= maxPairs; pairs *= 10) {
    const std::string path = ScratchFile("source-" + std::to_string(pairs) + ".txt");
    const std::string source = MakeSyntheticSource(pairs);
    WriteFileBytes(path, source);
    const int repeats = pairs >= 1000000 ? 3 : 7;

    std::size_t lines = 0;
    const double read = BestSeconds(repeats, [&] { lines = CTextLines(path).m_Lines.size(); });
    std::size_t keys = 0;
    const double forward = BestSeconds(repeats, [&] {
      CTelDataBase db;
      db.ImportText(path, false);
      keys = db.m_Map.GetCount();
    });
    const double reverse = BestSeconds(repeats, [&] {
      CTelDataBase db;
      db.ImportText(path, true);
    });
    const double perPair = forward * 1e9 / static_cast<double>(pairs);
    if (firstPerPair == 0) firstPerPair = perPair;
    std::printf("%10zu %10.1f %12.2f %12.2f %12.2f %10.2f %10.2f %12.1f  (%zu lines, %zu keys)\n", pairs,
                static_cast<double>(source.size()) / 1e6, read * 1e3, forward * 1e3, reverse * 1e3, forward / read,
                reverse / read, perPair, lines, keys);
  }
  return 0;
}
