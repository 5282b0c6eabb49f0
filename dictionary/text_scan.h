// The text rules of every source the system reads, in one place.
//
// Lines: an LF ends a line, and a CR right before that LF goes with it (CR LF
// reads as one line end); a lone CR stays in the text. A Ctrl-Z (0x1A) ends
// the readable text. Bytes after the last LF form one last line, whatever
// their number; a text that ends with an LF has no empty line after it. A NUL
// byte is an ordinary character.
//
// Fields: a comma byte separates fields unless it is the second byte of a
// double-byte character, so the search for separators steps over double-byte
// characters whole. A field index past the last separator gives the text
// after it. A quoted field loses one leading and one trailing double quote
// with the white space next to them (StripQuotes); quotes never protect a
// comma.
//
// The line list (CTextLines), the comma line (CCommaLine), the dictionary
// import, the harvest and the streaming line reader (CLineSplitter) all take
// their lines, separators and fields from here. Line and comma bytes are
// found a group of bytes at a time; the group kernel is chosen once, by the
// alias ScanGroup, and the portable kernel stays beside it for processors
// without SSE2 and for the test that holds the two together.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "cp932.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace numora {

// Removes one leading and one trailing double quote together with the white
// space next to them. An end without a quote keeps its white space.
std::string StripQuotes(std::string_view text);

namespace text_scan {

inline constexpr char kCtrlZ = 0x1A;

// ---- group kernels ----------------------------------------------------------

// Eight bytes in one 64-bit word: the form for any processor.
class PortableGroup {
 public:
  static constexpr std::size_t kWidth = 8;

  explicit PortableGroup(const char* p) {
    std::memcpy(&m_word, p, sizeof m_word);
    if constexpr (std::endian::native == std::endian::big) m_word = __builtin_bswap64(m_word);
  }
  // Bit i is set when byte i of the group equals `c`.
  uint32_t Match(char c) const { return Gather(MatchTops(c)); }
  // Bit i is set when byte i is 0x80 or above (not ASCII).
  uint32_t NonAscii() const { return Gather(m_word & kHigh); }
  // Bit i is set when byte i is below `c` (1 to 0x80).
  uint32_t Below(unsigned char c) const { return Gather(BelowTops(m_word, c)); }
  // Bit i is set when byte i is in the lead range of a double-byte character
  // (cp932::IsLeadByte).
  uint32_t LeadBytes() const {
    // With the top bit turned over, the lead range 81-9F and E0-FC becomes
    // 01-1F and 60-7C, and every ASCII byte is 80 or above.
    const uint64_t flipped = m_word ^ kHigh;
    const uint64_t low = BelowTops(flipped, 0x20) & ~BelowTops(flipped, 0x01);
    const uint64_t high = BelowTops(flipped, 0x7D) & ~BelowTops(flipped, 0x60);
    return Gather(low | high);
  }

  // Counts of the bytes equal to one value in the groups added, one counter
  // per byte position; a counter holds 255, so at most 255 groups are added.
  class Tally {
   public:
    void Add(const PortableGroup& group, char c) { m_lanes += group.MatchTops(c) >> 7; }
    std::size_t Sum() const {
      // Byte counters into four 16-bit ones (each at most 510), then their sum.
      const uint64_t pairs = (m_lanes & 0x00FF00FF00FF00FFull) + ((m_lanes >> 8) & 0x00FF00FF00FF00FFull);
      return static_cast<std::size_t>((pairs * 0x0001000100010001ull) >> 48);
    }

   private:
    uint64_t m_lanes = 0;
  };

 private:
  // The top bit of byte i is set when byte i equals `c`.
  uint64_t MatchTops(char c) const {
    const uint64_t x = m_word ^ (kOnes * static_cast<unsigned char>(c));  // zero where c was
    // The top bit of a byte is set exactly for the zero bytes of x; no carry
    // crosses a byte.
    return ~(((x & kLow7) + kLow7) | x | kLow7);
  }
  // The top bit of byte i is set when byte i of `word` is below `c` (1 to
  // 0x80).
  static uint64_t BelowTops(uint64_t word, unsigned char c) {
    // An ASCII byte with its top bit set, less c, keeps the top bit exactly
    // when it was at least c; no borrow crosses a byte. Bytes from 0x80 up
    // are never below c.
    const uint64_t atLeast = ((word | kHigh) - kOnes * c) & kHigh;
    return ~atLeast & ~word & kHigh;
  }
  // Gathers the eight top bits into the top byte, byte i to bit i.
  static uint32_t Gather(uint64_t topBits) { return static_cast<uint32_t>(((topBits >> 7) * kGather) >> 56); }

  static constexpr uint64_t kHigh = 0x8080808080808080ull;
  static constexpr uint64_t kOnes = 0x0101010101010101ull;
  static constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  static constexpr uint64_t kGather = 0x0102040810204080ull;
  uint64_t m_word;
};

#if defined(__SSE2__)
// Sixteen bytes compared at once.
class Sse2Group {
 public:
  static constexpr std::size_t kWidth = 16;

  explicit Sse2Group(const char* p) : m_block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) {}
  uint32_t Match(char c) const {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(m_block, _mm_set1_epi8(c))));
  }
  uint32_t NonAscii() const { return static_cast<uint32_t>(_mm_movemask_epi8(m_block)); }
  uint32_t Below(unsigned char c) const {
    // b < c exactly when min(b, c - 1) is b.
    const __m128i limit = _mm_set1_epi8(static_cast<char>(c - 1));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(m_block, limit), m_block)));
  }
  uint32_t LeadBytes() const {
    // With the top bit turned over, the lead range 81-9F and E0-FC becomes
    // 1 to 31 and 96 to 124 as signed bytes, and every ASCII byte is
    // negative.
    const __m128i flipped = _mm_xor_si128(m_block, _mm_set1_epi8(static_cast<char>(0x80)));
    const __m128i low = _mm_and_si128(_mm_cmpgt_epi8(flipped, _mm_setzero_si128()),
                                      _mm_cmplt_epi8(flipped, _mm_set1_epi8(0x20)));
    const __m128i high = _mm_and_si128(_mm_cmpgt_epi8(flipped, _mm_set1_epi8(0x5F)),
                                       _mm_cmplt_epi8(flipped, _mm_set1_epi8(0x7D)));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, high)));
  }

  // Counts of the bytes equal to one value in the groups added, one counter
  // per byte position; a counter holds 255, so at most 255 groups are added.
  class Tally {
   public:
    void Add(const Sse2Group& group, char c) {
      // A match compares as 0xFF, that is -1: subtracting it adds one.
      m_lanes = _mm_sub_epi8(m_lanes, _mm_cmpeq_epi8(group.m_block, _mm_set1_epi8(c)));
    }
    std::size_t Sum() const {
      // Two sums of eight counters, each at most 2040.
      const __m128i sums = _mm_sad_epu8(m_lanes, _mm_setzero_si128());
      return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }

   private:
    __m128i m_lanes = _mm_setzero_si128();
  };

 private:
  __m128i m_block;
};
using ScanGroup = Sse2Group;
#else
using ScanGroup = PortableGroup;
#endif

// The position of the first byte at or after `from` that `marks` picks out
// of its group (marks(group) gives a bit for each byte, as Match does), or,
// when none is found, the start of the bytes too few to fill a group. The
// caller goes on byte by byte from there, so a scan that stops early is
// never wrong, only slower.
template <class Group = ScanGroup, class Marks>
std::size_t SkipUnmarked(std::string_view text, std::size_t from, Marks marks) {
  while (text.size() - from >= Group::kWidth) {
    const uint32_t hits = marks(Group(text.data() + from));
    if (hits != 0) return from + static_cast<std::size_t>(std::countr_zero(hits));
    from += Group::kWidth;
  }
  return from;
}

// ---- lines ------------------------------------------------------------------

// The readable part of `bytes`: everything before the first Ctrl-Z.
std::string_view ReadableText(std::string_view bytes);

// A line as read up to its LF, without the CR that goes with that LF.
constexpr std::string_view BeforeLineFeed(std::string_view line) {
  return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// Position of the LF that ends the first line of `text`, or npos.
inline std::size_t FirstLineFeed(std::string_view text) { return text.find('\n'); }

// Numbers of bytes equal to each of `bytes`, all counted in one pass.
template <class Group = ScanGroup, std::size_t N>
std::array<std::size_t, N> CountEach(std::string_view text, const char (&bytes)[N]) {
  constexpr std::size_t kMostGroups = 255;  // what a tally's counters hold
  std::array<std::size_t, N> counts{};
  const char* p = text.data();
  const char* const end = p + text.size();
  while (static_cast<std::size_t>(end - p) >= Group::kWidth) {
    const std::size_t whole = static_cast<std::size_t>(end - p) / Group::kWidth;
    const std::size_t groups = whole < kMostGroups ? whole : kMostGroups;
    typename Group::Tally tallies[N];
    for (std::size_t g = 0; g < groups; ++g, p += Group::kWidth) {
      const Group group(p);
      for (std::size_t i = 0; i < N; ++i) tallies[i].Add(group, bytes[i]);
    }
    for (std::size_t i = 0; i < N; ++i) counts[i] += tallies[i].Sum();
  }
  for (; p < end; ++p) {
    for (std::size_t i = 0; i < N; ++i) counts[i] += *p == bytes[i];
  }
  return counts;
}

// Number of bytes equal to `c`.
template <class Group = ScanGroup>
std::size_t CountByte(std::string_view text, char c) {
  return CountEach<Group>(text, {c})[0];
}

// Number of lines of a readable text, given the number of its LF bytes.
constexpr std::size_t LinesFromLineFeeds(std::string_view text, std::size_t lineFeeds) {
  return lineFeeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// Number of lines of a readable text (one already cut at its Ctrl-Z).
template <class Group = ScanGroup>
std::size_t CountLines(std::string_view text) {
  return LinesFromLineFeeds(text, CountByte<Group>(text, '\n'));
}

// At least the number of lines of a readable text that hold a comma byte
// (so at least its pairs), at most its lines and its comma bytes: one pass.
template <class Group = ScanGroup>
std::size_t PairLinesBound(std::string_view text) {
  const auto [lineFeeds, commas] = CountEach<Group>(text, {'\n', ','});
  const std::size_t lines = LinesFromLineFeeds(text, lineFeeds);
  return lines < commas ? lines : commas;
}

// ---- separators and fields ----------------------------------------------------

// Whether the comma byte at `pos` separates fields: it does unless it is the
// second byte of a double-byte character, counting characters from `from`
// (a character boundary at or before pos).
inline bool IsSeparatorAt(std::string_view line, std::size_t from, std::size_t pos) {
  // Only a comma right after a lead-range byte can be a second byte.
  if (pos == from || !cp932::IsLeadByte(static_cast<unsigned char>(line[pos - 1]))) return true;
  return !cp932::IsSecondByte(line, from, pos);
}

// The second bytes of double-byte characters among the bytes of a group,
// reading its characters from the start: bit i of `leads` is set when byte i
// is in the lead range, `carried` is 1 when byte 0 is the second byte of a
// character begun before the group. A lead byte takes the byte after it
// whatever that byte is, so a run of lead-range bytes pairs up from its
// first byte; bit `width` of the result is set when the first byte after
// the group is a second byte. The plain form is SecondBytesBitwise.
constexpr uint32_t SecondBytes(uint32_t leads, uint32_t carried) {
  constexpr uint32_t kOddBits = 0xAAAAAAAAu;
  // A carried second byte begins no character, even in the lead range.
  const uint32_t starting = leads & ~carried;
  const uint32_t runStarts = starting & ~(starting << 1);
  // Adding its first bit to a run that starts at an odd place clears it, so
  // these are the runs that start at an odd place.
  const uint32_t oddRuns = starting & ~(starting + (runStarts & kOddBits));
  // Each byte after a run's first takes its second bytes from the places of
  // the other parity than the run's start, up to the byte after the run.
  return ((starting << 1) & (kOddBits ^ (oddRuns << 1))) | carried;
}

// SecondBytes one byte at a time.
constexpr uint32_t SecondBytesBitwise(uint32_t leads, uint32_t carried, std::size_t width) {
  uint32_t seconds = carried;
  for (std::size_t i = 0; i < width; ++i) {
    const bool second = ((seconds >> i) & 1u) != 0;
    if (!second && ((leads >> i) & 1u) != 0) seconds |= 1u << (i + 1);
  }
  return seconds;
}

// Calls f(pos) for every separating comma of `line`, in order: one pass over
// the line a group of bytes at a time, with the characters read from the
// line's start. A comma byte right after a lead byte is that character's
// second byte and separates nothing; whether a lead-range byte begins a
// character follows from the bytes before it, carried from group to group.
// The plain form is ForEachSeparatorBytewise.
template <class Group = ScanGroup, class F>
void ForEachSeparator(std::string_view line, F&& f) {
  constexpr std::size_t kWidth = Group::kWidth;
  const char* const data = line.data();
  const std::size_t n = line.size();
  uint32_t carried = 0;  // the byte at `pos` is the second byte of a character
  for (std::size_t pos = 0; pos < n;) {
    // The marks of the bytes from `pos` on, bit 0 for the byte at pos, and
    // how many bytes they cover.
    uint32_t commas = 0;
    uint32_t leads = 0;
    std::size_t width = kWidth;
    if (n - pos >= kWidth) {
      const Group group(data + pos);
      commas = group.Match(',');
      leads = group.LeadBytes();
    } else {
      // The end of the line, too short for a group: the last group's worth
      // of the line with the bytes already seen shifted out, or, in a line
      // shorter than a group, its bytes followed by zeros (no comma, no
      // lead byte).
      width = n - pos;
      char padded[kWidth] = {};
      const char* bytes = data + n - kWidth;
      if (n < kWidth) {
        std::memcpy(padded, data, n);
        bytes = padded;
      }
      const Group group(bytes);
      const std::size_t seen = n < kWidth ? 0 : kWidth - width;
      commas = group.Match(',') >> seen;
      leads = group.LeadBytes() >> seen;
    }
    if ((leads | carried) != 0) {
      const uint32_t seconds = SecondBytes(leads, carried);
      commas &= ~seconds;
      carried = (seconds >> width) & 1u;
    }
    for (; commas != 0; commas &= commas - 1) f(pos + static_cast<std::size_t>(std::countr_zero(commas)));
    pos += width;
  }
}

// ForEachSeparator looking at every byte in turn.
template <class F>
void ForEachSeparatorBytewise(std::string_view line, F&& f) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (cp932::IsLeadByte(static_cast<unsigned char>(line[i]))) {
      ++i;  // the byte after it, whatever it is, is its second byte
    } else if (line[i] == ',') {
      f(i);
    }
  }
}

// Field `n` of `line`, raw (quotes not stripped), given the positions of its
// first separators in order: all of them up to separator n, or every one the
// line has when it has fewer. Dropping up to the next separator n times stops
// when none is left, so an index past the last separator gives the text after
// it.
inline std::string_view RawField(std::string_view line, std::span<const std::size_t> separators, std::size_t n) {
  const std::size_t dropped = n < separators.size() ? n : separators.size();
  const std::size_t start = dropped == 0 ? 0 : separators[dropped - 1] + 1;
  const std::size_t end = dropped < separators.size() ? separators[dropped] : line.size();
  return std::string_view(line.data() + start, end - start);  // separators are positions in the line
}

// A raw field as StripQuotes gives it: the bytes themselves when neither end
// holds a quote (the common case, no copy), else the stripped text, kept in
// `buffer`.
inline std::string_view FieldText(std::string_view raw, std::string& buffer) {
  if (raw.empty() || (raw.front() != '"' && raw.back() != '"')) return raw;
  buffer = StripQuotes(raw);
  return buffer;
}

// ---- scanning -------------------------------------------------------------------

// One line of a pairs source with its first two separating commas.
struct SourceLine {
  std::string_view text;                         // without its line end
  std::size_t comma1 = std::string_view::npos;  // first separating comma, or npos
  std::size_t comma2 = std::string_view::npos;  // second one, or npos
  bool anyCommaByte = false;  // a comma byte anywhere, a second byte too: the line has two fields or more
};

// Field 0 and field 1 of a source line, quotes stripped; false for a line of
// one field (no comma byte at all). The views point into the line, or into
// `buffers` when a field had quotes to strip.
inline bool PairFields(const SourceLine& line, std::string_view& first, std::string_view& second,
                       std::string (&buffers)[2]) {
  if (!line.anyCommaByte) return false;
  // A second separator is found only after a first one.
  const std::size_t separators[2] = {line.comma1, line.comma2};
  const std::size_t count = line.comma1 == std::string_view::npos ? 0 : line.comma2 == std::string_view::npos ? 1 : 2;
  const std::span<const std::size_t> found(separators, count);
  first = FieldText(RawField(line.text, found, 0), buffers[0]);
  second = FieldText(RawField(line.text, found, 1), buffers[1]);
  return true;
}

namespace detail {

// Walks `text` a group at a time, handing each line ended by an LF to
// `onLine` (with its first two separators when kCommas); returns where the
// unfinished rest begins. The bytes after the last whole group go byte by
// byte.
template <class Group, bool kCommas, class OnLine>
std::size_t ScanEndedLines(std::string_view text, OnLine& onLine) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* start = begin;
  SourceLine line;
  auto lineFeed = [&](const char* at) {
    line.text = BeforeLineFeed(std::string_view(start, static_cast<std::size_t>(at - start)));
    if constexpr (kCommas) {
      onLine(static_cast<const SourceLine&>(line));
      line = SourceLine();
    } else {
      onLine(line.text);
    }
    start = at + 1;
  };
  auto comma = [&](const char* at) {
    line.anyCommaByte = true;
    if (line.comma2 != std::string_view::npos) return;
    const auto pos = static_cast<std::size_t>(at - start);
    if (!IsSeparatorAt(std::string_view(start, pos + 1), 0, pos)) return;
    (line.comma1 == std::string_view::npos ? line.comma1 : line.comma2) = pos;
  };
  const char* p = begin;
  for (; static_cast<std::size_t>(end - p) >= Group::kWidth; p += Group::kWidth) {
    const Group group(p);
    const uint32_t lineFeeds = group.Match('\n');
    uint32_t hits = lineFeeds;
    if constexpr (kCommas) hits |= group.Match(',');
    while (hits != 0) {
      const int bit = std::countr_zero(hits);
      hits &= hits - 1;
      if ((lineFeeds >> bit) & 1u) {
        lineFeed(p + bit);
      } else {
        comma(p + bit);
      }
    }
  }
  for (; p < end; ++p) {
    if (*p == '\n') {
      lineFeed(p);
    } else if (kCommas && *p == ',') {
      comma(p);
    }
  }
  if constexpr (kCommas) {
    // The unfinished rest keeps the commas found in it so far.
    if (start < end) {
      line.text = std::string_view(start, static_cast<std::size_t>(end - start));
      onLine(static_cast<const SourceLine&>(line));
      return text.size();
    }
  }
  return static_cast<std::size_t>(start - begin);
}

}  // namespace detail

// Calls f(line) for every line of `text` that an LF ends, in order; returns
// the offset where the unfinished rest begins (text.size() when the text ends
// with an LF or is empty).
template <class Group = ScanGroup, class F>
std::size_t ForEachEndedLine(std::string_view text, F&& f) {
  return detail::ScanEndedLines<Group, false>(text, f);
}

// Where ForEachEndedLine stops, found without going through the lines: just
// past the last LF, or 0.
inline std::size_t EndOfEndedLines(std::string_view text) {
  const std::size_t lf = text.rfind('\n');
  return lf == std::string_view::npos ? 0 : lf + 1;
}

// Calls f(line) for every line of a readable text, the unfinished rest as the
// last line; returns the number of lines.
template <class Group = ScanGroup, class F>
std::size_t ForEachLine(std::string_view text, F&& f) {
  std::size_t count = 0;
  auto counted = [&](std::string_view line) {
    ++count;
    f(line);
  };
  const std::size_t rest = detail::ScanEndedLines<Group, false>(text, counted);
  if (rest < text.size()) counted(text.substr(rest));  // every byte, a final CR too
  return count;
}

// Calls f(const SourceLine&) for every line of a readable text, with its
// first two separating commas; returns the number of lines.
template <class Group = ScanGroup, class F>
std::size_t ForEachSourceLine(std::string_view text, F&& f) {
  std::size_t count = 0;
  auto counted = [&](const SourceLine& line) {
    ++count;
    f(line);
  };
  detail::ScanEndedLines<Group, true>(text, counted);
  return count;
}

}  // namespace text_scan
}  // namespace numora
