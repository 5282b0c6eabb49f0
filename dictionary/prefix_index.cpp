#include "prefix_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace numora {

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr uint32_t Power10(std::size_t n) {
  uint32_t power = 1;
  for (std::size_t i = 0; i < n; ++i) power *= 10;
  return power;
}

// Where the n-digit texts begin in the short table: after the 10 + 100 + ...
// texts of fewer digits.
constexpr uint32_t ShortStart(std::size_t n) {
  uint32_t start = 0;
  for (std::size_t l = 1; l < n; ++l) start += Power10(l);
  return start;
}

// Eight bytes as one number, the first in the lowest byte.
inline uint64_t Load8(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

constexpr uint64_t kEveryByte = 0x0101010101010101;

// How many of the eight bytes at `bytes` are digits before the first that is
// not. A byte's high half must be 3 and it must stay so when 6 is added to
// it; a carry out of a byte of another kind only reaches the bytes after it.
inline std::size_t LeadingDigits8(const char* bytes) {
  const uint64_t word = Load8(bytes);
  const uint64_t high = 0xF0 * kEveryByte;
  const uint64_t three = 0x30 * kEveryByte;
  const uint64_t other = ((word & high) ^ three) | (((word + 6 * kEveryByte) & high) ^ three);
  return other == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(other)) / 8;
}

// The value of the first n (1 to 8) bytes at `bytes`, all digits: moved to
// the end of eight bytes behind leading zeros, then added up in pairs, fours
// and eights.
inline uint64_t ValueOf8(const char* bytes, std::size_t n) {
  uint64_t word = Load8(bytes);
  if (n < 8) word = word << (8 * (8 - n)) | (0x30 * kEveryByte) >> (8 * n);
  word -= 0x30 * kEveryByte;
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
  return (word * 10000 + (word >> 32)) & 0xFFFFFFFF;
}

// A group this small is scanned; a larger one is searched by halves once for
// each length, so that no arrangement of keys makes a lookup long.
constexpr uint32_t kScanLimit = 24;

}  // namespace

bool CPrefixIndex::Holds(std::string_view key) {
  if (key.empty() || key.size() > kMaxDigits) return false;
  return std::all_of(key.begin(), key.end(), IsDigit);
}

void CPrefixIndex::Clear() {
  m_bBuilt = false;
  m_groupDigits = 0;
  m_longest = 0;
  m_short = {};
  std::fill(std::begin(m_blocks), std::end(m_blocks), kNoBlock);
  m_blockSpan = 0;
  m_blockDigits = {};
  m_groups = {};
  m_longer = {};
  m_pending = {};
  m_next = {};
}

void CPrefixIndex::Begin(uint32_t count) {
  // About as many groups as keys, so that a group holds a few longer keys
  // (most numbers share their first digit, which the count allows for).
  m_groupDigits = 3;
  while (m_groupDigits < kMaxGroupDigits && Power10(m_groupDigits - 1) < count / 4) ++m_groupDigits;
  m_short.assign(ShortStart(m_groupDigits), kNoKey);
  m_blockSpan = Power10(m_groupDigits - 1);
  m_pending.reserve(count);
}

uint32_t CPrefixIndex::MakeGroup(uint64_t head) {
  const uint32_t digit = static_cast<uint32_t>(head / m_blockSpan);
  uint32_t& block = m_blocks[digit];
  if (block == kNoBlock) {
    block = static_cast<uint32_t>(m_blockDigits.size());
    m_blockDigits.push_back(static_cast<uint8_t>(digit));
    // With room for the group End puts at the end, so that most indexes,
    // whose keys all begin with one digit, hold their groups where they
    // were first made.
    m_groups.reserve(m_groups.size() + m_blockSpan + 1);
    m_groups.resize(m_groups.size() + m_blockSpan, Group{0, kNoKey, 0, 0, 0});
  }
  return block * m_blockSpan + static_cast<uint32_t>(head % m_blockSpan);
}

void CPrefixIndex::FetchGroup(std::string_view key) const {
  if (key.size() < m_groupDigits || key.size() > kMaxDigits) return;
  uint64_t value = 0;
  for (std::size_t i = 0; i < m_groupDigits; ++i) value = value * 10 + static_cast<uint64_t>(key[i] - '0');
  const uint64_t digit = value / m_blockSpan;
  if (digit > 9 || m_blocks[digit] == kNoBlock) return;
  __builtin_prefetch(&m_groups[m_blocks[digit] * m_blockSpan + value % m_blockSpan]);
}

void CPrefixIndex::Add(std::string_view key, uint32_t index) {
  if (!Holds(key)) return;
  m_longest = std::max(m_longest, key.size());
  uint64_t value = 0;
  const std::size_t head = std::min(key.size(), m_groupDigits);
  for (std::size_t i = 0; i < head; ++i) value = value * 10 + static_cast<uint64_t>(key[i] - '0');
  if (key.size() < m_groupDigits) {
    m_short[ShortStart(key.size()) + value] = Found(index, key.size());
  } else if (key.size() == m_groupDigits) {
    m_groups[MakeGroup(value)].found = Found(index, key.size());
  } else {
    uint64_t rest = 0;
    for (std::size_t i = m_groupDigits; i < key.size(); ++i) rest = rest * 10 + static_cast<uint64_t>(key[i] - '0');
    const uint32_t group = MakeGroup(value);
    const uint32_t next = static_cast<uint32_t>(key[m_groupDigits] - '0');
    m_pending.push_back({Code(key.size(), rest), group, index});
    if (key.size() == m_groupDigits + 1) {
      m_groups[group].next |= uint32_t{1} << next;
    } else {
      const uint32_t second = static_cast<uint32_t>(key[m_groupDigits + 1] - '0');
      m_groups[group].pairs |= uint64_t{1} << PairBit(next, second);
    }
  }
}

void CPrefixIndex::End() {
  // A text of n digits that is no key itself takes the longest key that
  // begins its first n - 1 digits.
  for (std::size_t n = 2; n < m_groupDigits; ++n) {
    for (uint32_t t = 0; t < Power10(n); ++t) {
      uint32_t& found = m_short[ShortStart(n) + t];
      if (found == kNoKey) found = m_short[ShortStart(n - 1) + t / 10];
    }
  }
  const uint32_t groups = static_cast<uint32_t>(m_groups.size());
  for (uint32_t g = 0; g < groups; ++g) {
    const uint32_t head = m_blockDigits[g / m_blockSpan] * m_blockSpan + g % m_blockSpan;
    if (m_groups[g].found == kNoKey) m_groups[g].found = m_short[ShortStart(m_groupDigits - 1) + head / 10];
  }
  m_groups.push_back(Group{0, kNoKey, 0, 0, 0});

  // The keys of g + 1 digits in the order of their groups and last digits,
  // placed in the same pass that counts the longer keys of each group.
  for (uint32_t g = 0; g < groups; ++g) {
    m_groups[g + 1].nextStart = m_groups[g].nextStart + NextDigitCount(m_groups[g].next);
  }
  m_next.resize(m_groups[groups].nextStart);
  const std::size_t nextLength = m_groupDigits + 1;
  for (const Pending& p : m_pending) {
    if (CodeLength(p.code) != nextLength) {
      ++m_groups[p.group + 1].start;
      continue;
    }
    const Group& group = m_groups[p.group];
    const auto digit = static_cast<uint32_t>(CodeRest(p.code));
    m_next[group.nextStart + NextDigitCount(group.next & ((uint32_t{1} << digit) - 1))] = p.index;
  }

  // The keys of g + 2 digits or more by group (a counting sort), then by
  // code within each.
  for (uint32_t g = 0; g < groups; ++g) {
    const uint32_t count = m_groups[g + 1].start;
    m_groups[g].next |= std::min(count, kManyLonger) << kCountShift;
    m_groups[g + 1].start += m_groups[g].start;
  }
  std::vector<uint32_t> next(groups);
  for (uint32_t g = 0; g < groups; ++g) next[g] = m_groups[g].start;
  m_longer.resize(m_groups[groups].start);
  for (const Pending& p : m_pending) {
    if (CodeLength(p.code) == nextLength) continue;
    m_longer[next[p.group]++] = {p.index, static_cast<uint32_t>(p.code), static_cast<uint32_t>(p.code >> 32)};
  }
  for (uint32_t g = 0; g < groups; ++g) {
    if (m_groups[g + 1].start - m_groups[g].start > 1) {
      std::sort(m_longer.begin() + m_groups[g].start, m_longer.begin() + m_groups[g + 1].start,
                [](const Longer& a, const Longer& b) { return a.WholeCode() < b.WholeCode(); });
    }
  }
  m_pending = {};
  m_bBuilt = true;
}

CPrefixIndex::Match CPrefixIndex::LongestPrefix(std::string_view text) const {
  const std::size_t limit = std::min(text.size(), m_longest);
  const std::size_t g = m_groupDigits;
  uint64_t head = 0;
  std::size_t digits = 0;
  if (text.size() >= 8) {
    digits = std::min(LeadingDigits8(text.data()), std::min(limit, g));
    if (digits > 0) head = ValueOf8(text.data(), digits);
  } else {
    for (; digits < std::min(limit, g) && IsDigit(text[digits]); ++digits) {
      head = head * 10 + static_cast<uint64_t>(text[digits] - '0');
    }
  }
  if (digits == 0) return {};
  if (digits < g) return Unpack(m_short[ShortStart(digits) + head]);

  // A first digit without a block begins no key of g digits or more.
  const uint32_t first = static_cast<uint32_t>(text[0] - '0');
  const uint32_t block = m_blocks[first];
  if (block == kNoBlock) return Unpack(m_short[ShortStart(g - 1) + head / 10]);
  const Group& group = m_groups[block * m_blockSpan + (static_cast<uint32_t>(head) - first * m_blockSpan)];
  if (limit == g || !IsDigit(text[g])) return Unpack(group.found);
  // Most numbers go on with digits that no longer key of the group has, and
  // are answered from the group alone.
  const uint32_t next = static_cast<uint32_t>(text[g] - '0');
  if (limit > g + 1 && IsDigit(text[g + 1]) &&
      (group.pairs >> PairBit(next, static_cast<uint32_t>(text[g + 1] - '0')) & 1) != 0) {
    const Match match = LongerKey(group, text, limit);
    if (match.index != kNone) return match;
  }
  if ((group.next >> next & 1) == 0) return Unpack(group.found);
  return {m_next[group.nextStart + NextDigitCount(group.next & ((uint32_t{1} << next) - 1))], g + 1};
}

uint32_t CPrefixIndex::LongerCount(const Group& group) const {
  const uint32_t count = group.next >> kCountShift;
  return count < kManyLonger ? count : (&group)[1].start - group.start;
}

CPrefixIndex::Match CPrefixIndex::LongerKey(const Group& group, std::string_view text, std::size_t limit) const {
  const std::size_t g = m_groupDigits;
  // The code each longer leading part of the text would have.
  uint64_t wanted[kMaxDigits + 1];
  uint64_t rest = 0;
  std::size_t n = g;
  for (; n < limit && IsDigit(text[n]); ++n) {
    rest = rest * 10 + static_cast<uint64_t>(text[n] - '0');
    wanted[n + 1] = Code(n + 1, rest);
  }
  const std::size_t longest = n;
  const uint32_t begin = group.start;
  const uint32_t count = LongerCount(group);
  if (count <= kScanLimit) {
    for (uint32_t i = begin; i < begin + count; ++i) {
      const uint64_t code = m_longer[i].WholeCode();
      const std::size_t length = CodeLength(code);
      if (length <= longest && code == wanted[length]) return {m_longer[i].index, length};
    }
  } else {
    const auto first = m_longer.begin() + begin;
    const auto last = first + count;
    for (std::size_t length = longest; length > g + 1; --length) {
      const auto found = std::lower_bound(first, last, wanted[length],
                                          [](const Longer& l, uint64_t code) { return l.WholeCode() < code; });
      if (found != last && found->WholeCode() == wanted[length]) return {found->index, length};
    }
  }
  return {};
}

}  // namespace numora
