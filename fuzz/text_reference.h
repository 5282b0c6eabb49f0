// A plain second reading of the system's text rules, for the fuzz targets to
// hold the real readers against. It is written for clarity, not speed, and
// shares no code with the readers: lines in text mode, comma fields with
// their quotes stripped, the pairs and carrier records of the sources, the
// character reversal of stored values, the map's bucket order, the
// longest-prefix search.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace numora::fuzz::reference {

inline bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsWhite(unsigned char b) { return b == 0x20 || (b >= 0x09 && b <= 0x0D); }
inline bool IsDigit(unsigned char b) { return b >= '0' && b <= '9'; }

// Length of the character at `pos`: a lead byte takes the next byte with it,
// whatever it is, unless it is the last byte.
inline std::size_t CharAt(std::string_view text, std::size_t pos) {
  return IsLead(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// Text mode: nothing from the first Ctrl-Z on; CR LF reads as LF; the lines
// are the runs up to each LF, without it, and what follows the last LF, if
// anything, is one more line.
inline std::vector<std::string> Lines(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;  // the LF follows
    text.push_back(bytes[i]);
  }
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Every comma byte counts, also one that is the second byte of a character.
inline int32_t FieldCount(std::string_view line) {
  int32_t count = 1;
  for (char c : line) count += c == ',';
  return count;
}

// Position of the first comma character at or after `from` (a character
// boundary), stepping over double-byte characters; npos when none.
inline std::size_t FindComma(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); i += CharAt(text, i)) {
    if (text[i] == ',') return i;
  }
  return std::string_view::npos;
}

// One leading and one trailing quote go, each with the white space beside it.
inline std::string StripQuotes(std::string_view field) {
  std::string text(field);
  if (text.empty()) return text;
  if (text.front() == '"') {
    text.front() = ' ';
    std::size_t start = 0;
    while (start < text.size() && IsWhite(static_cast<unsigned char>(text[start]))) ++start;
    text.erase(0, start);
  }
  if (!text.empty() && text.back() == '"') {
    text.back() = ' ';
    // The end of the last character that is not white space, walking
    // characters from the start so that a second byte is never cut alone.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t n = CharAt(text, i);
      if (n == 2 || !IsWhite(static_cast<unsigned char>(text[i]))) keep = i + n;
      i += n;
    }
    text.resize(keep);
  }
  return text;
}

// The field before StripQuotes: drop up to and including the first comma
// `n` times (stopping early when none is left), then cut at the next comma.
inline std::string_view RawField(std::string_view line, int32_t n) {
  if (n < 0 || n >= FieldCount(line)) return {};
  std::size_t start = 0;
  for (int32_t i = 0; i < n; ++i) {
    const std::size_t comma = FindComma(line, start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  const std::size_t comma = FindComma(line, start);
  return line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
}

inline std::string Field(std::string_view line, int32_t n) { return StripQuotes(RawField(line, n)); }

// Number of commas that separate fields (a comma byte taken as the second
// byte of a character separates nothing).
inline int32_t SeparatorCount(std::string_view line) {
  int32_t count = 0;
  for (std::size_t pos = FindComma(line, 0); pos != std::string_view::npos; pos = FindComma(line, pos + 1)) ++count;
  return count;
}

// The fields between the separating commas, in order, with their quotes
// stripped: Field(line, n) for n from 0 to SeparatorCount(line), found in one
// walk over the line. (Past that, Field gives the last field again.)
inline std::vector<std::string> SeparatedFields(std::string_view line) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = FindComma(line, start);
    fields.push_back(
        StripQuotes(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// A dictionary as a list of keys in order of first insertion, each with its
// values in order of import.
struct Dictionary {
  std::vector<std::string> keys;
  std::unordered_map<std::string, std::vector<std::string>> values;

  void Add(const std::string& key, const std::string& value) {
    auto [it, inserted] = values.try_emplace(key);
    if (inserted) keys.push_back(key);
    it->second.push_back(value);
  }
  const std::vector<std::string>* Find(std::string_view key) const {
    const auto it = values.find(std::string(key));
    return it == values.end() ? nullptr : &it->second;
  }
};

// The pairs of a source: every line of at least two fields gives field 0 and
// field 1, swapped for the reverse orientation. Returns the number of lines.
inline int32_t ImportPairs(std::string_view bytes, bool reverse, Dictionary& dict) {
  const std::vector<std::string> lines = Lines(bytes);
  for (const std::string& line : lines) {
    if (FieldCount(line) < 2) continue;
    const std::string first = Field(line, 0);
    const std::string second = Field(line, 1);
    if (reverse) {
      dict.Add(second, first);
    } else {
      dict.Add(first, second);
    }
  }
  return static_cast<int32_t>(lines.size());
}

// The same for the lines of a source (as Lines gives them), into both
// orientations at once, so that a target checking both reads each line once.
inline void ImportPairs(const std::vector<std::string>& lines, Dictionary& forward, Dictionary& reverse) {
  for (const std::string& line : lines) {
    if (FieldCount(line) < 2) continue;
    const std::string first = Field(line, 0);
    const std::string second = Field(line, 1);
    forward.Add(first, second);
    reverse.Add(second, first);
  }
}

struct Carrier {
  std::string code, name, data, mailDomain;
};

// The records of carrier.txt, from its lines: every line of at least three
// fields.
inline std::vector<Carrier> Carriers(const std::vector<std::string>& lines) {
  std::vector<Carrier> carriers;
  for (const std::string& line : lines) {
    if (FieldCount(line) < 3) continue;
    carriers.push_back({Field(line, 0), Field(line, 1), Field(line, 2), Field(line, 3)});
  }
  return carriers;
}

inline std::vector<Carrier> Carriers(std::string_view bytes) { return Carriers(Lines(bytes)); }

// The characters up to the first zero byte in reverse order (a lead byte
// with a nonzero byte after it is one character); the rest stays in place.
inline std::string ReverseChars(std::string_view text) {
  const std::size_t run = std::min(text.find('\0'), text.size());
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < run;) {
    const std::size_t n = IsLead(static_cast<unsigned char>(text[i])) && i + 1 < run ? 2 : 1;
    chars.push_back(text.substr(i, n));
    i += n;
  }
  std::string out;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) out.append(*it);
  out.append(text.substr(run));
  return out;
}

// Whether the characters before the first zero byte end in a lead byte that
// has no second byte: the one case that the stored reversed form does not
// give back unchanged.
inline bool EndsInLoneLeadByte(std::string_view text) {
  const std::size_t run = std::min(text.find('\0'), text.size());
  std::size_t i = 0;
  bool lone = false;
  while (i < run) {
    const bool pair = IsLead(static_cast<unsigned char>(text[i])) && i + 1 < run;
    lone = !pair && IsLead(static_cast<unsigned char>(text[i]));
    i += pair ? 2 : 1;
  }
  return lone;
}

// The keys in the order a dictionary file lists them: buckets 0 to 16 by
// H = H * 33 + signed byte, and in a bucket the key inserted last first.
// The keys are strings or views of them; the order holds views.
template <class Key>
std::vector<std::string_view> BucketOrder(const std::vector<Key>& keysInInsertionOrder) {
  std::vector<uint32_t> bucketOf;
  for (const Key& key : keysInInsertionOrder) {
    uint32_t h = 0;
    for (char c : key) h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    bucketOf.push_back(h % 17);
  }
  std::vector<std::string_view> order;
  for (uint32_t bucket = 0; bucket < 17; ++bucket) {
    for (std::size_t i = keysInInsertionOrder.size(); i-- > 0;) {
      if (bucketOf[i] == bucket) order.emplace_back(keysInInsertionOrder[i]);
    }
  }
  return order;
}

// The longest leading part of `text` that `isKey` accepts, trying every
// length from the whole text down to one byte; -1 when none is a key.
template <class IsKey>
std::ptrdiff_t LongestKeyPrefix(std::string_view text, IsKey&& isKey) {
  for (std::size_t n = text.size(); n >= 1; --n) {
    if (isKey(text.substr(0, n))) return static_cast<std::ptrdiff_t>(n);
  }
  return -1;
}

}  // namespace numora::fuzz::reference
