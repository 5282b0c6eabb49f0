// The length prefix that stands before a text kept in a packed block of
// bytes (a value list, the result list's byte store): the length in 7-bit
// groups, low group first, the high bit set on every byte but the last
// (LEB128). Lengths below 128 take one byte.
#pragma once

#include <cstddef>

namespace numora {

// The most bytes a prefix of a std::size_t takes.
inline constexpr std::size_t kMaxLengthPrefix = (sizeof(std::size_t) * 8 + 6) / 7;

constexpr std::size_t LengthPrefixSize(std::size_t length) {
  std::size_t bytes = 1;
  for (; length >= 0x80; length >>= 7) ++bytes;
  return bytes;
}

// Writes the prefix of `length` at `out`; returns the byte after it.
inline char* WriteLengthPrefix(char* out, std::size_t length) {
  for (; length >= 0x80; length >>= 7) *out++ = static_cast<char>((length & 0x7F) | 0x80);
  *out++ = static_cast<char>(length);
  return out;
}

// Reads the prefix at `in` into `length`; returns the byte after it, where
// the text begins. The prefix must be whole (written by WriteLengthPrefix).
inline const char* ReadLengthPrefix(const char* in, std::size_t& length) {
  length = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*in++);
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return in;
  }
}

}  // namespace numora
