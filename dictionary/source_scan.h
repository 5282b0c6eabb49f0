// Splitting a pairs source into lines and finding each line's first two
// separating commas, in one pass over the bytes.
//
// The lines are those of CTextLines (the caller cuts the text at a Ctrl-Z
// first); the commas are those CCommaLine separates at: a comma byte that is
// the second byte of a double-byte character separates nothing. Building a
// dictionary of millions of lines spends much of its time here, so the bytes
// are compared sixteen at a time where the processor allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cp932.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace numora {

struct SourceLine {
  std::string_view text;  // without its line end
  std::size_t comma1 = std::string_view::npos;  // first separating comma, or npos
  std::size_t comma2 = std::string_view::npos;  // second one, or npos
  bool anyCommaByte = false;  // a comma byte anywhere, a second byte too
};

namespace source_scan {

// Collects one line while its line feeds and commas are met in order.
class LineBuilder {
 public:
  explicit LineBuilder(const char* start) : m_start(start) {}

  void Comma(const char* at) {
    m_line.anyCommaByte = true;
    if (m_line.comma2 != std::string_view::npos) return;
    const auto pos = static_cast<std::size_t>(at - m_start);
    // Only a comma right after a lead-range byte can be a second byte.
    if (pos > 0 && cp932::IsLeadByte(static_cast<unsigned char>(at[-1])) &&
        cp932::IsSecondByte(std::string_view(m_start, pos + 1), 0, pos)) {
      return;
    }
    (m_line.comma1 == std::string_view::npos ? m_line.comma1 : m_line.comma2) = pos;
  }

  // Ends the line at `end` (its line feed, or the end of the text) and starts
  // the next one at `next`.
  template <class F>
  void End(const char* end, bool lineFeed, const char* next, F& f) {
    if (lineFeed && end > m_start && end[-1] == '\r') --end;  // CR LF reads as one LF
    m_line.text = std::string_view(m_start, static_cast<std::size_t>(end - m_start));
    f(static_cast<const SourceLine&>(m_line));
    m_line = SourceLine();
    m_start = next;
  }

  const char* Start() const { return m_start; }

 private:
  const char* m_start;
  SourceLine m_line;
};

// Byte by byte: the form for any processor, and for the last bytes.
template <class F>
void ScanBytes(const char* p, const char* end, LineBuilder& line, int32_t& count, F& f) {
  for (; p < end; ++p) {
    if (*p == '\n') {
      line.End(p, true, p + 1, f);
      ++count;
    } else if (*p == ',') {
      line.Comma(p);
    }
  }
}

// Calls f(const SourceLine&) for every line of `text`; returns the number of
// lines. `wide` chooses the sixteen-byte comparison where there is one (the
// byte-by-byte form is kept callable for tests).
template <class F>
int32_t ForEachLine(std::string_view text, F&& f, bool wide = true) {
  const char* p = text.data();
  const char* const end = p + text.size();
  LineBuilder line(p);
  int32_t count = 0;
#if defined(__SSE2__)
  if (wide) {
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const __m128i commas = _mm_set1_epi8(',');
    for (; end - p >= 16; p += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const auto lf = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeeds)));
      uint32_t hits = lf | static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, commas)));
      while (hits != 0) {
        const int bit = __builtin_ctz(hits);
        hits &= hits - 1;
        const char* at = p + bit;
        if ((lf >> bit) & 1u) {
          line.End(at, true, at + 1, f);
          ++count;
        } else {
          line.Comma(at);
        }
      }
    }
  }
#else
  (void)wide;
#endif
  ScanBytes(p, end, line, count, f);
  if (line.Start() < end) {  // a last line without a line end keeps every byte
    line.End(end, false, end, f);
    ++count;
  }
  return count;
}

}  // namespace source_scan
}  // namespace numora
