#include "prefix_index.h"

#include <algorithm>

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
  m_groups = {};
  m_codes = {};
  m_codeIndex = {};
  m_pending = {};
}

void CPrefixIndex::Begin(uint32_t count) {
  // About as many groups as keys, so that a group holds a few longer keys
  // (most numbers share their first digit, which the count allows for).
  m_groupDigits = 3;
  while (m_groupDigits < kMaxGroupDigits && Power10(m_groupDigits - 1) < count / 4) ++m_groupDigits;
  m_short.assign(ShortStart(m_groupDigits), kNoKey);
  m_groups.assign(Power10(m_groupDigits) + 1, Group{0, kNoKey});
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
    m_groups[value].found = Found(index, key.size());
  } else {
    uint64_t rest = 0;
    for (std::size_t i = m_groupDigits; i < key.size(); ++i) rest = rest * 10 + static_cast<uint64_t>(key[i] - '0');
    m_pending.push_back({static_cast<uint32_t>(value), Code(key.size(), rest), index});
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
  const uint32_t groups = Power10(m_groupDigits);
  for (uint32_t g = 0; g < groups; ++g) {
    if (m_groups[g].found == kNoKey) m_groups[g].found = m_short[ShortStart(m_groupDigits - 1) + g / 10];
  }

  // The longer keys by group (a counting sort), then by code within each.
  for (const Pending& p : m_pending) ++m_groups[p.group + 1].start;
  for (uint32_t g = 0; g < groups; ++g) m_groups[g + 1].start += m_groups[g].start;
  std::vector<uint32_t> next(groups);
  for (uint32_t g = 0; g < groups; ++g) next[g] = m_groups[g].start;
  std::vector<std::pair<uint64_t, uint32_t>> placed(m_pending.size());
  for (const Pending& p : m_pending) placed[next[p.group]++] = {p.code, p.index};
  m_pending = {};
  for (uint32_t g = 0; g < groups; ++g) {
    if (m_groups[g + 1].start - m_groups[g].start > 1) {
      std::sort(placed.begin() + m_groups[g].start, placed.begin() + m_groups[g + 1].start);
    }
  }
  m_codes.resize(placed.size());
  m_codeIndex.resize(placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    m_codes[i] = placed[i].first;
    m_codeIndex[i] = placed[i].second;
  }
  m_bBuilt = true;
}

CPrefixIndex::Match CPrefixIndex::LongestPrefix(std::string_view text) const {
  const std::size_t limit = std::min(text.size(), m_longest);
  const std::size_t g = m_groupDigits;
  uint64_t head = 0;
  std::size_t digits = 0;
  for (; digits < std::min(limit, g) && IsDigit(text[digits]); ++digits) {
    head = head * 10 + static_cast<uint64_t>(text[digits] - '0');
  }
  if (digits == 0) return {};
  if (digits < g) return Unpack(m_short[ShortStart(digits) + head]);

  const Group& group = m_groups[head];
  const uint32_t begin = group.start;
  const uint32_t end = (&group)[1].start;
  if (begin != end && limit > g) {
    // The code each longer leading part of the text would have.
    uint64_t wanted[kMaxDigits + 1];
    uint64_t rest = 0;
    std::size_t n = g;
    for (; n < limit && IsDigit(text[n]); ++n) {
      rest = rest * 10 + static_cast<uint64_t>(text[n] - '0');
      wanted[n + 1] = Code(n + 1, rest);
    }
    const std::size_t longest = n;
    if (end - begin <= kScanLimit) {
      for (uint32_t i = begin; i < end; ++i) {
        const std::size_t length = CodeLength(m_codes[i]);
        if (length <= longest && m_codes[i] == wanted[length]) return {m_codeIndex[i], length};
      }
    } else {
      const auto first = m_codes.begin() + begin;
      const auto last = m_codes.begin() + end;
      for (std::size_t length = longest; length > g; --length) {
        const auto found = std::lower_bound(first, last, wanted[length]);
        if (found != last && *found == wanted[length]) {
          return {m_codeIndex[static_cast<std::size_t>(found - m_codes.begin())], length};
        }
      }
    }
  }
  return Unpack(group.found);
}

}  // namespace numora
