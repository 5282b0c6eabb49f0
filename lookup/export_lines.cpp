/*
 * Makes export lines from rows, joins lines into the stored and clipboard forms, and passes
 * streamed rows to a sink without keeping them. ClipboardForm hands its held lines to
 * BuildClipboardFormOf, which walks its source twice, first to measure and then to copy.
 */
#include "export_lines.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sstream>

namespace numora {

void CExportLineBuilder::Line(std::string_view number, std::string_view name, std::string_view data,
                              std::string& line) {
  // Rows must come in order: after "090" with name A, an empty number with name B gives "090,B".
  if (!number.empty()) m_strLastNumber = number;
  line.clear();
  line.reserve(m_strLastNumber.size() + name.size() + data.size() + 2);
  ForEachPart(m_strLastNumber, name, data, [&line](std::string_view part) { line += part; });
}

std::string StoredForm(const CTextLines& lines) {
  std::ostringstream out;
  lines.WriteLines(out);
  return std::move(out).str();
}

std::string ClipboardForm(const CTextLines& lines) {
  std::string block;
  const auto eachLine = [&](const std::function<bool(std::string_view)>& take) {
    for (const std::string& line : lines.m_Lines) take(line);
  };
  if (!BuildClipboardFormOf(eachLine, SIZE_MAX, block)) throw std::bad_alloc();
  return block;
}

bool BuildClipboardFormOf(const ExportLineSource& eachLine, std::size_t limit, std::string& block) {
  block.clear();
  // Each line and its LF CR, then the zero byte.
  std::size_t size = 1;
  bool tooLong = size > limit;
  eachLine([&](std::string_view line) {
    // Subtracting from the limit avoids overflow in the sum. With limit 10 and size 1, a 7-byte
    // line needs 9 and fits; an 8-byte line does not.
    tooLong = tooLong || line.size() + 2 > limit - size;
    if (!tooLong) size += line.size() + 2;
    return !tooLong;
  });
  if (tooLong) return false;
  try {
    // The zero fill already supplies the final byte, which the second pass leaves alone.
    block.assign(size, '\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::size_t at = 0;
  eachLine([&](std::string_view line) {
    if (line.size() + 2 > size - 1 - at) return false;  // the lines must not grow between the passes
    std::copy(line.begin(), line.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
    at += line.size();
    block[at++] = '\n';
    block[at++] = '\r';
    return true;
  });
  return true;
}

int32_t CExportStream::AddEntry(std::string_view number, std::string_view name, std::string_view data) {
  const CEntryClass cls = m_pCarrier != nullptr ? ClassifyEntryTexts(number, name, kindNone, m_pCarrier) : CEntryClass{};
  ++m_nRows;
  if (m_sink) m_sink(CEntryView{number, name, data, cls.m_strMailDomain, cls.m_nKind});
  // The returned count stops at INT32_MAX while m_nRows goes on in 64 bits.
  return static_cast<int32_t>(std::min<int64_t>(m_nRows, INT32_MAX));
}

}  // namespace numora
