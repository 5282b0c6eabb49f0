// The tables in which an archive numbers the classes and objects of its
// object fields: storing, identity (an address) to index; loading, index to
// what was read under it.
//
// A dictionary file numbers one object per key, a million of them. Both
// tables therefore take their memory from the huge-page allocator: a save
// writes the objects in bucket order, which visits the storing table all
// over, and a load started in a fresh process would otherwise pay a page
// fault for every 4 KiB of its table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "huge_page_allocator.h"

namespace numora {

// Storing: identity to index, by open addressing.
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

// Loading: the entries in index order, appended as they are read.
template <class Entry>
using CIndexTable = std::vector<Entry, HugePageAllocator<Entry>>;

}  // namespace numora
