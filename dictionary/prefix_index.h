// An index for the longest-prefix search of numbers, kept beside the
// dictionary's map.
//
// Telephone number prefixes are keys of ASCII digits. The index holds every
// key of 1 to kMaxDigits digits by its numeric value, so that the longest key
// that begins a number is found with one table lookup and a short scan
// instead of one hash probe per length. The first g digits of a number (g
// grows with the number of keys, up to kMaxGroupDigits) pick a group, which
// names the longest key of at most g digits that begins them and lists the
// longer keys that begin with them, longest first; a number of fewer than g
// digits is looked up in a table of its own. The groups come in blocks, one
// for each first digit that begins a key of g digits or more; numbers with
// another first digit find their key among the shorter ones.
//
// With many keys the tables lie far beyond the processor's caches, so a
// lookup costs about one memory fetch for each table it reads. A group
// therefore also tells which digits complete a key of g + 1 digits, whose
// numbers lie in a small table of their own, and which pairs of digits
// follow its own in its keys of g + 2 digits or more (a bit for each pair,
// some pairs sharing one): most numbers are answered from the group alone or
// with one fetch from the small table, and only those whose two next digits
// begin a longer key scan the group's longer keys, each of which keeps its
// number beside its digits. Keys with other bytes, or longer than
// kMaxDigits, are not held; the map keeps count of them and searches for
// them itself.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "huge_page_allocator.h"

namespace numora {

class CPrefixIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr std::size_t kMaxGroupDigits = 6;
  static constexpr std::size_t kMaxDigits = 19;

  // Whether `key` is one the index holds.
  static bool Holds(std::string_view key);

  // Builds the index over keys 0 to count - 1, key(i) giving key i, all of
  // them distinct; keys it does not hold are passed over. An index over more
  // keys than it can number is left unbuilt.
  template <class KeyOf>
  void Build(uint32_t count, KeyOf&& key) {
    Clear();
    if (count > kMaxKeys) return;
    Begin(count);
    // The group of a key some places ahead is fetched while this one is
    // added, so that the groups' memory is waited for a few keys at once.
    constexpr uint32_t kAhead = 8;
    for (uint32_t i = 0; i < count; ++i) {
      if (i + kAhead < count) FetchGroup(key(i + kAhead));
      Add(key(i), i);
    }
    End();
  }
  void Clear();
  bool IsBuilt() const { return m_bBuilt; }

  struct Match {
    uint32_t index = kNone;  // the key's number, kNone when no key matched
    std::size_t length = 0;
  };
  // The longest held key that is a leading part of `text`.
  Match LongestPrefix(std::string_view text) const;

 private:
  // A key found for a text of at most g digits: its number, below its
  // length in the top bits; kNoKey for none.
  static constexpr uint32_t kLengthShift = 28;
  static constexpr uint32_t kMaxKeys = uint32_t{1} << kLengthShift;
  static constexpr uint32_t kNoKey = 0;
  static uint32_t Found(uint32_t index, std::size_t length) {
    return static_cast<uint32_t>(length) << kLengthShift | index;
  }
  static Match Unpack(uint32_t found) {
    if (found == kNoKey) return {};
    return {found & (kMaxKeys - 1), found >> kLengthShift};
  }

  // One key longer than g digits: its digits after the group's, as a
  // number, below its length counted down from 63, so that a group sorted by
  // code lists its longest keys first.
  static uint64_t Code(std::size_t length, uint64_t rest) { return uint64_t{63 - length} << 56 | rest; }
  static std::size_t CodeLength(uint64_t code) { return 63 - (code >> 56); }
  static uint64_t CodeRest(uint64_t code) { return code & ((uint64_t{1} << 56) - 1); }

  void Begin(uint32_t count);
  // A hint only: asks for the memory of the group `key` goes to, if it has
  // one by now.
  void FetchGroup(std::string_view key) const;
  void Add(std::string_view key, uint32_t index);
  // The number of the group of `head`, the value of g digits, making its
  // block when it has none.
  uint32_t MakeGroup(uint64_t head);
  void End();

  // A group's `next`: bit d tells whether the group's digits and d make a
  // key of g + 1 digits; above those ten bits, how many keys of g + 2 digits
  // or more begin with the group's, or kManyLonger for that many and more
  // (the next group's start then tells). Its `pairs`: bit PairBit(d, e) for
  // each such key that goes on with d and e after the group's digits.
  static constexpr uint32_t kNextDigits = 10;
  static constexpr uint32_t kCountShift = kNextDigits;
  static constexpr uint32_t kManyLonger = (uint32_t{1} << (32 - kCountShift)) - 1;
  static uint32_t PairBit(uint32_t first, uint32_t second) { return (first * 10 + second) % 64; }
  static uint32_t NextDigitCount(uint32_t next) {
    return static_cast<uint32_t>(std::popcount(next & ((uint32_t{1} << kNextDigits) - 1)));
  }

  struct Group {
    uint32_t start;      // its first key of g + 2 digits or more in m_longer
    uint32_t found;      // the longest key of at most g digits that begins it
    uint32_t nextStart;  // its first key of g + 1 digits in m_next
    uint32_t next;       // the digits of those keys, and the count of the longer ones
    uint64_t pairs;      // the pairs of digits after the group's in the longer ones
  };
  // One key longer than g digits: its number and its code, split in halves
  // so that the three fill 12 bytes.
  struct Longer {
    uint32_t index;
    uint32_t low;
    uint32_t high;
    uint64_t WholeCode() const { return uint64_t{high} << 32 | low; }
  };
  // The number of the group's keys of g + 2 digits or more.
  uint32_t LongerCount(const Group& group) const;
  // The longest of them that begins `text`, of at most `limit` digits.
  Match LongerKey(const Group& group, std::string_view text, std::size_t limit) const;

  // The large tables are read at random, by the build as by the searches;
  // on huge pages they cost a fault and a TLB entry for every 2 MiB instead
  // of every 4 KiB.
  template <class T>
  using Table = std::vector<T, HugePageAllocator<T>>;

  bool m_bBuilt = false;
  std::size_t m_groupDigits = 0;  // g
  std::size_t m_longest = 0;      // the longest key held, in digits
  // For n = 1 to g - 1 and every n-digit text t, at ShortStart(n) + value(t):
  // the longest key that begins t.
  std::vector<uint32_t> m_short;
  // The block of each first digit, kNoBlock for none.
  static constexpr uint32_t kNoBlock = UINT32_MAX;
  uint32_t m_blocks[10] = {kNoBlock, kNoBlock, kNoBlock, kNoBlock, kNoBlock,
                           kNoBlock, kNoBlock, kNoBlock, kNoBlock, kNoBlock};
  uint32_t m_blockSpan = 0;  // groups in a block: 10 to the power g - 1
  std::vector<uint8_t> m_blockDigits;  // the first digit of each block
  // Group number block * m_blockSpan + value(first g digits after the first);
  // one more at the end for its start.
  Table<Group> m_groups;
  // The numbers of the keys of g + 1 digits by group, and within a group by
  // their last digit.
  Table<uint32_t> m_next;
  // The keys of g + 2 digits or more by group, and within a group by code.
  Table<Longer> m_longer;
  // The keys longer than g digits, gathered while building, in one list
  // with room for every key made once: growing it would copy it into new
  // pages each time.
  struct Pending {
    uint64_t code;
    uint32_t group;
    uint32_t index;
  };
  Table<Pending> m_pending;
};

}  // namespace numora
