// The lines of one text file, read in text mode.
//
// Text mode as the system's sources expect it: CR LF reads as one line end, a
// lone CR stays in the text, and a Ctrl-Z (0x1A) ends the readable text. A
// NUL byte is an ordinary character: it stays in its line and neither ends a
// line nor the file. Bytes are never converted or dropped.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace numora {

class CTextLines {
 public:
  CTextLines() = default;
  explicit CTextLines(const std::string& fileName) { Load(fileName); }
  virtual ~CTextLines() = default;

  // Replaces the list by the lines of the file. A file that cannot be opened,
  // is locked by another process, or fails to read part-way gives an empty
  // list; the caller cannot tell that from an empty file.
  void Load(const std::string& fileName);
  // Replaces the list by the lines of bytes already in memory (standard input,
  // for instance), by the same text-mode rules.
  void LoadBytes(std::string_view bytes);
  // Calls f(line) with each line of `bytes` as a view into them, by the same
  // rules, without making a list; returns the number of lines.
  template <class F>
  static int32_t ForEachLine(std::string_view bytes, F&& f) {
    const std::string_view text = ReadableText(bytes);
    int32_t count = 0;
    for (std::size_t start = 0; start < text.size(); ++count) f(NextLine(text, start));
    return count;
  }
  // Upper bound of the number of lines of `bytes`, for reserving.
  static std::size_t CountLines(std::string_view bytes);

  int32_t GetCount() const { return static_cast<int32_t>(m_Lines.size()); }
  const std::string& GetLine(int32_t index) const { return m_Lines[static_cast<std::size_t>(index)]; }
  // Appends a copy of `line`; returns the new number of lines.
  int32_t AddLine(std::string_view line);

  // Writes every line followed by one LF byte; returns the number of lines.
  int32_t WriteLines(std::ostream& out) const;

  // The readable part of the bytes: everything before the first Ctrl-Z.
  static std::string_view ReadableText(std::string_view bytes);

  std::vector<std::string> m_Lines;

 private:
  // The line starting at `start` of the readable text; `start` moves to the
  // next line.
  static std::string_view NextLine(std::string_view text, std::size_t& start);
};

}  // namespace numora
