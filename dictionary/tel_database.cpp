#include "tel_database.h"

#include <memory>

#include "comma_line.h"
#include "locked_file.h"
#include "source_scan.h"
#include "text_lines.h"

namespace numora {

const CRuntimeClass CTelDataBase::classCTelDataBase{"CTelDataBase", kDataSchema, nullptr};

namespace {

// A field as GetField of CCommaLine gives it: the raw bytes, or, when a
// quote stands at either end, the bytes with their quotes stripped into
// `buffer`.
inline std::string_view FieldText(std::string_view raw, std::string& buffer) {
  if (raw.empty() || (raw.front() != '"' && raw.back() != '"')) return raw;
  buffer = StripQuotes(raw);
  return buffer;
}

// Field 0 and field 1 of a line, as GetField of CCommaLine gives them,
// without copying the line; false for a line without any comma byte (one
// field: no pair). The views point into the line, or into `buffers` when a
// field had quotes to strip.
inline bool FirstTwoFields(const SourceLine& line, std::string_view& first, std::string_view& second,
                           std::string (&buffers)[2]) {
  if (!line.anyCommaByte) return false;
  if (line.comma1 == std::string_view::npos) {
    // Every comma byte follows a lead byte: nothing separates, so both fields
    // are the whole line.
    first = FieldText(line.text, buffers[0]);
    second = FieldText(line.text, buffers[1]);
    return true;
  }
  const std::size_t end = line.comma2 == std::string_view::npos ? line.text.size() : line.comma2;
  first = FieldText(line.text.substr(0, line.comma1), buffers[0]);
  second = FieldText(line.text.substr(line.comma1 + 1, end - line.comma1 - 1), buffers[1]);
  return true;
}

}  // namespace

// Collects the pairs of the lines given one by one and hands them to the
// map in groups, which lets it fetch their probes together; the order of the
// pairs, and so of every value list, is kept. The lines must stay in place
// until Flush.
class CTelDataBase::CPairImporter {
 public:
  CPairImporter(CMapStringToOb& map, bool reverse) : m_map(map), m_reverse(reverse) {}
  void AddLine(const SourceLine& line) {
    std::string_view first, second;
    if (!FirstTwoFields(line, first, second, m_stripped[m_count])) return;
    m_pairs[m_count] = m_reverse ? CMapStringToOb::KeyValue{second, first} : CMapStringToOb::KeyValue{first, second};
    if (++m_count == kGroup) Flush();
  }
  void Flush() {
    m_map.AddValues(m_pairs, m_count);
    m_count = 0;
  }

 private:
  static constexpr std::size_t kGroup = 256;
  CMapStringToOb& m_map;
  const bool m_reverse;
  std::string m_stripped[kGroup][2];
  CMapStringToOb::KeyValue m_pairs[kGroup];
  std::size_t m_count = 0;
};

void CTelDataBase::ImportLines(const CTextLines& lines, bool reverse) {
  m_Map.Reserve(m_Map.GetCount() + lines.m_Lines.size());
  auto importer = std::make_unique<CPairImporter>(m_Map, reverse);
  auto add = [&importer](const SourceLine& line) { importer->AddLine(line); };
  for (const std::string& line : lines.m_Lines) source_scan::ForEachLine(line, add);
  importer->Flush();
}

int32_t CTelDataBase::ImportText(const std::string& fileName, bool reverse) {
  // The same lines as CTextLines reads, taken as views into the file's bytes
  // instead of being copied into a list first.
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) return 0;
  m_Map.Reserve(m_Map.GetCount() + CTextLines::CountLines(bytes));
  auto importer = std::make_unique<CPairImporter>(m_Map, reverse);
  const int32_t count = source_scan::ForEachLine(CTextLines::ReadableText(bytes),
                                                 [&importer](const SourceLine& line) { importer->AddLine(line); });
  importer->Flush();
  return count;
}

}  // namespace numora
