/*
 * Turns the lines of format.txt into a digit trie and uses it to measure numbers and put hyphens
 * into them. Loading fills one trie with prefixes, whose end nodes index a list of group lengths,
 * and a second with designated scopes and blocks. Write does the measuring for every Describe
 * overload: the longest prefix sets the expected length, the second trie may still rule the number
 * out, and only then are the groups copied. Index 0 means "none" throughout, so both tries and the
 * list keep a filler or root entry there.
 */
#include "written_form.h"

#include <algorithm>
#include <cstring>

#include "cp932.h"
#include "number_forms.h"
#include "text_scan.h"

namespace numora {

std::string_view ShapeName(NumberShape shape) {
  switch (shape) {
    case NumberShape::kNone: return {};
    case NumberShape::kComplete: return "complete";
    case NumberShape::kTooShort: return "too-short";
    case NumberShape::kTooLong: return "too-long";
    case NumberShape::kUnknown: return "unknown";
    case NumberShape::kShort: return "short";
    case NumberShape::kUnallocated: return "unallocated";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so that a compiler
  // can warn when a new shape lacks a name.
  return {};
}

namespace {

// "2-4-4" into its lengths; the reason it is not one, or empty.
template <std::size_t kMax>
std::string_view ParseLengths(std::string_view text, uint8_t (&lengths)[kMax], uint8_t& count, uint8_t& total) {
  count = 0;
  std::size_t sum = 0;
  std::size_t pos = 0;
  for (;;) {
    std::size_t value = 0;
    const std::size_t start = pos;
    // Three digits at most keep the value under 1000, so it cannot overflow. A length above 255
    // would not fit the uint8_t below, but the sum check rejects it before the result is used.
    // "2-4-4" gives lengths 2, 4, 4, a count of 3 and a total of 10; in "2-4-" the last round
    // finds no digit and fails.
    while (pos < text.size() && cp932::IsDigitByte(static_cast<unsigned char>(text[pos])) && pos - start < 3) {
      value = value * 10 + static_cast<std::size_t>(text[pos] - '0');
      ++pos;
    }
    if (pos == start || value == 0) return "the lengths are not positive numbers joined by '-'";
    if (count == kMax) return "too many groups";
    lengths[count++] = static_cast<uint8_t>(value);
    sum += value;
    if (sum > CWrittenForms::kMaxLength) return "the groups hold more digits than any number has";
    if (pos == text.size()) break;
    if (text[pos] != '-') return "the lengths are not positive numbers joined by '-'";
    ++pos;
  }
  total = static_cast<uint8_t>(sum);
  return {};
}

}  // namespace

bool IsAllDigitsBytewise(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!cp932::IsDigitByte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool IsAllDigits(std::string_view text) {
  const std::size_t size = text.size();
  // A shorter text has no full word to load, and the overlapping last word would begin before its
  // start.
  if (size < 8) return IsAllDigitsBytewise(text);
  // Eight bytes at a time: each must have the high nibble 3 and a low
  // nibble of at most 9 (adding 6 to it must not carry into the high
  // nibble). The last word overlaps the one before it where the size is
  // not a multiple of eight.
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull;
  constexpr uint64_t kThrees = 0x3030303030303030ull;
  constexpr uint64_t kSixes = 0x0606060606060606ull;
  auto digits = [&](std::size_t at) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    // '9' is 0x39, and 9 + 6 = 15 stays in the low nibble; ':' is 0x3A, and 10 + 6 = 16 carries
    // out of it. The largest sum, 15 + 6, stays within its byte, so no byte disturbs its neighbour
    // and byte order does not matter.
    return (word & kHigh) == kThrees && (((word & ~kHigh) + kSixes) & kHigh) == 0;
  };
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    if (!digits(at)) return false;
  }
  return size % 8 == 0 || digits(size - 8);
}

// The old table is dropped first, so nothing of it survives even when every new line is skipped.
// Each line passes all checks on its fields before the trie is touched; a malformed one therefore
// leaves no nodes behind.
void CWrittenForms::LoadBytes(std::string_view bytes, std::vector<CFormatLineFault>* skipped) {
  m_nodes.assign(1, Node{});
  m_groups.assign(1, Groups{});
  m_nPrefixes = 0;
  m_nLongestPrefix = 0;
  int64_t lineNumber = 0;
  std::string buffers[2];
  text_scan::ForEachSourceLine(text_scan::ReadableText(bytes), [&](const text_scan::SourceLine& line) {
    ++lineNumber;
    if (line.text.empty()) return;
    auto skip = [&](std::string_view reason) {
      if (skipped != nullptr) skipped->push_back({lineNumber, std::string(line.text), reason});
    };
    std::string_view prefix;
    std::string_view lengths;
    if (!text_scan::PairFields(line, prefix, lengths, buffers)) return skip("not 'prefix,lengths'");
    if (line.comma2 != std::string_view::npos) return skip("more than two fields");
    if (!IsAllDigits(prefix)) return skip("the prefix is not digits");
    Groups groups;
    const std::string_view fault = ParseLengths(lengths, groups.lengths, groups.count, groups.total);
    if (!fault.empty()) return skip(fault);
    if (prefix.size() > groups.total) return skip("the prefix is longer than the number");

    int32_t node = 0;
    for (const char c : prefix) {
      const int digit = c - '0';
      if (m_nodes[static_cast<std::size_t>(node)].next[digit] == 0) {
        // The child's index is stored before the node is appended, so it equals the size at that
        // moment. Nodes are named by index because emplace_back may move the whole vector. In an
        // empty table "03" makes node 1 for '0' and node 2 for '3'.
        m_nodes[static_cast<std::size_t>(node)].next[digit] = static_cast<int32_t>(m_nodes.size());
        m_nodes.emplace_back();
      }
      node = m_nodes[static_cast<std::size_t>(node)].next[digit];
    }
    Node& end = m_nodes[static_cast<std::size_t>(node)];
    // The first listing of a prefix wins. A repeat walks existing nodes only, so skipping it here
    // leaves the trie unchanged.
    if (end.groups != 0) return skip("the prefix is listed above");
    end.groups = static_cast<int32_t>(m_groups.size());
    m_groups.push_back(groups);
    ++m_nPrefixes;
    m_nLongestPrefix = std::max(m_nLongestPrefix, prefix.size());
  });
}

bool CWrittenForms::LoadFile(const std::string& path, FileFault* fault, std::vector<CFormatLineFault>* skipped) {
  std::string bytes;
  FileFault readFault = FileFault::kNone;
  const bool read = ReadWholeFile(path, bytes, &readFault);
  if (fault != nullptr) *fault = read ? FileFault::kNone : readFault;
  // A failed read still goes through LoadBytes, with no bytes, so that an earlier table does not
  // stay in force. The designated blocks are replaced in either case, and their own read does not
  // affect the result.
  LoadBytes(read ? std::string_view(bytes) : std::string_view(), skipped);
  CDesignatedBlocks designated;
  designated.LoadFile(JoinPath(DirectoryOf(path), kDesignatedFileName));
  SetDesignated(designated);
  return read;
}

void CWrittenForms::SetDesignated(const CDesignatedBlocks& blocks) {
  m_designated.assign(1, DesignatedNode{});
  auto add = [&](std::string_view digits, bool block) {
    // An empty entry is dropped here too; it would otherwise mark the root, which IsUnallocated
    // never looks at.
    if (!IsAllDigits(digits)) return;
    std::size_t node = 0;
    for (const char c : digits) {
      const int digit = c - '0';
      if (m_designated[node].next[digit] == 0) {
        m_designated[node].next[digit] = static_cast<int32_t>(m_designated.size());
        m_designated.emplace_back();
      }
      node = static_cast<std::size_t>(m_designated[node].next[digit]);
    }
    (block ? m_designated[node].block : m_designated[node].scope) = true;
  };
  for (const CDesignatedKind& kind : blocks.m_Kinds) {
    for (const std::string& scope : kind.m_Scopes) add(scope, false);
    for (const std::string& block : kind.m_Blocks) add(block, true);
  }
}

// Needs digits only, as each character indexes a child directly; Write has checked that. With
// scope "090" and block "0901234", 09012345678 reaches the block and is allocated, 09099999999
// leaves the trie after the scope and is unallocated, and 0312345678 meets no scope, so it is left
// alone.
bool CWrittenForms::IsUnallocated(std::string_view digits) const {
  if (m_designated.size() <= 1) return false;
  bool inScope = false;
  std::size_t node = 0;
  for (const char c : digits) {
    const int32_t next = m_designated[node].next[c - '0'];
    if (next == 0) break;
    node = static_cast<std::size_t>(next);
    if (m_designated[node].block) return false;
    inScope = inScope || m_designated[node].scope;
  }
  return inScope;
}

NumberShape CWrittenForms::Write(std::string_view digits, char* out, std::size_t& length) const {
  length = 0;
  if (m_nPrefixes == 0) return NumberShape::kNone;
  if (!IsAllDigits(digits)) return NumberShape::kUnknown;
  // Tested before the trie, so a listed prefix cannot turn such a number into kTooShort.
  if (digits.size() == 3 && digits[0] == '1') return NumberShape::kShort;
  // The longest listed prefix: walk the trie as far as the digits lead and
  // keep the last node that ends a prefix.
  const Node* nodes = m_nodes.data();
  const std::size_t walk = std::min(digits.size(), m_nLongestPrefix);
  int32_t node = 0;
  int32_t found = 0;
  for (std::size_t i = 0; i < walk; ++i) {
    node = nodes[node].next[digits[i] - '0'];
    if (node == 0) break;
    // A node inside a longer prefix keeps the earlier find. With "080" and "0800" both listed,
    // 08001234567 takes the groups of "0800", while 08012345678 stays with "080".
    found = nodes[node].groups != 0 ? nodes[node].groups : found;
  }
  if (found == 0) return NumberShape::kUnknown;
  const Groups& groups = m_groups[static_cast<std::size_t>(found)];
  if (digits.size() < groups.total) return NumberShape::kTooShort;
  if (digits.size() > groups.total) return NumberShape::kTooLong;
  if (IsUnallocated(digits)) return NumberShape::kUnallocated;
  // Eight bytes a move: the digits padded to whole words first, and each
  // group copied in words, the bytes written past its end overwritten by
  // the hyphen and the next group (the caller's room holds the last word).
  char padded[kMaxLength + 8] = {};
  // Equal to groups.total, which the parser holds to kMaxLength; said again
  // so that the copies below are bounded where they are made.
  const std::size_t size = std::min(digits.size(), kMaxLength);
  // Eleven digits are copied as bytes 0 to 7 and then 3 to 10, which never reads past the caller's
  // view. Fewer than eight must be copied by exact size for the same reason.
  if (size >= 8) {
    for (std::size_t at = 0; at + 8 <= size; at += 8) std::memcpy(padded + at, digits.data() + at, 8);
    std::memcpy(padded + size - 8, digits.data() + size - 8, 8);
  } else {
    std::memcpy(padded, digits.data(), size);
  }
  const char* from = padded;
  char* to = out;
  for (uint8_t g = 0; g < groups.count; ++g) {
    const std::size_t n = groups.lengths[g];
    // For 0312345678 in groups 2-4-4, "03123456" is written at 0 and a hyphen at 2, "12345678" at
    // 3 and a hyphen at 7, then "5678" and padding at 8. The final hyphen at 12 is stepped back
    // over, giving length 12. What lies beyond that length in the buffer is leftover, with no
    // terminator promised.
    std::memcpy(to, from, 8);
    for (std::size_t k = 8; k < n; k += 8) std::memcpy(to + k, from + k, 8);
    to += n;
    from += n;
    *to++ = '-';
  }
  --to;  // no hyphen after the last group
  length = static_cast<std::size_t>(to - out);
  return NumberShape::kComplete;
}

NumberShape CWrittenForms::Describe(std::string_view digits, std::string* written) const {
  char form[kMaxWritten];
  std::size_t length = 0;
  const NumberShape shape = Write(digits, form, length);
  // The length is 0 for every shape but kComplete, so nothing is appended then and the text
  // already in the string stays.
  if (written != nullptr) written->append(form, length);
  return shape;
}

void CWrittenForms::Describe(std::string_view text, bool normalize, CWrittenNumber& out) const {
  out.m_strWritten.clear();
  if (normalize) {
    NormalizeNumber(text, out.m_strDigits);
  } else {
    out.m_strDigits.assign(text);
  }
  // Passing a pointer selects the overload that appends, since an exact match beats the conversion
  // to bool; that is why the written form was cleared above.
  out.m_nShape = Describe(out.m_strDigits, &out.m_strWritten);
}

CWrittenNumber CWrittenForms::Describe(std::string_view text, bool normalize) const {
  CWrittenNumber out;
  Describe(text, normalize, out);
  return out;
}

}  // namespace numora
