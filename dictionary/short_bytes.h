// Copying and comparing the few bytes of a key or value.
//
// A dictionary build copies and compares millions of texts of a few bytes
// each; a call to memcpy or memcmp with a length known only at run time costs
// more than the work. Up to 16 bytes are handled with at most two fixed-size
// moves or loads that may overlap, never touching a byte outside the ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace numora {

// FNV-1a over the few bytes of a name or label, continued from `hash`: texts
// hashed for every row of a harvest, where a general string hash costs more
// than the look it serves.
inline constexpr uint64_t kShortTextHashStart = 0xCBF29CE484222325ull;
inline uint64_t ShortTextHash(std::string_view text, uint64_t hash = kShortTextHashStart) {
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return hash;
}

// The 8 or 4 bytes at p as one number, whatever their alignment.
inline uint64_t Load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint32_t Load4(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void CopyShort(char* to, const char* from, std::size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(to, from, n);
      return;
    }
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// Whether the n bytes at a and at b are the same.
inline bool EqualShort(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    if (n > 16) return std::memcmp(a, b, n) == 0;
    return Load8(a) == Load8(b) && Load8(a + n - 8) == Load8(b + n - 8);
  }
  if (n >= 4) return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
  return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

}  // namespace numora
