#include "text_lines.h"

#include <algorithm>

#include "locked_file.h"

namespace numora {

namespace {

constexpr char kCtrlZ = 0x1A;

// The readable part of the file: everything before the first Ctrl-Z.
std::string_view ReadableText(std::string_view bytes) {
  return bytes.substr(0, std::min(bytes.find(kCtrlZ), bytes.size()));
}

}  // namespace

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
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t end = text.find('\n', start);
    std::size_t next;
    if (end == std::string_view::npos) {
      end = text.size();  // last line without a line end keeps every byte, a final CR too
      next = end;
    } else {
      next = end + 1;
      if (end > start && text[end - 1] == '\r') --end;  // CR LF reads as one LF
    }
    m_Lines[i].assign(text.data() + start, end - start);
    start = next;
  }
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
