#include "harvest.h"

#include "cp932.h"
#include "number_forms.h"
#include "text_scan.h"

namespace numora {

void CHarvester::HarvestLine(std::string_view line) {
  ++m_nLines;
  // Each number's first row carries the whole line: the rows of one line keep
  // one copy of it, or a line of N numbers would be stored N times.
  const CSharedDataScope sharedLine(m_lookup.GetResultList(), line);
  // The fields are the text between the separating commas, in order, as
  // CCommaLine::GetField gives them. A comma byte swallowed by a lead byte
  // (invalid text) counts as a field there but separates nothing, so the
  // indices past the last real separator only give the last field again;
  // each field is looked up once. Looking it up once per stray byte would
  // only repeat its rows, and a long line of such bytes would exhaust memory
  // with copies of the line.
  std::size_t start = 0;
  int32_t index = 0;
  for (;; ++index) {
    const std::size_t comma = text_scan::NextSeparator(line, start);
    const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    HarvestField(line.substr(start, end - start), line, index);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

void CHarvester::HarvestField(std::string_view raw, std::string_view line, int32_t index) {
  const std::string_view field = text_scan::FieldText(raw, m_stripped);
  if (field.empty()) return;  // an empty field finds nothing
  LookUp(field, line, index);
}

void CHarvester::LookUp(std::string_view field, std::string_view line, int32_t index) {
  std::string_view looked = field;
  if (!m_options.normalize) {
    // A field that does not begin with a digit is skipped.
    if (!cp932::IsDigitByte(static_cast<unsigned char>(field.front()))) return;
  } else {
    if (!MayBeWrittenNumber(field) || !NormalizeNumber(field, m_digits)) return;
    looked = m_digits;
  }
  ++m_nNumbers;
  if (m_onField) m_onField(index, field, looked);
  m_lookup.PrefixLookup(looked, line);
}

int32_t HarvestLines(const CTextLines& lines, CNumberLookup& lookup, const CHarvestOptions& options) {
  CHarvester harvester(lookup, options);
  for (const std::string& line : lines.m_Lines) harvester.HarvestLine(line);
  return lines.GetCount();
}

void OpenTextFile(const std::string& fileName, const CNumoraDoc& doc, CNumberLookup& lookup,
                  const CHarvestOptions& options) {
  CTextLines lines(fileName);
  doc.ExportLines(lines);
  HarvestLines(lines, lookup, options);
}

void HarvestFiles(const std::vector<std::string>& fileNames, CNumberLookup& lookup, const CHarvestOptions& options) {
  for (const std::string& name : fileNames) HarvestLines(CTextLines(name), lookup, options);
}

void PasteText(std::string_view text, CNumberLookup& lookup) {
  lookup.PrefixLookup(text.substr(0, cp932::LeadingDigitCount(text)));
}

}  // namespace numora
