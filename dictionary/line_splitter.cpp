#include "line_splitter.h"

#include "text_scan.h"

namespace numora {

bool CLineSplitter::Feed(std::string_view bytes) {
  if (m_ended) return false;
  std::string_view text = text_scan::ReadableText(bytes);
  if (text.size() < bytes.size()) m_ended = true;
  if (!m_pending.empty()) {
    // The line begun in an earlier piece ends at this piece's first LF; its
    // CR may stand in either piece, so the joined line loses it.
    const std::size_t lf = text_scan::FirstLineFeed(text);
    if (lf == std::string_view::npos) {
      m_pending.append(text);
      return !m_ended;
    }
    m_pending.append(text.substr(0, lf));
    m_sink(text_scan::BeforeLineFeed(m_pending));
    m_pending.clear();
    text.remove_prefix(lf + 1);
  }
  const std::size_t rest = text_scan::ForEachEndedLine(text, [this](std::string_view line) { m_sink(line); });
  m_pending.assign(text.substr(rest));
  return !m_ended;
}

void CLineSplitter::Finish() {
  // The last line keeps every byte, a final CR too.
  if (!m_pending.empty()) m_sink(m_pending);
  m_pending.clear();
  m_ended = true;
}

}  // namespace numora
