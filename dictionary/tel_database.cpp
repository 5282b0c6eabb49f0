#include "tel_database.h"

#include "comma_line.h"
#include "cp932.h"
#include "text_lines.h"

namespace numora {

const CRuntimeClass CTelDataBase::classCTelDataBase{"CTelDataBase", kDataSchema, nullptr};

namespace {

// Field 0 and field 1 of a line, as GetField of CCommaLine gives them,
// without copying the line; false for a line without any comma byte (one
// field: no pair). The views point into the line, or into `buffers` when a
// field had quotes to strip.
bool FirstTwoFields(std::string_view line, std::string_view& first, std::string_view& second,
                    std::string (&buffers)[2]) {
  std::size_t comma1, comma2;
  if (!cp932::FindFirstTwoChars(line, ',', comma1, comma2)) return false;
  std::string_view raw[2];
  if (comma1 == std::string_view::npos) {
    // Every comma byte follows a lead byte: nothing separates, so both fields
    // are the whole line.
    raw[0] = raw[1] = line;
  } else {
    raw[0] = line.substr(0, comma1);
    raw[1] = line.substr(comma1 + 1, comma2 == std::string_view::npos ? std::string_view::npos : comma2 - comma1 - 1);
  }
  std::string_view* out[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    if (!raw[i].empty() && (raw[i].front() == '"' || raw[i].back() == '"')) {
      buffers[i] = StripQuotes(raw[i]);
      *out[i] = buffers[i];
    } else {
      *out[i] = raw[i];
    }
  }
  return true;
}

}  // namespace

void CTelDataBase::ImportLines(const CTextLines& lines, bool reverse) {
  // Pairs go to the map in groups, which lets it fetch their probes together;
  // the order of the pairs, and so of every value list, is kept.
  constexpr std::size_t kGroup = 256;
  std::string stripped[kGroup][2];
  CMapStringToOb::KeyValue pairs[kGroup];
  std::size_t n = 0;

  m_Map.Reserve(m_Map.GetCount() + lines.m_Lines.size());
  for (const std::string& line : lines.m_Lines) {
    std::string_view first, second;
    if (!FirstTwoFields(line, first, second, stripped[n])) continue;
    pairs[n] = reverse ? CMapStringToOb::KeyValue{second, first} : CMapStringToOb::KeyValue{first, second};
    if (++n == kGroup) {
      m_Map.AddValues(pairs, n);
      n = 0;
    }
  }
  m_Map.AddValues(pairs, n);
}

int32_t CTelDataBase::ImportText(const std::string& fileName, bool reverse) {
  const CTextLines lines(fileName);
  ImportLines(lines, reverse);
  return lines.GetCount();
}

}  // namespace numora
