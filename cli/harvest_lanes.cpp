/*
 * Builds the lanes on which harvesting threads work. A line given to a lane passes through its
 * chain, from harvester and lookup to the export stream and the row printer, and the text gathers
 * in the lane's Output until EndBatch hands it over. Lanes share the dictionaries and the atomic
 * totals through pointers in the setup, so these must outlive every lane.
 */
#include "harvest_lanes.h"

#include <cstdlib>

namespace numora::cli {

int ThreadsFromArgs(const Args& args) {
  const std::string text = args.Value("--threads", "0");
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // An empty text would otherwise pass as 0, because strtol then stops at the terminator. A text
  // such as 8x leaves end at the x, and a number too large for long comes back as the largest
  // long, which the range refuses.
  if (text.empty() || *end != '\0' || value < 0 || value > 4096) {
    throw UsageError("--threads takes a number from 0 (as many as may be used) to 4096");
  }
  return static_cast<int>(value);
}

CHarvestChain::CHarvestChain(Output& out, const RowLayout& layout, const CTelDataBase& forward,
                             const CTelDataBase& reverse, const CHarvestOptions& options)
    : m_lookup(forward, reverse),
      m_printer(out, layout, m_lookup),
      // Without kinds to show, rows are not classified: the carrier's mail
      // domain would be looked up for every row, for nothing.
      m_rows(layout.ShowsKinds() ? &forward.m_Carrier : nullptr, [this](const CEntryView& row) { m_printer.Take(row); }),
      m_harvester(m_lookup, options) {
  m_lookup.SetResultList(&m_rows);
  if (!layout.IsStoredForm()) {
    m_harvester.SetFieldObserver([this](int32_t index, std::string_view field, std::string_view looked) {
      m_printer.OnField(index, field, looked);
    });
  }
}

namespace {

// Rows a lane gathers before it hands them to the engine.
constexpr std::size_t kLaneBuffer = 64 * 1024;

class CHarvestLaneOfRows : public CHarvestLane {
 public:
  CHarvestLaneOfRows(const HarvestSetup& setup, const LaneSpill& spill)
      : m_totals(*setup.totals),
        m_out(setup.rawCp932, spill, kLaneBuffer),
        m_chain(m_out, setup.layout, *setup.forward, *setup.reverse, setup.options) {}

  void BeginSource(const std::string& name) override { m_chain.BeginSource(name); }
  void Line(std::string_view cp932, int64_t lineNumber) override { m_chain.Line(cp932, lineNumber); }
  void EndBatch(std::string& rows) override {
    m_out.Take(rows);
    const int64_t lines = m_chain.GetLineCount();
    const int64_t numbers = m_chain.GetNumberCount();
    const int64_t found = m_chain.GetRowCount();
    // The chain's counts run on over all batches, so only the growth is added: 250 lines now after
    // 100 at the last batch adds 150.
    m_totals.lines.fetch_add(lines - m_nLines, std::memory_order_relaxed);
    m_totals.numbers.fetch_add(numbers - m_nNumbers, std::memory_order_relaxed);
    m_totals.rows.fetch_add(found - m_nRows, std::memory_order_relaxed);
    m_nLines = lines;
    m_nNumbers = numbers;
    m_nRows = found;
  }

 private:
  HarvestTotals& m_totals;
  Output m_out;
  CHarvestChain m_chain;
  int64_t m_nLines = 0;
  int64_t m_nNumbers = 0;
  int64_t m_nRows = 0;
};

}  // namespace

LaneFactory HarvestLanes(const HarvestSetup& setup) {
  // The setup is captured by value, so the factory may be used after the caller's own copy is
  // gone.
  return [setup](const LaneSpill& spill) -> std::unique_ptr<CHarvestLane> {
    return std::make_unique<CHarvestLaneOfRows>(setup, spill);
  };
}

}  // namespace numora::cli
