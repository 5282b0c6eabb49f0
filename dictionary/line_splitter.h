// Text-mode lines from bytes that arrive in pieces (a pipe, a file read in
// chunks), by the line rules of text_scan.h, as CTextLines reads a whole
// file. Only the unfinished line is held, so a file of any size streams
// through in bounded memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace numora {

class CLineSplitter {
 public:
  using Sink = std::function<void(std::string_view line)>;

  explicit CLineSplitter(Sink sink) : m_sink(std::move(sink)) {}

  // Hands every line completed by `bytes` to the sink. False once a Ctrl-Z
  // has ended the text; later bytes are ignored.
  bool Feed(std::string_view bytes);
  // Hands on the last line if it had no line end. Call once, at the end.
  void Finish();

  bool Ended() const { return m_ended; }
  std::size_t PendingBytes() const { return m_nPending; }

 private:
  // Keeps `bytes` as the next part of the unfinished line.
  void Hold(std::string_view bytes);
  // The unfinished line in one piece, its parts given back as they are
  // copied; the parts are left empty.
  std::string_view Join();

  Sink m_sink;
  // The unfinished line in the parts it came in (small ones gathered into
  // parts of kPart bytes), so that a long line is never copied by a growing
  // buffer: it is joined once, at its exact size, when it ends. Every part
  // but the last is full.
  static constexpr std::size_t kPart = 64 * 1024;
  std::vector<std::string> m_parts;
  std::size_t m_nPending = 0;
  std::string m_line;  // the last joined line
  bool m_ended = false;
};

}  // namespace numora
