// An ordered growable array of strings that keeps its first string inline.
//
// Nearly every key of a dictionary holds a single value; keeping that value
// inside the list saves one heap block per key, which is most of the cost of
// building a dictionary of a million keys. It behaves like a
// std::vector<std::string> for everything the system does with value lists.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace numora {

// Spreads one sequence over an inline string, a vector for the later strings and a count that
// covers both. The index operator hides the split: index 0 is the inline string and index i is
// element i - 1 of the vector; the iterators, back and the comparisons go through it. Appending
// fills the inline string while the count is zero and grows the vector after that. Iterators point
// to the array object, so it must stay in place while they are in use.
class CStringArray {
 public:
  // Holds a position, not an address, so growth of m_rest leaves it valid; a reference it gave to
  // a string after the first can dangle then.
  template <class Array, class Value>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    Iterator() = default;
    Iterator(Array* array, std::size_t index) : m_array(array), m_index(index) {}
    reference operator*() const { return (*m_array)[m_index]; }
    pointer operator->() const { return &(*m_array)[m_index]; }
    reference operator[](difference_type n) const { return (*m_array)[m_index + n]; }
    Iterator& operator++() { ++m_index; return *this; }
    Iterator operator++(int) { Iterator t = *this; ++m_index; return t; }
    Iterator& operator--() { --m_index; return *this; }
    Iterator operator--(int) { Iterator t = *this; --m_index; return t; }
    // A negative n wraps as an unsigned value and the sum wraps back: index 5 with n = -2 gives 3.
    Iterator& operator+=(difference_type n) { m_index += n; return *this; }
    Iterator& operator-=(difference_type n) { m_index -= n; return *this; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    // The casts come before the subtraction so that a distance can be negative: positions 1 and 3
    // give -2.
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.m_index) - static_cast<difference_type>(b.m_index);
    }
    // Compares positions alone, so both iterators must belong to the same array.
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.m_index <=> b.m_index; }

   private:
    Array* m_array = nullptr;
    std::size_t m_index = 0;
  };

  using value_type = std::string;
  using size_type = std::size_t;
  using iterator = Iterator<CStringArray, std::string>;
  using const_iterator = Iterator<const CStringArray, const std::string>;

  CStringArray() = default;
  CStringArray(std::initializer_list<std::string> values) {
    for (const std::string& v : values) push_back(v);
  }

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  std::string& operator[](std::size_t i) { return i == 0 ? m_first : m_rest[i - 1]; }
  const std::string& operator[](std::size_t i) const { return i == 0 ? m_first : m_rest[i - 1]; }
  std::string& front() { return m_first; }
  const std::string& front() const { return m_first; }
  // Needs a non-empty array: at size 0 the index would wrap round to the largest value.
  std::string& back() { return (*this)[m_size - 1]; }
  const std::string& back() const { return (*this)[m_size - 1]; }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, m_size}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, m_size}; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  template <class... A>
  std::string& emplace_back(A&&... args) {
    if (m_size == 0) {
      m_first = std::string(std::forward<A>(args)...);
      m_size = 1;
      return m_first;
    }
    ++m_size;
    return m_rest.emplace_back(std::forward<A>(args)...);
  }
  void push_back(const std::string& s) { emplace_back(s); }
  void push_back(std::string&& s) { emplace_back(std::move(s)); }
  void push_back(std::string_view s) { emplace_back(s); }

  void reserve(std::size_t n) {
    // The first string needs no room, so reserve(4) asks for 3. The test also keeps n = 0 from
    // wrapping to a huge request, which would throw.
    if (n > 1) m_rest.reserve(n - 1);
  }
  void clear() {
    m_first.clear();
    m_rest.clear();
    // Sends the next append back to m_first.
    m_size = 0;
  }

  friend bool operator==(const CStringArray& a, const CStringArray& b) {
    if (a.m_size != b.m_size) return false;
    for (std::size_t i = 0; i < a.m_size; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  friend bool operator==(const CStringArray& a, const std::vector<std::string>& b) {
    if (a.m_size != b.size()) return false;
    for (std::size_t i = 0; i < a.m_size; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  std::vector<std::string> ToVector() const { return std::vector<std::string>(begin(), end()); }

 private:
  std::string m_first;
  std::vector<std::string> m_rest;
  // Counts m_first too, so m_rest holds m_size - 1 strings once there is one. It alone tells an
  // empty array from one holding an empty string.
  std::size_t m_size = 0;
};

}  // namespace numora
