// Text-mode lines from bytes that arrive in pieces (a pipe, a file read in
// chunks), by the line rules of text_scan.h, as CTextLines reads a whole
// file. Only the unfinished line is held, so a file of any size streams
// through in bounded memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
  std::size_t PendingBytes() const { return m_pending.size(); }

 private:
  Sink m_sink;
  std::string m_pending;  // the unfinished line
  bool m_ended = false;
};

}  // namespace numora
