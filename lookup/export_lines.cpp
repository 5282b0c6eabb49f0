#include "export_lines.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace numora {

void CExportLineBuilder::Line(const CResultEntry& entry, std::string& line) {
  if (!entry.m_strNumber.empty()) m_strLastNumber = entry.m_strNumber;
  // The fields are appended as they stand: a comma inside a name or data text
  // is written unquoted, exactly as CCommaLine::AppendField would.
  line.clear();
  line.reserve(m_strLastNumber.size() + entry.m_strName.size() + entry.m_strData.size() + 2);
  line += m_strLastNumber;
  line += ',';
  line += entry.m_strName;
  if (!entry.m_strData.empty()) {
    line += ',';
    line += entry.m_strData;
  }
}

std::string StoredForm(const CTextLines& lines) {
  std::ostringstream out;
  lines.WriteLines(out);
  return std::move(out).str();
}

std::string ClipboardForm(const CTextLines& lines) {
  std::size_t size = 1;
  for (const std::string& line : lines.m_Lines) size += line.size() + 2;
  std::string block(size, '\0');
  std::size_t at = 0;
  for (const std::string& line : lines.m_Lines) {
    std::copy(line.begin(), line.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
    at += line.size();
    block[at++] = '\n';
    block[at++] = '\r';
  }
  return block;
}

int32_t CExportStream::AddEntry(std::string_view number, std::string_view name, std::string_view data) {
  m_entry.m_strNumber.assign(number);
  m_entry.m_strName.assign(name);
  m_entry.m_strData.assign(data);
  m_entry.m_nKind = kindNone;
  ClassifyResultEntry(m_entry, m_pCarrier);
  m_builder.Line(m_entry, m_line);
  ++m_nRows;
  if (m_sink) m_sink(m_entry, m_line);
  return static_cast<int32_t>(std::min<int64_t>(m_nRows, INT32_MAX));
}

}  // namespace numora
