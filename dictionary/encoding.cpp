#include "encoding.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <new>
#include <stdexcept>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cp932.h"
#include "text_scan.h"

namespace numora {

namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as possible; returns the number of input bytes consumed
  // (all of them unless an invalid or unconvertible sequence stopped it).
  std::size_t Convert(std::string_view in, std::string& out) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
      char* dst = buffer;
      std::size_t dstLeft = sizeof buffer;
      const std::size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return in.size() - srcLeft;
  }

  // What Convert makes of one whole character, for a table that asks about
  // every character of an encoding without shift states: its form in `form`
  // (room for `room` bytes) and the form's length, or -1 when iconv has
  // none. Without the reset before it that Convert makes: nothing outlives
  // a call that ended well, and a call that did not ends in a reset.
  int ConvertCharacter(std::string_view in, char* form, std::size_t room) {
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = form;
    std::size_t dstLeft = room;
    if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0 ||
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
      iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
      return -1;
    }
    return static_cast<int>(dst - form);
  }

 private:
  iconv_t m_cd;
};

Converter& FromCp932ToUtf8() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}
Converter& FromUtf8ToCp932() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}
Converter& FromUtf16ToCp932() {
  thread_local Converter c("CP932", "UTF-16LE");
  return c;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool ConvertAll(Converter& c, std::string_view in, std::string& out) {
  out.clear();
  if (!c.Ok()) return false;
  return c.Convert(in, out) == in.size();
}

}  // namespace

bool IsAscii(std::string_view text) {
  using Group = text_scan::ScanGroup;
  std::size_t i = 0;
  for (; text.size() - i >= Group::kWidth; i += Group::kWidth) {
    if (Group(text.data() + i).NonAscii() != 0) return false;
  }
  // The rest, shorter than a group, a word at a time: a number or a comma.
  uint64_t high = 0;
  for (; text.size() - i >= sizeof high; i += sizeof high) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    high |= word;
  }
  for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
  return (high & 0x8080808080808080ull) == 0;
}

void AppendCp932AsUtf8Plain(std::string& out, std::string_view text) {
  // ASCII reads the same in both, so only the span from the first byte that
  // is not ASCII to the byte after the last one (which may be its second
  // byte) goes through the converter; text is mostly ASCII around its
  // Japanese.
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) < 0x80) ++first;
  if (first == text.size()) {
    out.append(text);
    return;
  }
  std::size_t last = text.size();
  while (static_cast<unsigned char>(text[last - 1]) < 0x80) --last;
  const std::size_t end = std::min(text.size(), last + 1);

  Converter& c = FromCp932ToUtf8();
  if (!c.Ok()) {
    out.append(text);
    return;
  }
  out.append(text.substr(0, first));
  std::string_view cp932 = text.substr(first, end - first);
  while (!cp932.empty()) {
    const std::size_t done = c.Convert(cp932, out);
    cp932.remove_prefix(done);
    if (cp932.empty()) break;
    // Skip the character that has no Unicode form: a well-formed pair whole,
    // anything else one byte, so a following ASCII byte still shows.
    const auto lead = static_cast<unsigned char>(cp932[0]);
    const bool pair = cp932::IsLeadByte(lead) && cp932.size() > 1 && cp932::IsTrailByte(static_cast<unsigned char>(cp932[1]));
    out += kReplacement;
    cp932.remove_prefix(pair ? 2 : 1);
  }
  out.append(text.substr(end));
}

namespace {

// Up to sixteen bytes of text held in one register, the first in the low
// byte, for the last bytes of a text: read without reading past its end, and
// written out whole where the output has room to spare.
namespace held_bytes {

using Bytes = unsigned __int128;

// The bytes from `src` as an unsigned number, the first in the low byte.
template <typename Unsigned>
uint64_t Little(const unsigned char* src) {
  Unsigned word;
  std::memcpy(&word, src, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof word == 8) word = __builtin_bswap64(word);
    if constexpr (sizeof word == 4) word = __builtin_bswap32(word);
    if constexpr (sizeof word == 2) word = __builtin_bswap16(word);
  }
  return word;
}
// Sixteen bytes from `src`.
inline Bytes Load(const unsigned char* src) { return Little<uint64_t>(src) | Bytes{Little<uint64_t>(src + 8)} << 64; }
// The `count` bytes from `src` (fewer than sixteen) and zeros after them,
// read as two pieces of a fixed size that overlap where the count lies
// between, giving the same bytes at the same places.
inline Bytes LoadFew(const unsigned char* src, std::size_t count) {
  if (count >= 8) {
    const uint64_t first = Little<uint64_t>(src);
    const uint64_t last = Little<uint64_t>(src + count - 8);
    const auto shift = static_cast<unsigned>(8 * (count - 8));  // below 64
    return (first | last << shift) | Bytes{(last >> 1) >> (63 - shift)} << 64;
  }
  if (count >= 4) return Little<uint32_t>(src) | Little<uint32_t>(src + count - 4) << (8 * (count - 4));
  if (count >= 2) return Little<uint16_t>(src) | Little<uint16_t>(src + count - 2) << (8 * (count - 2));
  return count == 1 ? src[0] : 0;
}
// All sixteen bytes, the first at `dst`.
inline void Store(void* dst, Bytes bytes) {
  uint64_t low = static_cast<uint64_t>(bytes);
  uint64_t high = static_cast<uint64_t>(bytes >> 64);
  if constexpr (std::endian::native == std::endian::big) {
    low = __builtin_bswap64(low);
    high = __builtin_bswap64(high);
  }
  std::memcpy(dst, &low, sizeof low);
  std::memcpy(static_cast<char*>(dst) + 8, &high, sizeof high);
}

}  // namespace held_bytes

// What iconv makes of every single byte and every lead byte with any byte
// after it, asked once, so that long output (a harvest's millions of rows)
// is converted by lookup instead of a converter call per row. CP932 has no
// shift states, so a character's form never depends on its neighbours.
// An entry holds the UTF-8 bytes (at most three: CP932 lies within the
// Basic Multilingual Plane) and their count in the top byte; 0 means iconv
// has no form for it.
class Cp932Table {
 public:
  Cp932Table() {
    Converter& c = FromCp932ToUtf8();
    m_ok = c.Ok();
    if (!m_ok) return;
    for (int b = 0; b < 0x100; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      m_leadRow[b] = static_cast<unsigned char>(cp932::IsLeadByte(byte) ? LeadIndex(byte) : kLeadRows);
    }
    std::string out;
    for (int b = 0x80; b < 0x100; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      if (cp932::IsLeadByte(byte)) {
        FillLead(c, byte);
        continue;
      }
      const char in = static_cast<char>(b);
      out.clear();
      if (c.Convert(std::string_view(&in, 1), out) == 1) m_single[b] = Pack(out);
    }
  }

  bool Ok() const { return m_ok; }

  // Converts `text` onto `out`; with `escapes`, the ASCII characters it
  // names are written in their escaped forms.
  template <bool kEscaping>
  void Append(std::string& out, std::string_view text, const CAsciiEscapes* escapes) const {
    // The UTF-8 is made in a buffer on the stack and appended to `out` when
    // the buffer fills and at the end. Growing `out` by the worst case first
    // would fill three bytes or more for every byte of text, only to cut
    // most of them off again, and the texts are short: fields of a row.
    std::size_t widest = 3;
    if constexpr (kEscaping) widest = std::max(widest, escapes->LongestForm());
    char buffer[kBufferSize];
    char* dst = buffer;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    if (n <= (kBufferSize - kSlack) / widest) {
      // The whole text fits: most texts, in one run and its last bytes.
      if (n >= Group::kWidth) i = Run<kEscaping>(p, 0, n - Group::kWidth + 1, dst, escapes);
    } else {
      // How far past `i` a run may go before the buffer is full: a run
      // writes at most `widest` bytes for each byte it takes, takes a byte
      // past its limit (the character standing across it), and writes a
      // whole group ahead.
      const auto limit = [&](std::size_t i) {
        auto room = static_cast<std::size_t>(buffer + kBufferSize - dst);
        if (room < kFlushBelow) {
          out.append(buffer, static_cast<std::size_t>(dst - buffer));
          dst = buffer;
          room = kBufferSize;
        }
        return i + (room - Group::kWidth - 4) / widest - 4;
      };
      // The text itself, as long as a whole group can be read from it.
      const std::size_t stop = n - Group::kWidth + 1;
      while (i < stop) i = Run<kEscaping>(p, i, std::min(stop, limit(i)), dst, escapes);
      limit(0);  // room for the last bytes
    }
    if (i < n) Last<kEscaping>(p, i, n, dst, escapes);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
  }

 private:
  using Group = text_scan::ScanGroup;
  static constexpr uint32_t kReplacementEntry = 3u << 24 | 0xBDu << 16 | 0xBFu << 8 | 0xEFu;
  static constexpr std::size_t kBufferSize = 4096;
  // Room for the longest step: a group of ASCII and up to three characters
  // of the widest form, and the bytes written past them.
  static constexpr std::size_t kFlushBelow = (Group::kWidth + 4) * CAsciiEscapes::kLongestForm + Group::kWidth + 8;
  // The last bytes of a text, held in one register and converted from there.
  using Bytes = held_bytes::Bytes;
  static constexpr std::size_t kLast = sizeof(Bytes);
  static_assert(kLast >= Group::kWidth && kLast % Group::kWidth == 0);
  // What a step may write past the bytes it keeps: a group of ASCII, the
  // last bytes of a text, an escaped form of fixed length.
  static constexpr std::size_t kSlack = Group::kWidth + kLast + CAsciiEscapes::kLongestForm;

  // Converts from `i` until `limit`, where the text may not be read a group
  // ahead any more, and returns where it stopped: at `limit` or a little
  // past it, within a character or a run of ASCII that started before. A
  // group of bytes is always readable from `i` while `i < limit`, and the
  // byte after a lead byte before `limit`. Each step copies the ASCII up to
  // the next byte that needs a look, then converts that character and the
  // double-byte characters right after it: Japanese comes in runs of them
  // (names, places), ASCII in runs between (numbers, commas).
  template <bool kEscaping>
  std::size_t Run(const unsigned char* p, std::size_t i, std::size_t limit, char*& out,
                  const CAsciiEscapes* escapes) const {
    char* dst = out;
    while (i < limit) {
      std::memcpy(dst, p + i, Group::kWidth);
      const Group group(reinterpret_cast<const char*>(p + i));
      uint32_t marks = group.NonAscii();
      if constexpr (kEscaping) marks |= escapes->Marks(group);
      if (marks == 0) {
        i += Group::kWidth;
        dst += Group::kWidth;
        continue;
      }
      const auto plain = static_cast<std::size_t>(std::countr_zero(marks));
      i += plain;
      dst += plain;
      if (i >= limit) break;
      const unsigned char b = p[i];
      if constexpr (kEscaping) {
        if (b < 0x80) {
          // Only bytes that have an escaped form are marked.
          escapes->CopyForm(b, dst);
          dst += escapes->FormLength(b);
          ++i;
          continue;
        }
      }
      uint32_t entry;
      const unsigned char row = m_leadRow[b];
      if (row < kLeadRows) {
        // A character's second byte is part of it, never escaped alone.
        entry = m_pairs[row][p[i + 1]];
        if (entry != 0) [[likely]] {
          i += 2;
        } else {
          i += cp932::IsTrailByte(p[i + 1]) ? 2 : 1;
          entry = kReplacementEntry;
        }
      } else {
        entry = m_single[b] != 0 ? m_single[b] : kReplacementEntry;
        ++i;
      }
      Put(dst, entry);
      // The pairs with a form that follow, without a look at groups; any
      // other character waits for the next step.
      while (i < limit) {
        const uint32_t next = m_pairs[m_leadRow[p[i]]][p[i + 1]];
        if (next == 0) break;
        Put(dst, next);
        i += 2;
      }
    }
    out = dst;
    return i;
  }

  // Converts the last bytes of the text, from `i` to `n` (at most kLast),
  // reading nothing past them. The last kLast bytes of the text (all of a
  // shorter one, with zeros after) are held in a register, with a mark for
  // each byte that needs a look; a step copies the ASCII up to the next mark
  // out of the register. A copy of them in memory would do as well, but the
  // group read back from it waits until the stores that made it are done.
  template <bool kEscaping>
  void Last(const unsigned char* p, std::size_t i, std::size_t n, char*& out, const CAsciiEscapes* escapes) const {
    const std::size_t base = n >= kLast ? n - kLast : 0;
    Bytes held;
    uint32_t marks;
    if (n >= kLast) {
      held = held_bytes::Load(p + base);
      marks = Marks<kEscaping>(p + base, escapes);
    } else {
      held = held_bytes::LoadFew(p, n);
      unsigned char copy[kLast];
      StoreForGroups(copy, held);
      // The zeros after the text may be marked (as escaped), but a mark at
      // its end only ends a step there, as the end does.
      marks = Marks<kEscaping>(copy, escapes);
    }
    char* dst = out;
    while (true) {
      const std::size_t at = i - base;
      const uint32_t ahead = marks >> at;
      const std::size_t plain = ahead == 0 ? n - i : static_cast<std::size_t>(std::countr_zero(ahead));
      held_bytes::Store(dst, held >> (8 * at));
      dst += plain;
      i += plain;
      if (i == n) break;
      const unsigned char b = p[i];
      if constexpr (kEscaping) {
        if (b < 0x80) {
          escapes->CopyForm(b, dst);
          dst += escapes->FormLength(b);
          if (++i == n) break;
          continue;
        }
      }
      // A lead byte at the end makes no character with the byte after it.
      const unsigned char second = i + 1 < n ? p[i + 1] : 0;
      const unsigned char row = m_leadRow[b];
      uint32_t entry = m_pairs[row][second];
      std::size_t step = 2;
      if (entry == 0) {
        step = row < kLeadRows && cp932::IsTrailByte(second) ? 2 : 1;
        entry = row < kLeadRows || m_single[b] == 0 ? kReplacementEntry : m_single[b];
      }
      Put(dst, entry);
      i += step;
      while (i + 1 < n) {
        const uint32_t next = m_pairs[m_leadRow[p[i]]][p[i + 1]];
        if (next == 0) break;
        Put(dst, next);
        i += 2;
      }
      if (i == n) break;
    }
    out = dst;
  }

  // A bit for each of kLast bytes that needs a look: not ASCII, or escaped.
  template <bool kEscaping>
  static uint32_t Marks(const unsigned char* bytes, const CAsciiEscapes* escapes) {
    uint32_t marks = 0;
    for (std::size_t k = 0; k < kLast; k += Group::kWidth) {
      const Group group(reinterpret_cast<const char*>(bytes + k));
      uint32_t some = group.NonAscii();
      if constexpr (kEscaping) some |= escapes->Marks(group);
      marks |= some << k;
    }
    return marks;
  }

  // Stores `bytes` so that the groups read back from them get their bytes
  // from the store itself, without waiting for it to reach memory.
  static void StoreForGroups(unsigned char* dst, Bytes bytes) {
#if defined(__SSE2__)
    static_assert(Group::kWidth == 16 && std::endian::native == std::endian::little);
    const __m128i block = _mm_set_epi64x(static_cast<int64_t>(bytes >> 64), static_cast<int64_t>(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), block);
#else
    static_assert(Group::kWidth == 8);
    held_bytes::Store(dst, bytes);  // a word for each group
#endif
  }
  // Writes the UTF-8 bytes of a table entry (none for 0) and steps past them.
  static void Put(char*& dst, uint32_t entry) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(dst, &entry, 4);  // the count byte is overwritten next
    } else {
      dst[0] = static_cast<char>(entry);
      dst[1] = static_cast<char>(entry >> 8);
      dst[2] = static_cast<char>(entry >> 16);
    }
    dst += entry >> 24;
  }

  static std::size_t LeadIndex(unsigned char b) { return b <= 0x9F ? b - 0x81 : b - 0xE0 + 0x1F; }

  // The row of one lead byte: all its pairs go to iconv in one text, taken
  // up again after each pair it has no form for, so that the table costs a
  // few hundred converter calls rather than one for each pair. A second
  // byte outside the trail range makes no pair with it (iconv agrees, and
  // a test holds the two together).
  void FillLead(Converter& c, unsigned char lead) {
    std::string pairs;
    for (int t = 0; t < 0x100; ++t) {
      if (!cp932::IsTrailByte(static_cast<unsigned char>(t))) continue;
      pairs.push_back(static_cast<char>(lead));
      pairs.push_back(static_cast<char>(t));
    }
    uint32_t* const row = m_pairs[LeadIndex(lead)];
    std::string out;
    std::size_t at = 0;
    while (at < pairs.size()) {
      out.clear();
      const std::size_t done = c.Convert(std::string_view(pairs).substr(at), out);
      // Each pair is one character, so the output splits at the lead
      // bytes of UTF-8; should it not, the row is asked pair by pair.
      std::size_t o = 0;
      for (std::size_t k = 0; k < done / 2; ++k) {
        const std::size_t length = Utf8Length(out, o);
        if (length == 0) return FillLeadPairByPair(c, lead);
        row[static_cast<unsigned char>(pairs[at + 2 * k + 1])] = Pack(out.substr(o, length));
        o += length;
      }
      if (done % 2 != 0 || o != out.size()) return FillLeadPairByPair(c, lead);
      at += done + 2;  // past the pair that stopped it
    }
  }

  void FillLeadPairByPair(Converter& c, unsigned char lead) {
    std::string out;
    for (int t = 0; t < 0x100; ++t) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(t)};
      out.clear();
      m_pairs[LeadIndex(lead)][t] = c.Convert(std::string_view(pair, 2), out) == 2 ? Pack(out) : 0;
    }
  }

  // The byte count of the UTF-8 character at `o`, 0 when there is none.
  static std::size_t Utf8Length(const std::string& utf8, std::size_t o) {
    if (o >= utf8.size()) return 0;
    const auto b = static_cast<unsigned char>(utf8[o]);
    const std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    return o + length <= utf8.size() ? length : 0;
  }

  static uint32_t Pack(const std::string& utf8) {
    if (utf8.empty() || utf8.size() > 3) return 0;
    uint32_t entry = static_cast<uint32_t>(utf8.size()) << 24;
    for (std::size_t k = 0; k < utf8.size(); ++k) entry |= uint32_t{static_cast<unsigned char>(utf8[k])} << (8 * k);
    return entry;
  }

  static constexpr std::size_t kLeadRows = 0x1F + 0x1D;

  bool m_ok = false;
  uint32_t m_single[256] = {};
  // The pairs of each lead byte, and a last row of zeros for every other
  // byte, so that a look for a pair needs no test for its first byte.
  uint32_t m_pairs[kLeadRows + 1][256] = {};
  unsigned char m_leadRow[256] = {};
};


const Cp932Table& TheCp932Table() {
  static const Cp932Table table;
  return table;
}

}  // namespace

void AppendCp932AsUtf8(std::string& out, std::string_view text) {
  // ASCII reads the same in both: the short ASCII texts of a row (a number,
  // a kind) go as they are, without the converter's set-up.
  constexpr std::size_t kShort = 32;
  if (text.size() <= kShort && IsAscii(text)) {
    out.append(text);
    return;
  }
  // The table asks iconv for every character once (about a millisecond),
  // which pays only in bulk: the first texts of a run, all a single lookup
  // prints, go to iconv whole.
  constexpr std::size_t kTableAfter = 64 * 1024;
  static std::atomic<std::size_t> s_converted{0};
  if (s_converted.load(std::memory_order_relaxed) < kTableAfter) {
    s_converted.fetch_add(text.size(), std::memory_order_relaxed);
    AppendCp932AsUtf8Plain(out, text);
    return;
  }
  AppendCp932AsUtf8ByTable(out, text);
}

void AppendCp932AsUtf8ByTable(std::string& out, std::string_view text) {
  const Cp932Table& table = TheCp932Table();
  if (table.Ok()) {
    table.Append<false>(out, text, nullptr);
  } else {
    AppendCp932AsUtf8Plain(out, text);
  }
}

CAsciiEscapes::CAsciiEscapes(const std::function<std::string(unsigned char)>& form) {
  for (int b = 0; b < 0x80; ++b) {
    const std::string text = form(static_cast<unsigned char>(b));
    if (text.size() > kLongestForm) throw std::invalid_argument("an escaped form longer than the conversion makes room for");
    std::memcpy(m_forms[b].data(), text.data(), text.size());
    m_lengths[b] = static_cast<unsigned char>(text.size());
    m_longest = std::max(m_longest, text.size());
  }
  while (m_below < 0x80 && m_lengths[m_below] != 0) ++m_below;
  for (int b = m_below; b < 0x80; ++b) {
    if (m_lengths[b] == 0) continue;
    if (m_others.size() == kMostSingleBytes) {
      throw std::invalid_argument("more escaped ASCII bytes than a group scan looks for");
    }
    m_others.push_back(static_cast<char>(b));
  }
}

uint32_t CAsciiEscapes::Marks(const text_scan::ScanGroup& group) const {
  uint32_t marks = m_below > 0 ? group.Below(m_below) : 0;
  for (const char c : m_others) marks |= group.Match(c);
  return marks;
}

void AppendCp932AsUtf8Escaped(std::string& out, std::string_view text, const CAsciiEscapes& escapes) {
  const Cp932Table& table = TheCp932Table();
  if (table.Ok()) {
    table.Append<true>(out, text, &escapes);
    return;
  }
  // Without a converter every byte that is not ASCII shows as it is, so
  // the characters are found by their lead bytes.
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80 && !escapes.Form(b).empty()) {
      out.append(escapes.Form(b));
      ++i;
      continue;
    }
    const std::size_t length = cp932::IsLeadByte(b) && i + 1 < text.size() && cp932::IsTrailByte(static_cast<unsigned char>(text[i + 1])) ? 2 : 1;
    AppendCp932AsUtf8Plain(out, text.substr(i, length));
    i += length;
  }
}

std::string Cp932ToUtf8(std::string_view text) {
  std::string out;
  AppendCp932AsUtf8(out, text);
  return out;
}

namespace {

// What iconv makes of each character of the Basic Multilingual Plane, asked
// once, when the character is first met, so that bulk text (a harvested
// UTF-8 file, line by line) goes to CP932 by lookup instead of a converter
// call per line. A text uses a few thousand characters of the plane's
// 65,536: asking them all first took longer than converting a file of
// megabytes, on a thread the others waited for. Every character is asked,
// not only those that CP932's own codes read back to: iconv gives a
// few characters the code of another as well (FULLWIDTH TILDE the 81 60 of
// WAVE DASH, YEN SIGN the 5C of the backslash), which only asking each one
// finds. CP932 has no shift states, so a character's form never depends on
// its neighbours.
//
// An entry holds the CP932 bytes, the first in the low byte (a second byte
// is never 0); 0 means that iconv refuses the character, kAskIconv that it
// gives some other form (nothing at all, or more than two bytes), which is
// then asked of iconv each time, and kUnasked that it has not been asked yet.
// Entries are read and written as atomics: the workers of a harvest fill
// the same table, each with iconv's one answer. Characters above the plane are refused:
// CP932 has none of them (iconv drops some, the tag characters, rather than
// refuse them, which would lose them from a harvested line; the plain form
// refuses them too).
//
// The characters of two bytes in UTF-8 are found by their code point; those
// of three by the bits their bytes carry as they lie (ThreeByteIndex), which
// leaves holes in that table but spares the work of packing the bits
// together for every character of Japanese text. Overlong forms and
// surrogates have no entry there, so their refusal costs no test.
class UnicodeToCp932Table {
 public:
  // Out of line, so that the look for the table that every conversion
  // makes stays a test of its guard.
  [[gnu::noinline]] UnicodeToCp932Table() {
    Converter& c = FromUtf8ToCp932();
    if (!c.Ok()) return;
    // ASCII is copied as it stands, which holds only if iconv keeps every
    // ASCII character as it is.
    for (int cp = 0; cp < 0x80; ++cp) {
      const char in = static_cast<char>(cp);
      char form[8];
      if (c.ConvertCharacter(std::string_view(&in, 1), form, sizeof form) != 1 || form[0] != in) return;
    }
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;  // no characters: no entry
      Entry(cp) = kUnasked;
    }
    m_ok = true;
  }

  bool Ok() const { return m_ok; }

  // UTF-8 to CP932 as Utf8ToCp932Plain converts it. `out` is made as long
  // as the text and a group more, written from its start (a character of
  // the table never takes more bytes in CP932 than in UTF-8) and cut to
  // what was written, so that a string used again keeps its storage.
  bool FromUtf8(std::string_view text, std::string& out) const {
    out.resize(text.size() + kSlack);
    char* dst = out.data();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = s + text.size();
    // The text itself while more than a group lies ahead, then its last
    // bytes (a group at most) from a copy with zeros after them: each step
    // reads a group, or a character, without a test for the end, and a
    // character cut short by the end meets zeros, which are no part of one.
    unsigned char last[2 * Group::kWidth];
    held_bytes::Store(last + Group::kWidth, 0);
    const unsigned char* rest = last;
    const unsigned char* restEnd;
    if (text.size() >= Group::kWidth) {
      dst = Run<false>(s, end - Group::kWidth, out, dst);
      if (dst == nullptr) return false;
      // The text's last group, which ends with what is left of it.
      held_bytes::Store(last, held_bytes::Load(end - Group::kWidth));
      rest = last + Group::kWidth - (end - s);
      restEnd = last + Group::kWidth;
    } else {
      held_bytes::Store(last, held_bytes::LoadFew(s, text.size()));
      restEnd = last + text.size();
    }
    dst = Run<true>(rest, restEnd, out, dst);
    if (dst == nullptr) return false;
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return true;
  }

  // UTF-16LE to CP932 as Utf16LeToCp932Plain converts it, `out` made as in
  // FromUtf8 (a unit of two bytes gives at most two).
  bool FromUtf16Le(std::string_view text, std::string& out) const {
    const std::size_t n = text.size();
    if (n % 2 != 0) return false;  // a unit cut short, which iconv refuses
    out.resize(n + kSlack);
    char* dst = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < n; i += 2) {
      const char32_t unit = p[i] | char32_t{p[i + 1]} << 8;
      if (unit < 0x80) {
        *dst++ = static_cast<char>(unit);
        continue;
      }
      std::size_t length = 2;
      uint16_t entry = kAskIconv;
      if (unit >= 0xD800 && unit <= 0xDFFF) {
        // A pair, a character above the plane; a half alone is none.
        if (unit >= 0xDC00 || n - i < 4) return false;
        const char32_t low = p[i + 2] | char32_t{p[i + 3]} << 8;
        if (low < 0xDC00 || low > 0xDFFF) return false;
        length = 4;
      } else {
        entry = EntryOf(unit);
      }
      if (entry == 0) return false;
      if (entry == kAskIconv) [[unlikely]] {
        dst = AppendAsked(FromUtf16ToCp932(), text.substr(i, length), n - i - length, out, dst);
        if (dst == nullptr) return false;
      } else {
        Put(dst, entry);
      }
      i += length - 2;
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return true;
  }

 private:
  using Group = text_scan::ScanGroup;
  static constexpr uint16_t kAskIconv = 0xFFFF;  // FF is never a second byte
  static constexpr uint16_t kUnasked = 0xFF00;
  // Room past the bytes a conversion keeps: a group of ASCII, the last
  // bytes of a text, a character's two bytes.
  static constexpr std::size_t kSlack = std::max(Group::kWidth, sizeof(held_bytes::Bytes));

  // Converts from `s` as long as it lies before `stop`, and returns where
  // the output got to, or nullptr when the text does not convert. Every
  // step may read a group past `s`. Without kLast the text goes on after
  // `stop`, and a step may end past it (at most a group); with kLast it
  // ends at `stop`, and zeros follow.
  template <bool kLast>
  char* Run(const unsigned char*& s, const unsigned char* stop, std::string& out, char* dst) const {
    while (s < stop) {
      // The ASCII up to the next byte that is not, a group at a time (the
      // group read once: it is looked at before it is copied).
      uint64_t marks = Group(reinterpret_cast<const char*>(s)).NonAscii();
      std::memcpy(dst, s, Group::kWidth);
      if constexpr (kLast) marks |= uint64_t{1} << (stop - s);
      if (marks == 0) {
        s += Group::kWidth;
        dst += Group::kWidth;
        continue;
      }
      const auto plain = static_cast<std::size_t>(std::countr_zero(marks));
      s += plain;
      dst += plain;
      if (s >= stop) break;
      // Then the characters that are not ASCII, as long as they follow one
      // another without a look at groups: Japanese comes in runs of them,
      // three bytes each in UTF-8 and two in CP932, which a step takes
      // with one test of the four bytes it reads.
      do {
        const uint32_t bytes = held_bytes::Little<uint32_t>(s);
        if ((bytes & 0xC0C0F0) == 0x8080E0) [[likely]] {
          // 1110aaaa 10bbbbbb 10cccccc: m_three[aaaa cccccc00bbbbbb]. The
          // entry is written before it is looked at; a step that takes
          // another way writes over it.
          const unsigned entry = Load(m_three[(bytes & 0x0F) << 14 | (bytes >> 8 & 0x3F3F)]);
          dst[0] = static_cast<char>(entry);
          dst[1] = static_cast<char>(entry >> 8);
          // Two bytes, their second not FF: neither kUnasked nor kAskIconv.
          if (entry - 0x100 < kUnasked - 0x100) [[likely]] {
            dst += 2;
            s += 3;
            continue;
          }
        } else if (static_cast<unsigned char>(bytes) < 0x80) {
          break;
        }
        dst = Character<kLast>(s, stop, out, dst);
        if (dst == nullptr) return nullptr;
      } while (s < stop && *s >= 0x80);
    }
    return dst;
  }

  // Converts the character at `s` (not ASCII) in Run, whatever its kind,
  // and steps past it; nullptr when it does not convert.
  template <bool kLast>
  char* Character(const unsigned char*& s, const unsigned char* stop, std::string& out, char* dst) const {
    const unsigned b = *s;
    std::size_t length;
    uint16_t entry;
    if (b - 0xE0 < 0x10) {
      const unsigned tail = (s[1] | s[2] << 8) ^ 0x8080;
      if ((tail & 0xC0C0) != 0) return nullptr;
      entry = Load(m_three[(b & 0x0F) << 14 | tail]);
      length = 3;
      if (entry == kUnasked) entry = Ask((b & 0x0F) << 12 | (tail & 0x3F) << 6 | tail >> 8);
    } else if (b - 0xC2 < 0x1E) {
      const unsigned tail = s[1] ^ 0x80;
      if (tail >= 0x40) return nullptr;
      entry = Load(m_two[(b & 0x1F) << 6 | tail]);
      length = 2;
      if (entry == kUnasked) entry = Ask((b & 0x1F) << 6 | tail);
    } else {
      // Four bytes, a character above the plane, which CP932 lacks; or no
      // character.
      return nullptr;
    }
    if (entry == 0) return nullptr;
    if (entry == kAskIconv) {
      // What is left of the text after the character: without kLast, a
      // group goes on past `stop`.
      const std::size_t left = static_cast<std::size_t>(stop - s) + (kLast ? 0 : Group::kWidth) - length;
      dst = AppendAsked(FromUtf8ToCp932(), std::string_view(reinterpret_cast<const char*>(s), length), left, out, dst);
      if (dst == nullptr) return nullptr;
    } else {
      Put(dst, entry);
    }
    s += length;
    return dst;
  }

  // The place of a character of three bytes in m_three: the low bits of
  // its first byte, then those of its third and its second, as they lie in
  // the bytes once their marks are taken off.
  static std::size_t ThreeByteIndex(char32_t cp) { return (cp >> 12) << 14 | (cp & 0x3F) << 8 | (cp >> 6 & 0x3F); }

  uint16_t& Entry(char32_t cp) const { return cp < 0x800 ? m_two[cp] : m_three[ThreeByteIndex(cp)]; }
  static uint16_t Load(uint16_t& entry) { return std::atomic_ref<uint16_t>(entry).load(std::memory_order_relaxed); }

  // The entry of `cp` (not ASCII), asked of iconv when it has not been.
  uint16_t EntryOf(char32_t cp) const {
    const uint16_t entry = Load(Entry(cp));
    return entry == kUnasked ? Ask(cp) : entry;
  }

  // Asks iconv for the form of `cp` and keeps it in its entry. Another
  // thread asking at the same time gets the same answer and keeps it too.
  [[gnu::noinline]] uint16_t Ask(char32_t cp) const {
    char utf8[3];
    const std::size_t length = PutUtf8(cp, utf8);
    char form[8];
    const int got = FromUtf8ToCp932().ConvertCharacter(std::string_view(utf8, length), form, sizeof form);
    const auto first = static_cast<unsigned char>(form[0]);
    const auto second = static_cast<unsigned char>(form[1]);
    uint16_t entry = kAskIconv;
    if (got < 0) entry = 0;
    if (got == 1 && first != 0) entry = first;
    if (got == 2 && second != 0) entry = static_cast<uint16_t>(first | second << 8);
    std::atomic_ref<uint16_t>(Entry(cp)).store(entry, std::memory_order_relaxed);
    return entry;
  }

  static std::size_t PutUtf8(char32_t cp, char* dst) {
    if (cp < 0x80) {
      dst[0] = static_cast<char>(cp);
      return 1;
    }
    if (cp < 0x800) {
      dst[0] = static_cast<char>(0xC0 | cp >> 6);
      dst[1] = static_cast<char>(0x80 | (cp & 0x3F));
      return 2;
    }
    dst[0] = static_cast<char>(0xE0 | cp >> 12);
    dst[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    dst[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }

  // 4 when `p` begins a four-byte character by IsValidUtf8's rule, else 0.
  // The three bytes after its first can be read.
  static std::size_t FourByteLength(const unsigned char* p) {
    if (p[0] < 0xF0 || p[0] > 0xF4) return 0;
    const unsigned char low = p[0] == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = p[0] == 0xF4 ? 0x8F : 0xBF;
    if (p[1] < low || p[1] > high || (p[2] ^ 0x80) >= 0x40 || (p[3] ^ 0x80) >= 0x40) return 0;
    return 4;
  }

  static void Put(char*& dst, uint16_t entry) {
    dst[0] = static_cast<char>(entry);
    dst[1] = static_cast<char>(entry >> 8);
    dst += entry > 0xFF ? 2 : 1;
  }

  // Appends iconv's form of one `character` that the table does not hold
  // at `dst`, with room kept for `left` bytes of text after it, and returns
  // where the output got to; nullptr when iconv refuses it.
  [[gnu::noinline]] static char* AppendAsked(Converter& c, std::string_view character, std::size_t left,
                                             std::string& out, char* dst) {
    std::string form;
    if (!c.Ok() || c.Convert(character, form) != character.size()) return nullptr;
    const auto at = static_cast<std::size_t>(dst - out.data());
    if (out.size() < at + form.size() + left + kSlack) out.resize(at + form.size() + left + kSlack);
    dst = out.data() + at;
    std::memcpy(dst, form.data(), form.size());
    return dst + form.size();
  }

  // Filled as characters are met, by whichever thread meets them.
  alignas(std::atomic_ref<uint16_t>::required_alignment) mutable uint16_t m_three[0x10 << 14] = {};
  alignas(std::atomic_ref<uint16_t>::required_alignment) mutable uint16_t m_two[0x800] = {};
  bool m_ok = false;
};

// The table, made on first use and never destroyed (workers may still be
// converting while the process ends). It lives on the heap, so that a
// process that never converts bulk to CP932 keeps its half a megabyte of
// address space (a limit on that space is part of how a run out of memory
// is tested); without the memory for it, iconv converts.
[[gnu::always_inline]] inline const UnicodeToCp932Table* TheUnicodeToCp932Table() {
  static const UnicodeToCp932Table* const table = new (std::nothrow) UnicodeToCp932Table;
  return table;
}

// Whether a conversion to CP932 of `bytes` more goes by the table. The
// table takes half a megabyte and asks iconv about each character it meets:
// the first texts of a process, a name typed on the command line or a few
// strings in a dictionary file, go to iconv whole, bulk by the table.
bool Cp932ByTable(std::size_t bytes) {
  constexpr std::size_t kTableAfter = 16 * 1024;
  static std::atomic<std::size_t> s_converted{0};
  if (s_converted.load(std::memory_order_relaxed) >= kTableAfter) return true;
  s_converted.fetch_add(bytes, std::memory_order_relaxed);
  return false;
}

}  // namespace

bool Utf8ToCp932(std::string_view utf8, std::string& out) {
  return Cp932ByTable(utf8.size()) ? Utf8ToCp932ByTable(utf8, out) : Utf8ToCp932Plain(utf8, out);
}

bool Utf8ToCp932ByTable(std::string_view utf8, std::string& out) {
  const UnicodeToCp932Table* const table = TheUnicodeToCp932Table();
  return table != nullptr && table->Ok() ? table->FromUtf8(utf8, out) : Utf8ToCp932Plain(utf8, out);
}

bool Utf8ToCp932Plain(std::string_view utf8, std::string& out) {
  // A character above the Basic Multilingual Plane (four bytes in UTF-8)
  // has no CP932 form; iconv would drop the tag characters without a word.
  if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xF0; })) {
    out.clear();
    return false;
  }
  return ConvertAll(FromUtf8ToCp932(), utf8, out);
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > n) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (c < 0x80 || c > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

std::size_t Utf16ToUtf8(std::string_view utf16, bool bigEndian, std::string& out) {
  const auto unitAt = [&](std::size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(utf16[i]);
    const auto b = static_cast<unsigned char>(utf16[i + 1]);
    return bigEndian ? (uint32_t{a} << 8 | b) : (uint32_t{b} << 8 | a);
  };
  const auto append = [&out](uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  };
  std::size_t i = 0;
  while (i + 2 <= utf16.size()) {
    const uint32_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 4 > utf16.size()) break;  // its partner is in the next piece
      const uint32_t next = unitAt(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        i += 4;
        continue;
      }
      append(0xFFFD);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append(0xFFFD);
    } else {
      append(unit);
    }
    i += 2;
  }
  return i;
}

bool Utf16LeToCp932(std::string_view utf16le, std::string& out) {
  return Cp932ByTable(utf16le.size()) ? Utf16LeToCp932ByTable(utf16le, out) : Utf16LeToCp932Plain(utf16le, out);
}

bool Utf16LeToCp932ByTable(std::string_view utf16le, std::string& out) {
  const UnicodeToCp932Table* const table = TheUnicodeToCp932Table();
  return table != nullptr && table->Ok() ? table->FromUtf16Le(utf16le, out) : Utf16LeToCp932Plain(utf16le, out);
}

bool Utf16LeToCp932Plain(std::string_view utf16le, std::string& out) {
  return ConvertAll(FromUtf16ToCp932(), utf16le, out);
}

}  // namespace numora
