#include "tel_database.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cp932.h"
#include "locked_file.h"
#include "text_lines.h"
#include "text_scan.h"

namespace numora {

const CRuntimeClass CTelDataBase::classCTelDataBase{"CTelDataBase", kDataSchema, nullptr};

// Collects the pairs of the lines given one by one and hands them to the
// map in groups, which lets it fetch their probes together; the order of the
// pairs, and so of every value list, is kept. The lines must stay in place
// until Flush.
class CTelDataBase::CPairImporter {
 public:
  // Whether the importer looks for a value that its dictionary file would
  // give back changed, and whether the values may hold a zero byte.
  enum class ValueCheck { kNone, kMayHoldZero, kWithoutZero };

  // `pairsBound`: at least the number of pairs to come, which sizes the
  // group, so that a small source costs no room for a full one.
  CPairImporter(CMapStringToOb& map, bool reverse, std::size_t pairsBound, ValueCheck check = ValueCheck::kNone)
      : m_map(map), m_reverse(reverse), m_check(check), m_pairs(std::clamp<std::size_t>(pairsBound, 1, kGroup)) {}
  void AddLine(const text_scan::SourceLine& line) {
    std::string_view first, second;
    if (!text_scan::PairFields(line, first, second, m_buffers)) return;
    first = Hold(first, m_buffers[0]);
    second = Hold(second, m_buffers[1]);
    const std::string_view value = m_reverse ? first : second;
    m_pairs[m_count] = m_reverse ? CMapStringToOb::KeyValue{second, first} : CMapStringToOb::KeyValue{first, second};
    // Looked at while its bytes are at hand; once one is found, no more.
    if (m_check != ValueCheck::kNone && !m_bChangedValue) {
      m_bChangedValue = m_check == ValueCheck::kWithoutZero ? !cp932::ReverseCharsRoundTripsWithoutZero(value)
                                                             : !cp932::ReverseCharsRoundTrips(value);
    }
    if (++m_count == m_pairs.size()) Flush();
  }
  void Flush() {
    m_map.AddValues(m_pairs.data(), m_count);
    m_count = 0;
    m_held.clear();
  }
  bool ChangedValue() const { return m_bChangedValue; }

 private:
  static constexpr std::size_t kGroup = 256;

  // A field that lost its quotes lives in `buffer`, which the next line
  // reuses: it is kept until the group is handed over. Room for every field
  // of a group is made at the first one, so a held field never moves.
  // Quoted fields are rare, and a source without one costs no block.
  std::string_view Hold(std::string_view field, std::string& buffer) {
    if (field.data() != buffer.data()) return field;  // a view into the line
    if (m_held.capacity() == 0) m_held.reserve(2 * kGroup);
    m_held.push_back(std::move(buffer));
    return m_held.back();
  }

  CMapStringToOb& m_map;
  const bool m_reverse;
  const ValueCheck m_check;
  bool m_bChangedValue = false;
  std::string m_buffers[2];
  std::vector<std::string> m_held;
  std::vector<CMapStringToOb::KeyValue> m_pairs;
  std::size_t m_count = 0;
};

void CTelDataBase::ImportLines(const CTextLines& lines, bool reverse) {
  m_Map.Reserve(m_Map.GetCount() + lines.m_Lines.size());
  CPairImporter importer(m_Map, reverse, lines.m_Lines.size());
  auto add = [&importer](const text_scan::SourceLine& line) { importer.AddLine(line); };
  for (const std::string& line : lines.m_Lines) text_scan::ForEachSourceLine(line, add);
  importer.Flush();
}

int32_t CTelDataBase::ImportText(const std::string& fileName, bool reverse, FileFault* fault, bool* changedValue) {
  if (changedValue != nullptr) *changedValue = false;
  // The same lines as CTextLines reads, taken as views into the file's bytes
  // instead of being copied into a list first.
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes, fault)) return 0;
  const std::string_view text = text_scan::ReadableText(bytes);
  // Room for what can be pairs: a pair is a line with a comma, so a source of
  // empty lines (or anything after its Ctrl-Z) reserves nothing.
  const std::size_t pairsBound = text_scan::PairLinesBound(text);
  m_Map.Reserve(m_Map.GetCount() + pairsBound);
  // A source without a zero byte (every real one) has none in its values
  // either, which spares each value the search for one.
  using ValueCheck = CPairImporter::ValueCheck;
  const ValueCheck check = changedValue == nullptr                       ? ValueCheck::kNone
                           : text.find('\0') == std::string_view::npos ? ValueCheck::kWithoutZero
                                                                         : ValueCheck::kMayHoldZero;
  CPairImporter importer(m_Map, reverse, pairsBound, check);
  const std::size_t count =
      text_scan::ForEachSourceLine(text, [&importer](const text_scan::SourceLine& line) { importer.AddLine(line); });
  importer.Flush();
  if (changedValue != nullptr) *changedValue = importer.ChangedValue();
  return static_cast<int32_t>(count);
}

}  // namespace numora
