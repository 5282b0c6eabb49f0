// One line split into comma-separated fields, with light quote handling.
//
// Field counting is byte-wise (every 0x2C counts), while the separators and
// the fields follow the rules of text_scan.h, so a comma byte that follows a
// lead byte counts as a field but separates nothing. Quotes never protect a
// comma.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text_scan.h"  // StripQuotes

namespace numora {

class CCommaLine {
 public:
  CCommaLine() = default;
  virtual ~CCommaLine() = default;

  void SetLine(std::string_view line);
  int32_t GetFieldCount() const { return m_nFields; }
  // Field `n` (zero-based) with its quotes stripped; empty outside 0..count-1.
  std::string GetField(int32_t n) const;
  // The same without stripping quotes: the raw bytes between the separators.
  std::string_view GetRawField(int32_t n) const;

  // Appends a comma (unless the line has no fields yet) and `text` unchanged;
  // returns a copy of the whole line.
  std::string AppendField(std::string_view text);

  const std::string& GetLine() const { return m_strLine; }

  int32_t m_nFields = 0;
  std::string m_strLine;

 private:
  // Byte positions of the separating commas, found once per line on first use
  // so that reading every field of a long line stays linear.
  const std::vector<std::size_t>& Separators() const;

  mutable std::vector<std::size_t> m_separators;
  mutable bool m_separatorsKnown = false;
};

}  // namespace numora
