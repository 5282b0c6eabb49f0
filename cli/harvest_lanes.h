// numora-cli's lanes of the harvest engine: each harvesting thread's own
// lookup, export stream and row printer, its rows made in memory for the
// engine to write in input order. The dictionaries are only read (every
// index over them is built when they are opened).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cli_common.h"
#include "export_lines.h"
#include "harvest.h"
#include "harvest_engine.h"
#include "harvest_rows.h"
#include "number_lookup.h"
#include "row_format.h"
#include "tel_database.h"

namespace numora::cli {

// --threads N: the harvesting threads (0, the default: as many as the
// process may use).
int ThreadsFromArgs(const Args& args);

// One harvest's chain: lines looked up over the forward dictionary, their
// rows through an export stream to the row printer and `out`.
class CHarvestChain {
 public:
  CHarvestChain(Output& out, const RowLayout& layout, const CTelDataBase& forward, const CTelDataBase& reverse,
                const CHarvestOptions& options);
  CHarvestChain(const CHarvestChain&) = delete;  // its parts point at each other
  CHarvestChain& operator=(const CHarvestChain&) = delete;

  // A new file (its name as given; "-" for standard input).
  void BeginSource(const std::string& name) { m_printer.BeginSource(name); }
  // One line (CP932) and its number in its file.
  void Line(std::string_view line, int64_t lineNumber) {
    m_printer.BeginLine(lineNumber);
    m_harvester.HarvestLine(line);
  }

  int64_t GetLineCount() const { return m_harvester.GetLineCount(); }
  int64_t GetNumberCount() const { return m_harvester.GetNumberCount(); }
  int64_t GetRowCount() const { return m_rows.GetRowCount(); }

 private:
  CNumberLookup m_lookup;
  CHarvestRows m_printer;
  CExportStream m_rows;
  CHarvester m_harvester;
};

// The counts of every lane of a harvest, added as each batch ends.
struct HarvestTotals {
  std::atomic<int64_t> lines{0};
  std::atomic<int64_t> numbers{0};
  std::atomic<int64_t> rows{0};
};

struct HarvestSetup {
  bool rawCp932 = false;
  RowLayout layout;  // without its header, which is written once before
  const CTelDataBase* forward = nullptr;
  const CTelDataBase* reverse = nullptr;
  CHarvestOptions options;
  HarvestTotals* totals = nullptr;
};

// A lane of numora-cli harvest.
LaneFactory HarvestLanes(const HarvestSetup& setup);

}  // namespace numora::cli
