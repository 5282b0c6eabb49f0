// An allocator for the dictionary's large arrays. Blocks of 2 MiB and more
// are aligned to 2 MiB and offered to the kernel for transparent huge pages:
// a dictionary of millions of keys is probed at random, and with 4 KiB pages
// nearly every probe would also miss the TLB.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace numora {

namespace detail {

// Large blocks given back are kept for the next large request, a few and up
// to a bound, as the C heap keeps its smaller blocks: a dictionary that is
// loaded or built again (a reload, a rebuild after a source changed) then
// finds its pages already mapped instead of taking a page fault, and on
// this system a fault costs far more than filling the page. Without the
// address sanitizer only: a kept block would hide a use after free.
class CLargeBlockCache {
 public:
  static constexpr std::size_t kMaxBlocks = 8;
  static constexpr std::size_t kMaxBytes = std::size_t{512} << 20;

  static CLargeBlockCache& Instance() {
    static CLargeBlockCache cache;
    return cache;
  }

  // A kept block of at least `bytes` and not more than twice that, or null.
  void* Take(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t best = kMaxBlocks;
    for (std::size_t i = 0; i < m_count; ++i) {
      if (m_blocks[i].bytes >= bytes && m_blocks[i].bytes / 2 <= bytes &&
          (best == kMaxBlocks || m_blocks[i].bytes < m_blocks[best].bytes)) {
        best = i;
      }
    }
    if (best == kMaxBlocks) return nullptr;
    void* p = m_blocks[best].p;
    m_held -= m_blocks[best].bytes;
    m_blocks[best] = m_blocks[--m_count];
    return p;
  }

  // Keeps the block when there is room; false when the caller must free it.
  bool Keep(void* p, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count == kMaxBlocks || m_held + bytes > kMaxBytes) return false;
    m_blocks[m_count++] = Block{p, bytes};
    m_held += bytes;
    return true;
  }

  ~CLargeBlockCache() {
    for (std::size_t i = 0; i < m_count; ++i) std::free(m_blocks[i].p);
  }

 private:
  struct Block {
    void* p;
    std::size_t bytes;
  };
  std::mutex m_mutex;
  Block m_blocks[kMaxBlocks] = {};
  std::size_t m_count = 0;
  std::size_t m_held = 0;
};

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kKeepLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kKeepLargeBlocks = false;
#else
inline constexpr bool kKeepLargeBlocks = true;
#endif
#else
inline constexpr bool kKeepLargeBlocks = true;
#endif

}  // namespace detail

template <class T>
class HugePageAllocator {
 public:
  using value_type = T;

  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePage) {
      return static_cast<T*>(::operator new(bytes));
    }
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if constexpr (detail::kKeepLargeBlocks) {
      if (void* kept = detail::CLargeBlockCache::Instance().Take(rounded)) return static_cast<T*>(kept);
    }
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, rounded, MADV_HUGEPAGE);  // only advice: without it the pages are simply small
#endif
    return static_cast<T*>(p);
  }

  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePage) {
      ::operator delete(p);
      return;
    }
    // Recorded at the size asked for; a block handed out larger keeps
    // serving at that size.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if constexpr (detail::kKeepLargeBlocks) {
      if (detail::CLargeBlockCache::Instance().Keep(p, rounded)) return;
    }
    std::free(p);
  }

  template <class U>
  bool operator==(const HugePageAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
};

}  // namespace numora
