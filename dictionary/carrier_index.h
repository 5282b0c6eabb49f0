// A first-match index over one text field of the carrier records (the code
// or the name), so that the carrier table's lookups cost one hash probe
// instead of a scan of every record. It keeps record positions, never
// pointers or copies of the texts, so a copied or moved table keeps a valid
// index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace numora {

class CCarrierItem;

class CCarrierIndex {
 public:
  using Field = std::string CCarrierItem::*;

  explicit CCarrierIndex(Field field) : m_field(field) {}

  // Forgets every record.
  void Clear();
  // Takes in the records after those already indexed, in table order. A text
  // that an earlier record holds keeps pointing there: the first match wins,
  // as it does for a scan from the top.
  void Extend(const std::vector<CCarrierItem>& items);
  // Whether the index holds exactly the first `count` records (and so all of
  // a table of that size).
  bool Covers(std::size_t count) const { return m_nCovered == count; }

  // Position of the first record whose field equals `text` byte for byte, or
  // -1. Only meaningful when Covers(items.size()).
  int32_t Find(const std::vector<CCarrierItem>& items, std::string_view text) const;

 private:
  static uint64_t Hash(std::string_view text);
  void Rehash(const std::vector<CCarrierItem>& items, std::size_t slotCount);
  // Places record `index` with hash `hash` unless a record with the same text
  // is there already.
  void Insert(const std::vector<CCarrierItem>& items, uint32_t index, uint64_t hash);

  Field m_field;
  // Open addressing, linear probing: each slot holds the record position + 1
  // (0 for an empty slot) in its low half and the high half of the text's
  // hash in its high half, so that most probes settle without reading a text.
  std::vector<uint64_t> m_slots;
  std::size_t m_nCovered = 0;
  // Bit n set when a record's text is n bytes long (bit 63: 63 or more), so
  // that a text of no such length (a region name asked for as a carrier
  // code) is answered without hashing it.
  uint64_t m_lengths = 0;
  static uint64_t LengthBit(std::size_t length) { return uint64_t{1} << (length < 63 ? length : 63); }
};

}  // namespace numora
