// The values of one dictionary key, packed into one string.
//
// A dictionary of a million keys holds a million value lists, nearly all of
// one or two short texts. Each value is stored as its length (LEB128) and
// its bytes, one after the other in a single std::string, so a short list
// needs no heap block at all and a long one needs exactly one. Values are
// read as string views, in order; indexing walks from the front, which costs
// nothing for lists of a few values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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
      int shift = 0;
      const char* p = m_pos;
      for (;;) {
        const auto b = static_cast<unsigned char>(*p++);
        length |= static_cast<std::size_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) break;
        shift += 7;
      }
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

  std::size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  const_iterator begin() const { return {m_data.data(), m_data.data() + m_data.size()}; }
  const_iterator end() const { return {m_data.data() + m_data.size(), m_data.data() + m_data.size()}; }
  std::string_view front() const { return *begin(); }
  std::string_view operator[](std::size_t index) const {
    const_iterator it = begin();
    for (std::size_t i = 0; i < index; ++i) ++it;
    return *it;
  }

  void push_back(std::string_view value) {
    for (std::size_t n = value.size(); ; n >>= 7) {
      if (n < 0x80) {
        m_data.push_back(static_cast<char>(n));
        break;
      }
      m_data.push_back(static_cast<char>((n & 0x7F) | 0x80));
    }
    m_data.append(value);
    ++m_count;
  }
  void emplace_back(std::string_view value) { push_back(value); }
  // Room for `bytes` more bytes of values (lengths included).
  void reserve_bytes(std::size_t bytes) { m_data.reserve(m_data.size() + bytes); }
  void clear() {
    m_data.clear();
    m_count = 0;
  }

  std::vector<std::string> ToVector() const { return std::vector<std::string>(begin(), end()); }

  friend bool operator==(const CValueList& a, const CValueList& b) {
    return a.m_count == b.m_count && a.m_data == b.m_data;
  }
  friend bool operator==(const CValueList& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    for (std::string_view v : a) {
      if (v != b[i++]) return false;
    }
    return true;
  }
  friend void PrintTo(const CValueList& list, std::ostream* os) {
    *os << "{";
    const char* sep = " ";
    for (std::string_view v : list) {
      *os << sep << '"' << v << '"';
      sep = ", ";
    }
    *os << " }";
  }

 private:
  std::string m_data;
  uint32_t m_count = 0;
};

}  // namespace numora
