// The numbers a storing archive gives the classes and objects it has written:
// identity (an address) to index, by open addressing.
//
// A dictionary file numbers one object per key, a million of them, and
// writes them in bucket order, which visits the table all over; its slots
// therefore come from the huge-page allocator, so that the visits do not
// also miss the TLB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "huge_page_allocator.h"

namespace numora {

class CIdentityTable {
 public:
  // The index stored for `identity`, or 0.
  uint32_t Find(const void* identity) const;
  // Stores `index` (not 0) for an identity not yet in the table.
  void Add(const void* identity, uint32_t index);

 private:
  using Slot = std::pair<const void*, uint32_t>;
  static std::size_t SlotOf(const void* identity, std::size_t mask);

  std::vector<Slot, HugePageAllocator<Slot>> m_slots;
  std::size_t m_nUsed = 0;
};

}  // namespace numora
