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

// The longest unfinished line a splitter holds: a line that would grow
// beyond it ends the reading with std::bad_alloc, the program's "not enough
// memory" path, long before an endless line (a sparse file of 100 GB without
// a line end) could take so much memory that the system must kill a process
// to find room. A quarter of the physical memory.
std::size_t LongestPendingLine();
// Sets that bound for the splitters made afterwards (0: a quarter of the
// physical memory again); with a small bound the path is tried without
// the memory.
void SetLongestPendingLine(std::size_t bytes);

class CLineSplitter {
 public:
  using Sink = std::function<void(std::string_view line)>;

  // Whole lines in one view, each with its line end as it came (LF or
  // CR LF).
  using RunSink = std::function<void(std::string_view lines)>;

  explicit CLineSplitter(Sink sink) : m_sink(std::move(sink)), m_nLongest(LongestPendingLine()) {}

  // From the next Feed on, the lines a piece ends after the one it
  // completes go to `runs` in one view rather than to the sink one by one
  // (an empty function: one by one again). A line begun in an earlier piece
  // still goes to the sink.
  void SetRunSink(RunSink runs) { m_runSink = std::move(runs); }

  // Hands every line completed by `bytes` to the sink. False once a Ctrl-Z
  // has ended the text; later bytes are ignored.
  // std::bad_alloc, the unfinished line dropped, when that line would
  // outgrow LongestPendingLine().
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
  RunSink m_runSink;
  // The unfinished line in the parts it came in (small ones gathered into
  // parts as large as the line so far, from kSmallestPart up to kPart
  // bytes), so that a long line is never copied by a growing buffer: it is
  // joined once, at its exact size, when it ends. Every part but the last is
  // full.
  static constexpr std::size_t kSmallestPart = 256;
  static constexpr std::size_t kPart = 64 * 1024;
  std::vector<std::string> m_parts;
  std::size_t m_nPending = 0;
  std::size_t m_nLongest;  // the bound on m_nPending
  std::string m_line;  // the last joined line
  bool m_ended = false;
};

}  // namespace numora
