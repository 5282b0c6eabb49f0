#include "carrier_index.h"

#include <functional>
#include <stdexcept>

#include "carrier.h"

namespace numora {

namespace {

constexpr uint64_t kPositionMask = 0xFFFFFFFFu;

uint64_t TagOf(uint64_t hash) { return hash & ~kPositionMask; }

}  // namespace

uint64_t CCarrierIndex::Hash(std::string_view text) {
  // The tag takes the high half and the probe start the low bits; mixing
  // spreads whatever the library hash gives over both.
  uint64_t h = std::hash<std::string_view>{}(text);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

void CCarrierIndex::Clear() {
  m_slots.clear();
  m_slots.shrink_to_fit();
  m_nCovered = 0;
  m_lengths = 0;
}

void CCarrierIndex::Extend(const std::vector<CCarrierItem>& items) {
  if (items.size() < m_nCovered) {
    Clear();  // the table shrank behind the index's back: start over
  }
  if (items.size() == m_nCovered) return;
  if (items.size() >= kPositionMask) throw std::length_error("too many carrier records");
  // At most half full, so that probes stay short.
  const std::size_t needed = items.size() * 2;
  if (m_slots.size() < needed) {
    std::size_t slotCount = 16;
    while (slotCount < needed) slotCount *= 2;
    Rehash(items, slotCount);
  }
  for (std::size_t i = m_nCovered; i < items.size(); ++i) {
    Insert(items, static_cast<uint32_t>(i), Hash(items[i].*m_field));
  }
  m_nCovered = items.size();
}

void CCarrierIndex::Rehash(const std::vector<CCarrierItem>& items, std::size_t slotCount) {
  std::vector<uint64_t> old;
  old.swap(m_slots);
  m_slots.assign(slotCount, 0);
  // Old slots hold only the first record of each text, so placing them again
  // in any order keeps the first match.
  for (const uint64_t slot : old) {
    if (slot == 0) continue;
    const auto index = static_cast<uint32_t>((slot & kPositionMask) - 1);
    Insert(items, index, Hash(items[index].*m_field));
  }
}

void CCarrierIndex::Insert(const std::vector<CCarrierItem>& items, uint32_t index, uint64_t hash) {
  const std::size_t mask = m_slots.size() - 1;
  const std::string_view text = items[index].*m_field;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const uint64_t slot = m_slots[s];
    if (slot == 0) {
      m_slots[s] = TagOf(hash) | (static_cast<uint64_t>(index) + 1);
      m_lengths |= LengthBit(text.size());
      return;
    }
    if (TagOf(slot) != TagOf(hash)) continue;
    const std::size_t held = (slot & kPositionMask) - 1;
    if (items[held].*m_field == text) return;  // an earlier record has the text
  }
}

int32_t CCarrierIndex::Find(const std::vector<CCarrierItem>& items, std::string_view text) const {
  if ((m_lengths & LengthBit(text.size())) == 0) return -1;
  const uint64_t hash = Hash(text);
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const uint64_t slot = m_slots[s];
    if (slot == 0) return -1;
    if (TagOf(slot) != TagOf(hash)) continue;
    const std::size_t held = (slot & kPositionMask) - 1;
    if (items[held].*m_field == text) return static_cast<int32_t>(held);
  }
}

}  // namespace numora
