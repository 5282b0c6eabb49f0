// Carrier lookups of a harvest against a large carrier table.
//
// 20,000 fixed-line numbers (their values are region names, so every row's
// display name and mail domain lookup misses the whole table) are harvested
// through the streaming path of `numora-cli harvest` with the sample's
// carrier table and with one of 200,000 records. For comparison, a few of the
// numbers go through the same table answered by a plain scan (the table
// filled past its indexes).
//
//   build/bench/carrier_bench [records [numbers]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "export_lines.h"
#include "harvest.h"
#include "number_lookup.h"
#include "tel_database.h"

using namespace numora;
using namespace numora::bench;

namespace {

CCarrierItem Record(std::size_t i) {
  CCarrierItem item;
  item.m_strCode = std::to_string(i).insert(0, 1, 'X');
  item.m_strName = "Carrier " + std::to_string(i);
  item.m_strData = "data";
  item.m_strMailDomain = std::to_string(i).insert(0, 1, 'x').append(".example.jp");
  return item;
}

// The sample's carriers, then generated ones up to `records`; through Add,
// or pushed straight into the records so that only a scan answers.
void FillCarriers(CCarrier& table, std::size_t records, bool indexed) {
  table.LoadText(std::string(NUMORA_SAMPLE_DIR) + "/carrier.txt");
  for (std::size_t i = static_cast<std::size_t>(table.GetCount()); i < records; ++i) {
    if (indexed) {
      table.Add(Record(i));
    } else {
      table.m_Items.push_back(Record(i));
    }
  }
}

// Seconds for harvesting `numbers` lines of one fixed-line number each; the
// number of rows in `rows`.
double Harvest(const CTelDataBase& forward, std::size_t numbers, int64_t& rows) {
  const CTelDataBase reverse;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < numbers; ++i) lines.push_back("03" + std::to_string(10000000 + i));
  return BestSeconds(3, [&] {
    CExportStream stream(&forward.m_Carrier, [](const CEntryView&) {});
    CNumberLookup lookup(forward, reverse, &stream);
    CHarvester harvester(lookup);
    for (const std::string& line : lines) harvester.HarvestLine(line);
    rows = stream.GetRowCount();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  const std::size_t numbers = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20000;
  const std::string sample = NUMORA_SAMPLE_DIR;

  struct Case {
    const char* what;
    std::size_t records;
    bool indexed;
    std::size_t numbers;
  } cases[] = {
      {"sample table", 0, true, numbers},
      {"large table, indexed", records, true, numbers},
      {"large table, plain scan", records, false, numbers / 40 + 1},
  };
  for (const Case& c : cases) {
    CTelDataBase forward;
    FillCarriers(forward.m_Carrier, c.records, c.indexed);
    forward.ImportText(sample + "/ntt.txt", false);
    forward.ImportText(sample + "/mobile.txt", false);
    forward.m_Map.BuildPrefixIndex();  // as start-up does
    int64_t rows = 0;
    const double seconds = Harvest(forward, c.numbers, rows);
    std::printf("%-24s %7d carriers, %6zu numbers, %6lld rows: %.4f s, %.2f us per row\n", c.what,
                forward.m_Carrier.GetCount(), c.numbers, static_cast<long long>(rows), seconds,
                rows > 0 ? seconds * 1e6 / static_cast<double>(rows) : 0.0);
  }
  return 0;
}
