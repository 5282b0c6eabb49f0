#include "text_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

namespace {

// Number of LF bytes in `text`, eight bytes a step: a source of millions of
// lines is counted before it is split, so that its list is sized once.
std::size_t CountLineFeeds(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t count = 0;
  while (end - p >= 8) {
    // Up to 255 words per round, their hits summed per byte lane.
    uint64_t lanes = 0;
    for (int round = 0; round < 255 && end - p >= 8; ++round, p += 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t x = word ^ (kOnes * '\n');  // a zero byte where the LF was
      // The top bit of each byte of ~(...) is set exactly for the zero bytes.
      lanes += (~(((x & kLow7) + kLow7) | x) >> 7) & kOnes;
    }
    // Byte lanes into 16-bit lanes (each at most 510), then their sum.
    const uint64_t pairs = (lanes & 0x00FF00FF00FF00FFull) + ((lanes >> 8) & 0x00FF00FF00FF00FFull);
    count += static_cast<std::size_t>((pairs * 0x0001000100010001ull) >> 48);
  }
  for (; p < end; ++p) count += *p == '\n';
  return count;
}

}  // namespace

std::size_t CTextLines::CountLines(std::string_view bytes) { return CountLineFeeds(bytes) + 1; }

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
  std::size_t count = CountLineFeeds(text);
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
