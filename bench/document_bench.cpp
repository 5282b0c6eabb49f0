// The result list's time and memory for a harvest into it, as the window
// harvests an opened file.
//
// 1. 300,000 lines of one number and two other fields each, harvested into
//    the document: seconds (best of 5) and the heap it holds afterwards.
// 2. One line of 10,000 "03," fields: 10,000 rows whose data is the whole
//    line; the heap the document holds, against the line's length.
//
//   build/bench/document_bench
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "harvest.h"
#include "numora_doc.h"
#include "tel_database.h"
#include "text_lines.h"

using namespace numora;
using namespace numora::bench;

namespace {

std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Harvests `lines` into a fresh document; the document's heap in `held`.
double HarvestIntoDocument(const CTelDataBase& forward, const CTextLines& lines, std::size_t& held, int32_t& rows) {
  const CTelDataBase reverse;
  return BestSeconds(5, [&] {
    const std::size_t before = HeapInUse();
    CNumoraDoc doc(&forward.m_Carrier);
    CNumberLookup lookup(forward, reverse, &doc);
    HarvestLines(lines, lookup);
    held = HeapInUse() - before;
    rows = doc.GetEntryCount();
  });
}

}  // namespace

int main() {
  CTelDataBase forward;
  LoadSampleForward(forward);

  CTextLines lines;
  Random rng(300000);
  static const char* const prefixes[] = {"090", "03", "045"};
  for (int i = 0; i < 300000; ++i) {
    std::string line = prefixes[i % 3];
    while (line.size() < (i % 3 == 0 ? 11u : 10u)) line.push_back(static_cast<char>('0' + rng.Below(10)));
    lines.AddLine(line + ",Yamada Taro,Tokyo");
  }
  std::size_t held = 0;
  int32_t rows = 0;
  double seconds = HarvestIntoDocument(forward, lines, held, rows);
  std::printf("300,000 lines: %d rows, %.3f s, %.1f MB held (%.0f bytes per row)\n", rows, seconds, held / 1e6,
              static_cast<double>(held) / rows);

  CTextLines oneLine;
  std::string line;
  for (int i = 0; i < 10000; ++i) line += "03,";
  oneLine.AddLine(line);
  seconds = HarvestIntoDocument(forward, oneLine, held, rows);
  std::printf("one line of 10,000 fields (%zu bytes): %d rows, %.4f s, %.2f MB held (%.1f times the line)\n",
              line.size(), rows, seconds, held / 1e6, static_cast<double>(held) / static_cast<double>(line.size()));
  return 0;
}
