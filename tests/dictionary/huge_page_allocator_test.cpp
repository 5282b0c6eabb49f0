// The allocator of the map's large arrays.
#include "huge_page_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace numora {
namespace {

TEST(HugePageAllocator, LargeAndSmallBlocks) {
  using Big = std::vector<uint64_t, HugePageAllocator<uint64_t>>;
  const std::size_t n = (std::size_t{4} << 20) / sizeof(uint64_t);
  {
    Big a(n, 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % (std::size_t{2} << 20), 0u);  // huge-page aligned
    a.resize(n * 3, 3);  // grows into a new large block
    EXPECT_EQ(a[n - 1], 1u);
    EXPECT_EQ(a[n * 3 - 1], 3u);
  }
  Big small(10, 5);
  EXPECT_EQ(small[9], 5u);
}

}  // namespace
}  // namespace numora
