#include "object_tables.h"

namespace numora {

std::size_t CIdentityTable::SlotOf(const void* identity, std::size_t mask) {
  // Objects written one after the other mostly lie one after the other in
  // memory (the map's entries); keeping their slots in that order keeps the
  // table's accesses close together.
  return static_cast<std::size_t>(reinterpret_cast<uintptr_t>(identity) >> 3) & mask;
}

uint32_t CIdentityTable::Find(const void* identity) const {
  if (m_slots.empty()) return 0;
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t s = SlotOf(identity, mask);; s = (s + 1) & mask) {
    if (m_slots[s].first == identity) return m_slots[s].second;
    if (m_slots[s].first == nullptr) return 0;
  }
}

void CIdentityTable::Add(const void* identity, uint32_t index) {
  if ((m_nUsed + 1) * 2 > m_slots.size()) {
    decltype(m_slots) old(m_slots.empty() ? 64 : m_slots.size() * 2);
    old.swap(m_slots);
    m_nUsed = 0;
    for (const Slot& slot : old) {
      if (slot.first != nullptr) Add(slot.first, slot.second);
    }
  }
  const std::size_t mask = m_slots.size() - 1;
  std::size_t s = SlotOf(identity, mask);
  while (m_slots[s].first != nullptr) s = (s + 1) & mask;
  m_slots[s] = {identity, index};
  ++m_nUsed;
}

}  // namespace numora
