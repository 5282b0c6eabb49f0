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
  void Line(const CResultEntry& entry, std::string& line);

 private:
  std::string m_strLastNumber;
};

// Every line followed by LF: what a saved list holds. No lines, no bytes.
std::string StoredForm(const CTextLines& lines);

// Every line followed by LF CR (in that order), then one zero byte, in one
// block of exactly that size. No lines: a single zero byte.
std::string ClipboardForm(const CTextLines& lines);

// A result list that keeps no rows: each row is classified and handed, with
// its export line, to `sink` as soon as it is added. Bulk output uses it so
// that memory does not grow with the number of rows.
class CExportStream : public CResultList {
 public:
  using Sink = std::function<void(const CResultEntry& entry, const std::string& line)>;

  CExportStream(const CCarrier* forwardCarrier, Sink sink) : m_pCarrier(forwardCarrier), m_sink(std::move(sink)) {}

  int32_t AddEntry(std::string_view number, std::string_view name, std::string_view data) override;
  // Rows are gone once handed on, so none can be changed.
  bool UpdateEntry(std::string_view, std::string_view) override { return false; }

  int64_t GetRowCount() const { return m_nRows; }

 private:
  const CCarrier* m_pCarrier;
  Sink m_sink;
  CExportLineBuilder m_builder;
  CResultEntry m_entry;  // reused, so its buffers are too
  std::string m_line;
  int64_t m_nRows = 0;
};

}  // namespace numora
