// Text-mode lines from bytes that arrive in pieces (a pipe, a file read in
// chunks), by the same rules as CTextLines::LoadBytes: CR LF ends a line like
// LF, a lone CR stays in the text, a Ctrl-Z ends the readable text, and bytes
// after the last line end form one last line. Only the unfinished line is
// held, so a file of any size streams through in bounded memory.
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
  void Emit(std::string_view line);

  Sink m_sink;
  std::string m_pending;  // the unfinished line
  bool m_ended = false;
};

}  // namespace numora
