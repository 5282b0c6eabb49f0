/*
 * Turns text into a list of lines, with file and memory input sharing one splitting path, and
 * writes the list back out.
 */
#include "text_lines.h"

#include "text_scan.h"

namespace numora {

void CTextLines::Load(const std::string& fileName, FileFault* fault) {
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes, fault)) {
    m_Lines.clear();
    return;
  }
  LoadBytes(bytes);
}

void CTextLines::LoadBytes(std::string_view bytes) {
  const std::string_view text = text_scan::ReadableText(bytes);
  // First pass counts, so the list is sized once and filled in place.
  m_Lines.clear();
  m_Lines.resize(text_scan::CountLines(text));
  std::size_t i = 0;
  // The index is unchecked: it stays in range because CountLines and ForEachLine split alike, so
  // "a\nb" gives two lines in both.
  text_scan::ForEachLine(text, [&](std::string_view line) { m_Lines[i++].assign(line); });
}

int32_t CTextLines::AddLine(std::string_view line) {
  m_Lines.emplace_back(line);
  return GetCount();
}

int32_t CTextLines::WriteLines(std::ostream& out) const {
  for (const std::string& line : m_Lines) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.put('\n');
  }
  return GetCount();
}

}  // namespace numora
