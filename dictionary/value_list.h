// The values of one dictionary key, packed into one block of bytes.
//
// A dictionary of a million keys holds a million value lists, nearly all of
// one or two short texts. Each value is stored as its length prefix and
// its bytes, one after the other, so a list needs at most one heap block.
// The list object itself is 24 bytes: up to 16 bytes of values live inside
// it, which holds the usual list of one or two place names without any heap
// block at all. Values are read as string views, in order; indexing walks
// from the front, which costs nothing for lists of a few values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "length_prefix.h"
#include "short_bytes.h"

namespace numora {

class CValueList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;

    const_iterator() = default;
    const_iterator(const char* pos, const char* end) : m_pos(pos), m_end(end) { Decode(); }
    std::string_view operator*() const { return m_value; }
    const std::string_view* operator->() const { return &m_value; }
    const_iterator& operator++() {
      m_pos = m_value.data() + m_value.size();
      Decode();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator t = *this;
      ++*this;
      return t;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_pos == b.m_pos; }

   private:
    void Decode() {
      if (m_pos == m_end) return;
      std::size_t length = 0;
      const char* p = ReadLengthPrefix(m_pos, length);
      m_value = std::string_view(p, length);
    }

    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    std::string_view m_value;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  using size_type = std::size_t;

  CValueList() = default;
  CValueList(std::initializer_list<std::string_view> values) {
    for (std::string_view v : values) push_back(v);
  }
  CValueList(const CValueList& other) { CopyFrom(other); }
  CValueList(CValueList&& other) noexcept { TakeFrom(other); }
  CValueList& operator=(const CValueList& other) {
    if (this != &other) {
      CValueList copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  CValueList& operator=(CValueList&& other) noexcept {
    if (this != &other) {
      Free();
      TakeFrom(other);
    }
    return *this;
  }
  ~CValueList() { Free(); }

  std::size_t size() const { return m_count & ~kOnHeap; }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return {Data(), Data() + m_size}; }
  const_iterator end() const { return {Data() + m_size, Data() + m_size}; }
  std::string_view front() const { return *begin(); }
  std::string_view operator[](std::size_t index) const {
    const_iterator it = begin();
    for (std::size_t i = 0; i < index; ++i) ++it;
    return *it;
  }

  void push_back(std::string_view value) {
    // The bytes are copied before the old block goes, so a value taken from
    // this very list is safe.
    Append(value.size(), value.data());
  }
  void emplace_back(std::string_view value) { push_back(value); }
  // Appends a value of `length` bytes and returns where its bytes go; the
  // caller fills all of them before the list is used again.
  char* AppendUninitialized(std::size_t length) { return Append(length, nullptr); }
  // Room for `bytes` more bytes of values (lengths included).
  void reserve_bytes(std::size_t bytes) { Reserve(m_size + bytes); }
  void clear() {
    Free();
    m_size = 0;
    m_count = 0;
  }

  std::vector<std::string> ToVector() const { return std::vector<std::string>(begin(), end()); }

  friend bool operator==(const CValueList& a, const CValueList& b) {
    return a.size() == b.size() && a.m_size == b.m_size && std::memcmp(a.Data(), b.Data(), a.m_size) == 0;
  }
  friend bool operator==(const CValueList& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    for (std::string_view v : a) {
      if (v != b[i++]) return false;
    }
    return true;
  }
 private:
  static constexpr uint32_t kInline = 16;
  // Set in m_count while the bytes are in a heap block. A list never holds
  // 2^31 values: GetCount reports the count as a signed 32-bit number.
  static constexpr uint32_t kOnHeap = 0x80000000u;

  bool OnHeap() const { return (m_count & kOnHeap) != 0; }
  const char* Data() const { return OnHeap() ? m_store.far.data : m_store.near; }
  char* Data() { return OnHeap() ? m_store.far.data : m_store.near; }

  void Free() {
    if (OnHeap()) std::free(m_store.far.data);
    m_count &= ~kOnHeap;
  }
  void CopyFrom(const CValueList& other) {
    m_size = 0;
    m_count = 0;
    Reserve(other.m_size);
    if (other.m_size != 0) std::memcpy(Data(), other.Data(), other.m_size);
    m_size = other.m_size;
    m_count = other.size() | (m_count & kOnHeap);
  }
  void TakeFrom(CValueList& other) noexcept {
    m_store = other.m_store;
    m_size = other.m_size;
    m_count = other.m_count;
    other.m_size = 0;
    other.m_count = 0;
  }

  // Makes room for `total` bytes in all, moving the bytes to a larger heap
  // block when needed; the old block is freed only after the copy.
  void Reserve(std::size_t total) {
    const std::size_t capacity = OnHeap() ? m_store.far.capacity : kInline;
    if (total <= capacity) return;
    std::size_t grown;
    char* block = CopyToLargerBlock(total, capacity, grown);
    UseBlock(block, grown);
  }

  // A heap block of at least `total` bytes (twice the old capacity when that
  // is more) holding a copy of the present bytes; `grown` receives its size.
  char* CopyToLargerBlock(std::size_t total, std::size_t capacity, std::size_t& grown) const {
    if (total > UINT32_MAX) throw std::length_error("value list too long");
    grown = capacity * 2;
    if (grown < total) grown = total;
    if (grown > UINT32_MAX) grown = UINT32_MAX;
    auto* block = static_cast<char*>(std::malloc(grown));
    if (block == nullptr) throw std::bad_alloc();
    if (m_size != 0) std::memcpy(block, Data(), m_size);
    return block;
  }

  // Gives up the present storage for `block`.
  void UseBlock(char* block, std::size_t capacity) {
    if (OnHeap()) std::free(m_store.far.data);
    m_store.far.data = block;
    m_store.far.capacity = capacity;
    m_count |= kOnHeap;
  }

  // Writes the length prefix of a new value of `length` bytes and returns
  // where its bytes go; copies them from `from` unless it is null.
  char* Append(std::size_t length, const char* from) {
    if (size() >= kOnHeap - 1) throw std::length_error("too many values in a list");
    if (length < 0x80) {
      // The usual value: a one-byte length, and room left in the storage.
      const std::size_t total = m_size + 1 + length;
      if (total <= (OnHeap() ? m_store.far.capacity : kInline)) {
        char* out = WriteLengthPrefix(Data() + m_size, length);
        if (from != nullptr) CopyShort(out, from, length);
        m_size = static_cast<uint32_t>(total);
        ++m_count;
        return out;
      }
    }
    char prefix[kMaxLengthPrefix];
    const auto prefixLength = static_cast<std::size_t>(WriteLengthPrefix(prefix, length) - prefix);
    const std::size_t total = m_size + prefixLength + length;
    const std::size_t capacity = OnHeap() ? m_store.far.capacity : kInline;
    if (total <= capacity) {
      char* out = Data() + m_size;
      std::memcpy(out, prefix, prefixLength);
      out += prefixLength;
      if (from != nullptr && length != 0) std::memcpy(out, from, length);
      m_size = static_cast<uint32_t>(total);
      ++m_count;
      return out;
    }
    // A new block. The value is copied before the old storage is given up or
    // overwritten: `from` may point into it.
    std::size_t grown;
    char* block = CopyToLargerBlock(total, capacity, grown);
    char* out = block + m_size;
    std::memcpy(out, prefix, prefixLength);
    out += prefixLength;
    if (from != nullptr && length != 0) std::memcpy(out, from, length);
    UseBlock(block, grown);
    m_size = static_cast<uint32_t>(total);
    ++m_count;
    return out;
  }

  union Store {
    char near[kInline];
    struct {
      char* data;
      std::size_t capacity;
    } far;
  };
  Store m_store{};
  uint32_t m_size = 0;   // bytes of values, lengths included
  uint32_t m_count = 0;  // number of values, with kOnHeap
};

}  // namespace numora
