/*
 * Cuts bytes into lines at each LF and hands them to the sink, carrying an unfinished line from
 * one Feed call to the next until Finish.
 */
#include "line_splitter.h"

#include <cstring>

namespace numora {

void CLineSplitter::Emit(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF reads as LF
  m_sink(line);
}

bool CLineSplitter::Feed(std::string_view bytes) {
  if (m_ended) return false;
  if (const std::size_t ctrlZ = bytes.find('\x1A'); ctrlZ != std::string_view::npos) {
    bytes = bytes.substr(0, ctrlZ);
    m_ended = true;
  }
  std::size_t start = 0;
  while (start < bytes.size()) {
    const void* lf = std::memchr(bytes.data() + start, '\n', bytes.size() - start);
    if (lf == nullptr) break;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
    if (m_pending.empty()) {
      Emit(bytes.substr(start, end - start));
    } else {
      // The held part may end in CR: "ab\r" and then "\n" leave "ab\r" here, which Emit trims to
      // "ab".
      m_pending.append(bytes.data() + start, end - start);
      Emit(m_pending);
      m_pending.clear();
    }
    start = end + 1;
  }
  // Text just before a Ctrl-Z is held too: after "ab\x1A" Feed returns false, and Finish still
  // hands on "ab".
  m_pending.append(bytes.data() + start, bytes.size() - start);
  return !m_ended;
}

void CLineSplitter::Finish() {
  // The last line keeps every byte, a final CR too, as LoadBytes does.
  if (!m_pending.empty()) m_sink(m_pending);
  m_pending.clear();
  m_ended = true;
}

}  // namespace numora
