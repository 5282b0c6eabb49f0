#include "line_splitter.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>

#include "text_scan.h"

namespace numora {

namespace {

std::atomic<std::size_t> g_longestPendingLine{0};  // 0: a quarter of the physical memory

std::size_t QuarterOfPhysicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(pageSize);
}

}  // namespace

std::size_t LongestPendingLine() {
  const std::size_t set = g_longestPendingLine.load(std::memory_order_relaxed);
  if (set != 0) return set;
  static const std::size_t quarter = QuarterOfPhysicalMemory();
  return quarter;
}

void SetLongestPendingLine(std::size_t bytes) { g_longestPendingLine.store(bytes, std::memory_order_relaxed); }

void CLineSplitter::Hold(std::string_view bytes) {
  if (bytes.size() > m_nLongest - m_nPending) {
    // Memory back before the caller hears of it; the splitter is ended.
    std::vector<std::string>().swap(m_parts);
    m_nPending = 0;
    m_ended = true;
    throw std::bad_alloc();
  }
  m_nPending += bytes.size();
  while (!bytes.empty()) {
    if (!m_parts.empty() && m_parts.back().size() < m_parts.back().capacity()) {
      std::string& last = m_parts.back();
      const std::size_t take = std::min(bytes.size(), last.capacity() - last.size());
      last.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      continue;
    }
    if (bytes.size() >= kPart) {
      m_parts.emplace_back(bytes);
      return;
    }
    // As large as the line held so far, up to kPart: a short tail costs no
    // full part, and a long line still takes few parts.
    m_parts.emplace_back().reserve(std::clamp(m_nPending, kSmallestPart, kPart));
  }
}

std::string_view CLineSplitter::Join() {
  if (m_parts.size() == 1 && m_line.capacity() < m_nPending) {
    // One part is already the line.
    m_line.swap(m_parts.front());
  } else {
    if (m_line.capacity() < m_nPending) std::string().swap(m_line);  // not copied into a larger buffer
    m_line.clear();
    m_line.reserve(m_nPending);
    for (std::string& part : m_parts) {
      m_line.append(part);
      std::string().swap(part);
    }
  }
  m_parts.clear();
  m_nPending = 0;
  return m_line;
}

bool CLineSplitter::Feed(std::string_view bytes) {
  if (m_ended) return false;
  std::string_view text = text_scan::ReadableText(bytes);
  if (text.size() < bytes.size()) m_ended = true;
  if (m_nPending > 0) {
    // The line begun in an earlier piece ends at this piece's first LF; its
    // CR may stand in either piece, so the joined line loses it.
    const std::size_t lf = text_scan::FirstLineFeed(text);
    if (lf == std::string_view::npos) {
      Hold(text);
      return !m_ended;
    }
    Hold(text.substr(0, lf));
    m_sink(text_scan::BeforeLineFeed(Join()));
    text.remove_prefix(lf + 1);
  }
  std::size_t rest = 0;
  if (m_runSink) {
    rest = text_scan::EndOfEndedLines(text);
    if (rest > 0) m_runSink(text.substr(0, rest));
  } else {
    rest = text_scan::ForEachEndedLine(text, [this](std::string_view line) { m_sink(line); });
  }
  Hold(text.substr(rest));
  return !m_ended;
}

void CLineSplitter::Finish() {
  // The last line keeps every byte, a final CR too.
  if (m_nPending > 0) m_sink(Join());
  m_ended = true;
}

}  // namespace numora
