#include "text_lines.h"

#include <algorithm>

#include "locked_file.h"

namespace numora {

std::string_view CTextLines::ReadableText(std::string_view bytes) {
  constexpr char kCtrlZ = 0x1A;
  return bytes.substr(0, std::min(bytes.find(kCtrlZ), bytes.size()));
}

std::string_view CTextLines::NextLine(std::string_view text, std::size_t& start) {
  const std::size_t from = start;
  std::size_t end = text.find('\n', from);
  if (end == std::string_view::npos) {
    end = text.size();  // last line without a line end keeps every byte, a final CR too
    start = end;
  } else {
    start = end + 1;
    if (end > from && text[end - 1] == '\r') --end;  // CR LF reads as one LF
  }
  return text.substr(from, end - from);
}

std::size_t CTextLines::CountLines(std::string_view bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
}

void CTextLines::Load(const std::string& fileName) {
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) {
    m_Lines.clear();
    return;
  }
  LoadBytes(bytes);
}

void CTextLines::LoadBytes(std::string_view bytes) {
  const std::string_view text = ReadableText(bytes);

  // First pass counts, so the list is sized once and filled in place.
  std::size_t count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (!text.empty() && text.back() != '\n') ++count;

  m_Lines.clear();
  m_Lines.resize(count);

  std::size_t start = 0;
  for (std::size_t i = 0; i < count; ++i) m_Lines[i].assign(NextLine(text, start));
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
