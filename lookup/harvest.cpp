#include "harvest.h"

#include "cp932.h"

namespace numora {

void CHarvester::HarvestLine(std::string_view line) {
  ++m_nLines;
  m_comma.SetLine(line);
  const int32_t count = m_comma.GetFieldCount();
  std::string_view previous;
  for (int32_t k = 0; k < count; ++k) {
    const std::string_view raw = m_comma.GetRawField(k);
    // A comma byte swallowed by a lead byte (invalid text) counts as a field
    // but separates nothing, so the indices past the last real separator all
    // give the same last field again. Looking it up once per stray byte would
    // only repeat its rows, and on a long line of such bytes the copies of
    // the line would exhaust memory.
    if (k > 0 && raw.data() == previous.data()) break;
    previous = raw;
    if (raw.empty()) continue;  // an empty field finds nothing

    // Only a quote at either end changes a field; the common case needs no copy.
    if (raw.front() != '"' && raw.back() != '"') {
      if (!cp932::IsDigitByte(static_cast<unsigned char>(raw.front()))) continue;
      ++m_nNumbers;
      m_lookup.PrefixLookup(raw, line);
      continue;
    }
    const std::string field = StripQuotes(raw);
    if (field.empty() || !cp932::IsDigitByte(static_cast<unsigned char>(field.front()))) continue;
    ++m_nNumbers;
    m_lookup.PrefixLookup(field, line);
  }
}

int32_t HarvestLines(const CTextLines& lines, CNumberLookup& lookup) {
  CHarvester harvester(lookup);
  for (const std::string& line : lines.m_Lines) harvester.HarvestLine(line);
  return lines.GetCount();
}

void OpenTextFile(const std::string& fileName, const CNumoraDoc& doc, CNumberLookup& lookup) {
  CTextLines lines(fileName);
  doc.ExportLines(lines);
  HarvestLines(lines, lookup);
}

void HarvestFiles(const std::vector<std::string>& fileNames, CNumberLookup& lookup) {
  for (const std::string& name : fileNames) HarvestLines(CTextLines(name), lookup);
}

void PasteText(std::string_view text, CNumberLookup& lookup) {
  lookup.PrefixLookup(text.substr(0, cp932::LeadingDigitCount(text)));
}

}  // namespace numora
