// Numbers as Japanese people write them: a domestic number's digits in
// groups joined by hyphens (03-1234-5678, 045-234-5678, 0467-12-3456,
// 090-1234-5678, 0120-444-444), and whether the digits make a complete
// number of a listed block at all.
//
// The group lengths come from format.txt in the data directory, one line
// "prefix,lengths" each ("03,2-4-4", "0800,4-3-4"), read by the text rules
// of every source. The longest listed prefix that begins a number gives its
// group lengths, and their sum is the number's whole length. The table is
// optional: without it no number has a written form or a shape, and nothing
// else changes. It never goes into a dictionary file.
//
// For the kinds of number whose allocation files were imported, the
// designated blocks (designated.txt, beside format.txt) narrow "complete"
// down: a number of full length whose block is not designated, or not in
// use, is kUnallocated and has no written form. Kinds never imported keep
// the rule of format.txt alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "designated_blocks.h"
#include "locked_file.h"

namespace numora {

inline constexpr const char* kFormatFileName = "format.txt";

// What a number's digits are, measured against the table.
enum class NumberShape : uint8_t {
  kNone,      // no table to measure against: no shape at all
  kComplete,  // a listed prefix, and exactly its length: it has a written form
  kTooShort,  // a listed prefix, fewer digits than its groups hold
  kTooLong,   // a listed prefix, more digits than its groups hold
  kUnknown,   // no listed prefix begins it (or it is not all ASCII digits)
  kShort,     // three digits beginning with 1: 110, 119, 177 ...
  kUnallocated,  // full length, of an imported kind, but in no block designated and in use
};

// "complete", "too-short", "too-long", "unknown", "short", "unallocated";
// empty for kNone.
std::string_view ShapeName(NumberShape shape);

// A line of format.txt that was skipped, and why.
struct CFormatLineFault {
  int64_t m_nLine = 0;  // from 1
  std::string m_strText;
  std::string_view m_strReason;  // a short English phrase
};

// A number as the caller has it, and what the table makes of it.
struct CWrittenNumber {
  std::string m_strDigits;   // what was measured: the text itself, or its normalized digits
  std::string m_strWritten;  // the written form; empty unless complete
  NumberShape m_nShape = NumberShape::kNone;
};

class CWrittenForms {
 public:
  // Longest group-length list, longest prefix and longest whole number the
  // table takes; a line beyond them is skipped as malformed.
  static constexpr std::size_t kMaxGroups = 8;
  static constexpr std::size_t kMaxLength = 20;

  // Replaces the table by the lines of `bytes` (text rules: CR LF, Ctrl-Z,
  // quotes). Empty lines are passed over; every other line that is not
  // "prefix,lengths" (prefix ASCII digits no longer than the number, lengths
  // positive numbers joined by "-"), or repeats a prefix listed above it, is
  // skipped and, when `skipped` is given, reported there.
  void LoadBytes(std::string_view bytes, std::vector<CFormatLineFault>* skipped = nullptr);
  // Reads the file at `path` into the table, and the designated blocks from
  // designated.txt in the same directory (none when it is missing or cannot
  // be read). A missing format file gives an empty table and the fault
  // kMissing; a file that cannot be read an empty table and its fault. False
  // unless the file was read.
  bool LoadFile(const std::string& path, FileFault* fault = nullptr,
                std::vector<CFormatLineFault>* skipped = nullptr);

  // Replaces the designated blocks: an empty set leaves every kind to the
  // rule of format.txt alone.
  void SetDesignated(const CDesignatedBlocks& blocks);
  bool HasDesignated() const { return m_designated.size() > 1; }

  // No prefix listed: every shape is kNone.
  bool IsEmpty() const { return m_nPrefixes == 0; }
  std::size_t GetPrefixCount() const { return m_nPrefixes; }

  // Room that Write needs at `out`: the longest written form (the digits
  // and a hyphen between groups) and eight bytes to spare, as it moves
  // eight bytes at a time.
  static constexpr std::size_t kMaxWritten = kMaxLength + kMaxGroups + 8;

  // The shape of `digits`; when it is kComplete, the written form is
  // appended to `written` (when given). A text that is not all ASCII digits
  // is kUnknown.
  NumberShape Describe(std::string_view digits, std::string* written = nullptr) const;
  // The same, the written form put at `out` (room for kMaxWritten bytes)
  // and its length in `length` (0 unless kComplete): the form for callers
  // that measure numbers by the million.
  NumberShape Write(std::string_view digits, char* out, std::size_t& length) const;
  // A number as given: with `normalize`, its digits are first taken as
  // NormalizeNumber takes them (separators, full-width digits, +81); a text
  // without digits is then kUnknown with empty digits.
  CWrittenNumber Describe(std::string_view text, bool normalize) const;
  // The same into an existing value, reusing its buffers.
  void Describe(std::string_view text, bool normalize, CWrittenNumber& out) const;

 private:
  struct Groups {
    uint8_t count = 0;
    uint8_t total = 0;
    uint8_t lengths[kMaxGroups] = {};
  };
  // A digit trie over the listed prefixes: node 0 is the root; 0 as a child
  // means none; groups 0 means no prefix ends here.
  struct alignas(64) Node {
    int32_t next[10] = {};
    int32_t groups = 0;
  };

  // The designated blocks as a digit trie: a node where a scope ends, and
  // one where a designated block ends.
  struct DesignatedNode {
    int32_t next[10] = {};
    bool scope = false;
    bool block = false;
  };
  // Whether `digits` (all digits) fall in an imported kind's scope but in
  // none of its designated blocks.
  bool IsUnallocated(std::string_view digits) const;

  std::vector<DesignatedNode> m_designated{1};
  std::vector<Node> m_nodes{1};
  std::vector<Groups> m_groups{1};
  std::size_t m_nPrefixes = 0;
  std::size_t m_nLongestPrefix = 0;
};

// Whether `text` is one or more ASCII digits: eight bytes at a time, and
// its plain form a byte at a time, which its test holds it to.
bool IsAllDigits(std::string_view text);
bool IsAllDigitsBytewise(std::string_view text);

}  // namespace numora
