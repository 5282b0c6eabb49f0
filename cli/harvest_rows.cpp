#include "harvest_rows.h"

#include "cli_rows.h"
#include "encoding.h"

namespace numora::cli {

CHarvestRows::CHarvestRows(Output& out, const RowLayout& layout, const CNumberLookup& lookup)
    : m_out(out),
      m_printer(out, layout),
      m_lookup(lookup),
      m_fast(layout.Info().shape == RowShape::kExportLine && !layout.normalized) {
  m_printer.SetNumbersHeld();
  m_printer.Header();
}

void CHarvestRows::BeginSource(const std::string& name) {
  // Rows carry CP932 text; a name that has no CP932 form keeps its bytes.
  if (!Utf8ToCp932(name, m_file)) m_file = name;
}

void CHarvestRows::OnField(int32_t index, std::string_view field, std::string_view looked) {
  m_nField = index;
  m_written = field;
  m_looked = looked;
}

void CHarvestRows::Take(const CEntryView& entry) {
  if (!entry.m_strNumber.empty()) m_numberAbove = entry.m_strNumber;
  if (m_fast) {
    if (m_printer.Layout().kinds) m_out.Plain(std::to_string(entry.m_nKind) + "\t");
    m_printer.ExportLine(m_numberAbove, entry.m_strName, entry.m_strData);
    return;
  }
  RowText row = RowOfEntry(entry);
  row.above = m_numberAbove;
  // All rows of one field come from the key its lookup found.
  row.key = m_looked.substr(0, m_lookup.GetPrefixKeyLength());
  row.written = m_written;
  row.file = m_file;
  row.line = m_nLine;
  row.field = m_nField;
  m_printer.Row(row);
}

}  // namespace numora::cli
