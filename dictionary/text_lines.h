// The lines of one text file, read in text mode.
//
// The line rules are those of text_scan.h: CR LF reads as one line end, a
// lone CR stays in the text, and a Ctrl-Z (0x1A) ends the readable text.
// Bytes are never converted or dropped.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "locked_file.h"

namespace numora {

class CTextLines {
 public:
  CTextLines() = default;
  explicit CTextLines(const std::string& fileName) { Load(fileName); }
  virtual ~CTextLines() = default;

  // Replaces the list by the lines of the file. A file that cannot be opened,
  // is locked by another process, or fails to read part-way gives an empty
  // list; only `fault`, when given, tells that from an empty file.
  void Load(const std::string& fileName, FileFault* fault = nullptr);
  // Replaces the list by the lines of bytes already in memory (standard input,
  // for instance), by the same text-mode rules.
  void LoadBytes(std::string_view bytes);

  int32_t GetCount() const { return static_cast<int32_t>(m_Lines.size()); }
  const std::string& GetLine(int32_t index) const { return m_Lines[static_cast<std::size_t>(index)]; }
  // Appends a copy of `line`; returns the new number of lines.
  int32_t AddLine(std::string_view line);

  // Writes every line followed by one LF byte; returns the number of lines.
  int32_t WriteLines(std::ostream& out) const;

  std::vector<std::string> m_Lines;
};

}  // namespace numora
