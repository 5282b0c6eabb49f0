#include "comma_line.h"

#include <algorithm>

#include "cp932.h"

namespace numora {

std::string StripQuotes(std::string_view text) {
  std::string out(text);
  if (out.empty()) return out;
  if (out.front() == '"') {
    out.front() = ' ';
    out.erase(0, out.size() - cp932::TrimLeft(out).size());
  }
  if (!out.empty() && out.back() == '"') {
    out.back() = ' ';
    out.resize(cp932::TrimRight(out).size());
  }
  return out;
}

void CCommaLine::SetLine(std::string_view line) {
  m_strLine.assign(line);
  m_nFields = 1 + static_cast<int32_t>(std::count(m_strLine.begin(), m_strLine.end(), ','));
  m_separators.clear();
  m_separatorsKnown = false;
}

const std::vector<std::size_t>& CCommaLine::Separators() const {
  if (!m_separatorsKnown) {
    m_separators.clear();
    for (std::size_t pos = cp932::FindChar(m_strLine, ','); pos != std::string::npos;
         pos = cp932::FindChar(m_strLine, ',', pos + 1)) {
      m_separators.push_back(pos);
    }
    m_separatorsKnown = true;
  }
  return m_separators;
}

std::string_view CCommaLine::GetRawField(int32_t n) const {
  if (n < 0 || n >= m_nFields) return {};
  // Dropping up to the first comma n times stops early when no comma is left,
  // so an index past the last separator gives the text after it.
  const std::vector<std::size_t>& seps = Separators();
  const std::size_t dropped = std::min<std::size_t>(static_cast<std::size_t>(n), seps.size());
  const std::size_t start = dropped == 0 ? 0 : seps[dropped - 1] + 1;
  const std::size_t end = dropped < seps.size() ? seps[dropped] : m_strLine.size();
  return std::string_view(m_strLine).substr(start, end - start);
}

std::string CCommaLine::GetField(int32_t n) const { return StripQuotes(GetRawField(n)); }

std::string CCommaLine::AppendField(std::string_view text) {
  if (m_nFields != 0) m_strLine.push_back(',');
  m_strLine.append(text);
  ++m_nFields;
  // The appended text may hold commas of its own; separators are found anew.
  m_separatorsKnown = false;
  return m_strLine;
}

}  // namespace numora
