// The operator new of a test program that measures memory: it counts the
// bytes held and their peak, and can be told to fail after a number of
// allocations or above a number of bytes held. Include it in exactly one
// source file of a test program. Under AddressSanitizer, which keeps
// operator new to itself, nothing is replaced and NUMORA_COUNTING_NEW is 0:
// tests that measure skip there.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define NUMORA_COUNTING_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NUMORA_COUNTING_NEW 0
#endif
#endif
#ifndef NUMORA_COUNTING_NEW
#define NUMORA_COUNTING_NEW 1
#endif

namespace numora::test::memory {

std::atomic<long long> g_failAfter{-1};  // allocations left before one fails; -1: none fails
std::atomic<std::size_t> g_held{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::size_t> g_limit{0};    // bytes that may be held at once; 0: no limit
std::atomic<std::size_t> g_largest{0};  // the largest single request

// Counting from here: the bytes held now are the base of the peak.
void ResetPeak() { g_peak = g_held.load(); }
std::size_t PeakAbove(std::size_t base) { return g_peak > base ? g_peak - base : 0; }

}  // namespace numora::test::memory

#if NUMORA_COUNTING_NEW
void* operator new(std::size_t size) {
  using namespace numora::test::memory;
  if (g_failAfter.load() >= 0 && g_failAfter.fetch_sub(1) == 0) throw std::bad_alloc();
  if (size > g_largest) g_largest = size;
  if (g_limit != 0 && size > g_limit - std::min<std::size_t>(g_held, g_limit)) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t held = g_held += malloc_usable_size(p);
  for (std::size_t peak = g_peak; held > peak && !g_peak.compare_exchange_weak(peak, held);) {
  }
  return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  numora::test::memory::g_held -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
#endif
