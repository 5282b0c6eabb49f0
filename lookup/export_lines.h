// The text forms of the result list: one export line per row (number, name
// and, when present, data joined by commas, nothing quoted; a continuation row
// repeats the last number above it), the stored form of a saved list and the
// clipboard form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "carrier.h"
#include "entry_store.h"
#include "result_entry.h"
#include "result_list.h"
#include "text_lines.h"

namespace numora {

// Builds export lines in row order; it remembers the last non-empty number so
// that continuation rows can repeat it.
class CExportLineBuilder {
 public:
  std::string Line(const CResultEntry& entry) {
    std::string line;
    Line(entry, line);
    return line;
  }
  // The same into `line`, whose buffer is reused.
  void Line(const CResultEntry& entry, std::string& line) {
    Line(entry.m_strNumber, entry.m_strName, entry.m_strData, line);
  }
  void Line(const CEntryView& row, std::string& line) { Line(row.m_strNumber, row.m_strName, row.m_strData, line); }
  // The same from a row's three shown texts.
  void Line(std::string_view number, std::string_view name, std::string_view data, std::string& line);

  // Hands `take` the parts of the export line of a row that shows `number`
  // (its own, or on a continuation row the number above it), `name` and
  // `data`, in order; joined they are the line. For a writer that need not
  // hold the line whole.
  template <typename Take>
  static void ForEachPart(std::string_view number, std::string_view name, std::string_view data, Take&& take) {
    ForEachPartBeforeData(number, name, !data.empty(), take);
    if (!data.empty()) take(data);
  }
  // The parts before the data, for a writer that gives the data its own way
  // (non-empty data when `withData`).
  template <typename Take>
  static void ForEachPartBeforeData(std::string_view number, std::string_view name, bool withData, Take&& take) {
    // The fields are given as they stand: a comma inside a name or data text
    // is written unquoted, exactly as CCommaLine::AppendField would.
    take(number);
    take(std::string_view(","));
    take(name);
    if (withData) take(std::string_view(","));
  }

 private:
  std::string m_strLastNumber;
};

// Every line followed by LF: what a saved list holds. No lines, no bytes.
std::string StoredForm(const CTextLines& lines);

// Every line followed by LF CR (in that order), then one zero byte, in one
// block of exactly that size. No lines: a single zero byte.
std::string ClipboardForm(const CTextLines& lines);

// Hands every line, in order, to `take`, stopping early when it returns
// false; may be called more than once and must give the same lines each time.
using ExportLineSource = std::function<void(const std::function<bool(std::string_view line)>& take)>;

// The clipboard form of the lines of `eachLine`, for lines that are made one
// at a time rather than held: the lines are gone through once to size the
// block and once to fill it. False, with `block` left empty, when the form
// would be longer than `limit` bytes (found without going further than the
// limit) or no block of its size can be had.
bool BuildClipboardFormOf(const ExportLineSource& eachLine, std::size_t limit, std::string& block);

// A result list that keeps no rows: each row is classified and handed to
// `sink` as soon as it is added, as views into the texts it was added with
// (valid only during the call), so that memory grows neither with the
// number of rows nor by copies of a long row. Bulk output uses it. Without
// a carrier table rows go unclassified (kindNone): a writer that shows no
// kinds passes none.
class CExportStream : public CResultList {
 public:
  using Sink = std::function<void(const CEntryView& row)>;

  CExportStream(const CCarrier* forwardCarrier, Sink sink) : m_pCarrier(forwardCarrier), m_sink(std::move(sink)) {}

  int32_t AddEntry(std::string_view number, std::string_view name, std::string_view data) override;
  // Rows are gone once handed on, so none can be changed.
  bool UpdateEntry(std::string_view, std::string_view) override { return false; }

  int64_t GetRowCount() const { return m_nRows; }

 private:
  const CCarrier* m_pCarrier;
  Sink m_sink;
  int64_t m_nRows = 0;
};

}  // namespace numora
