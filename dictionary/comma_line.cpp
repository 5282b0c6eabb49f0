/*
 * Splits one line into fields lazily: setting or appending stores the text and a field count, and
 * the first field read finds the separators, which are kept until the line changes.
 */
#include "comma_line.h"

#include <algorithm>

namespace numora {

void CCommaLine::SetLine(std::string_view line) {
  m_strLine.assign(line);
  m_nFields = 1 + static_cast<int32_t>(std::count(m_strLine.begin(), m_strLine.end(), ','));
  m_separators.clear();
  m_separatorsKnown = false;
}

const std::vector<std::size_t>& CCommaLine::Separators() const {
  if (!m_separatorsKnown) {
    m_separators.clear();
    text_scan::ForEachSeparator(m_strLine, [this](std::size_t pos) { m_separators.push_back(pos); });
    m_separatorsKnown = true;
  }
  return m_separators;
}

// The view points into m_strLine, so the next SetLine or AppendField can leave it dangling.
std::string_view CCommaLine::GetRawField(int32_t n) const {
  if (n < 0 || n >= m_nFields) return {};
  return text_scan::RawField(m_strLine, Separators(), static_cast<std::size_t>(n));
}

std::string CCommaLine::GetField(int32_t n) const { return StripQuotes(GetRawField(n)); }

std::string CCommaLine::AppendField(std::string_view text) {
  // After SetLine("") the count is 1, so appending x gives ",x"; a fresh object counts 0 and gives
  // "x".
  if (m_nFields != 0) m_strLine.push_back(',');
  m_strLine.append(text);
  ++m_nFields;
  // The appended text may hold commas of its own; separators are found anew.
  m_separatorsKnown = false;
  return m_strLine;
}

}  // namespace numora
