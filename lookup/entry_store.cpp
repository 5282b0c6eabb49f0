#include "entry_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "length_prefix.h"
#include "short_bytes.h"

namespace numora {

namespace {

constexpr std::size_t kFirstBlock = 4 << 10;
constexpr std::size_t kLargestBlock = 1 << 20;

}  // namespace

void CEntryStore::clear() {
  ++m_nClears;
  std::deque<Row>().swap(m_rows);
  std::deque<CByteBlock>().swap(m_blocks);
  m_nUsed = 0;
  std::vector<Label>().swap(m_labels);
  std::vector<uint64_t>().swap(m_labelSlots);
  m_lastLabel = kNoLabel;
  m_lastData = kNoText;
  m_sharedData = kNoText;  // the shared text may be stored again
}

CEntryView CEntryStore::View(std::size_t index) const {
  const Row& row = m_rows[index];
  const Label& label = m_labels[row.label];
  return CEntryView{Text(row.number), label.name, Text(row.data), label.mailDomain, row.kind};
}

void CEntryStore::Append(std::string_view number, std::string_view name, std::string_view data,
                         std::string_view mailDomain, int32_t kind) {
  Row row;
  row.number = Store(number);
  row.data = DataOf(data);
  row.label = LabelOf(name, mailDomain);
  row.kind = kind;
  m_rows.push_back(row);
}

bool CEntryStore::Rearrange(std::span<const int32_t> order) {
  std::vector<bool> named(m_rows.size());
  for (const int32_t index : order) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_rows.size() || named[static_cast<std::size_t>(index)]) {
      return false;
    }
    named[static_cast<std::size_t>(index)] = true;
  }
  std::deque<Row> rows;
  for (const int32_t index : order) rows.push_back(m_rows[static_cast<std::size_t>(index)]);
  m_rows.swap(rows);
  // A mark taken before counts rows from the end, which now hold others.
  ++m_nClears;
  return true;
}

CEntryStore::Mark CEntryStore::GetMark() const {
  return Mark{m_rows.size(), m_blocks.size(), m_nUsed, m_labels.size(), m_nChanges, m_nClears};
}

void CEntryStore::RollBack(const Mark& mark) noexcept {
  if (mark.clears != m_nClears) return;  // cleared since: no row of then is left
  while (m_rows.size() > mark.rows) m_rows.pop_back();
  // A row changed since the mark may name bytes or a label made after it.
  if (mark.changes != m_nChanges) return;
  while (m_blocks.size() > mark.blocks) m_blocks.pop_back();
  m_nUsed = mark.used;
  if (m_labels.size() > mark.labels) {
    m_labels.resize(mark.labels);
    // The slots of the labels left, in the table as it is: nothing to
    // allocate.
    std::fill(m_labelSlots.begin(), m_labelSlots.end(), 0);
    for (uint32_t id = 0; id < m_labels.size(); ++id) {
      PlaceLabel(LabelHash(m_labels[id].name, m_labels[id].mailDomain), id);
    }
  }
  // The remembered texts may lie in what was dropped.
  m_lastLabel = kNoLabel;
  m_lastData = kNoText;
  m_sharedData = kNoText;
}

void CEntryStore::Change(std::size_t index, std::string_view number, std::string_view mailDomain, int32_t kind) {
  ++m_nChanges;
  Row& row = m_rows[index];
  row.number = Store(number);  // the old number's bytes stay unused: changes are rare
  // The name is a view into the store, whose blocks never move.
  row.label = LabelOf(m_labels[row.label].name, mailDomain);
  row.kind = kind;
}

void CEntryStore::BeginSharedData(std::string_view text) {
  m_sharedText = text;
  m_sharedData = kNoText;
  m_bSharing = true;
}

void CEntryStore::EndSharedData() {
  m_sharedText = {};
  m_sharedData = kNoText;
  m_bSharing = false;
}

CEntryStore::TextRef CEntryStore::Store(std::string_view text) {
  if (text.empty()) return kNoText;
  const std::size_t need = LengthPrefixSize(text.size()) + text.size();
  if (m_blocks.empty() || m_blocks.back().size() - m_nUsed < need) {
    const std::size_t last = m_blocks.empty() ? 0 : m_blocks.back().size();
    const std::size_t grown = std::clamp(last * 2, kFirstBlock, kLargestBlock);
    if (m_blocks.size() >= (std::size_t{1} << (64 - kPlaceBits)) - 1) throw std::length_error("result list too large");
    m_blocks.emplace_back(std::max(grown, need));
    m_nUsed = 0;
  }
  const TextRef ref = (static_cast<TextRef>(m_blocks.size() - 1) << kPlaceBits) | m_nUsed;
  char* at = WriteLengthPrefix(m_blocks.back().data() + m_nUsed, text.size());
  std::memcpy(at, text.data(), text.size());
  m_nUsed += need;
  return ref;
}

std::string_view CEntryStore::Text(TextRef ref) const {
  if (ref == kNoText) return {};
  const CByteBlock& block = m_blocks[static_cast<std::size_t>(ref >> kPlaceBits)];
  std::size_t length = 0;
  const char* at = ReadLengthPrefix(block.data() + (ref & ((TextRef{1} << kPlaceBits) - 1)), length);
  return std::string_view(at, length);
}

uint32_t CEntryStore::LabelOf(std::string_view name, std::string_view mailDomain) {
  // Rows in a row mostly name the same carrier or region.
  if (m_lastLabel != kNoLabel) {
    const Label& last = m_labels[m_lastLabel];
    if (last.name == name && last.mailDomain == mailDomain) return m_lastLabel;
  }
  const uint64_t hash = LabelHash(name, mailDomain);
  if (!m_labelSlots.empty()) {
    const std::size_t mask = m_labelSlots.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
      const uint64_t slot = m_labelSlots[i];
      if (slot == 0) break;
      if ((slot >> 32) != (hash >> 32)) continue;
      const auto id = static_cast<uint32_t>(slot) - 1;
      const Label& label = m_labels[id];
      if (label.name == name && label.mailDomain == mailDomain) return m_lastLabel = id;
    }
  }
  if (m_labels.size() >= UINT32_MAX - 1) throw std::length_error("result list too large");
  // Room first: should it fail, the store is as it was.
  if ((m_labels.size() + 1) * 2 > m_labelSlots.size()) {
    std::vector<uint64_t> grown(std::max<std::size_t>(64, m_labelSlots.size() * 2), 0);
    m_labelSlots.swap(grown);
    for (uint32_t id = 0; id < m_labels.size(); ++id) {
      PlaceLabel(LabelHash(m_labels[id].name, m_labels[id].mailDomain), id);
    }
  }
  const Label label{Text(Store(name)), Text(Store(mailDomain))};
  const auto id = static_cast<uint32_t>(m_labels.size());
  m_labels.push_back(label);
  PlaceLabel(hash, id);
  return m_lastLabel = id;
}

uint64_t CEntryStore::LabelHash(std::string_view name, std::string_view mailDomain) {
  // Every row of a harvest asks for its label.
  uint64_t hash = ShortTextHash(name);
  // A zero byte between them: the name ends there.
  if (!mailDomain.empty()) hash = ShortTextHash(mailDomain, ShortTextHash(std::string_view("", 1), hash));
  return hash ^ hash >> 29;
}

void CEntryStore::PlaceLabel(uint64_t hash, uint32_t id) noexcept {
  const std::size_t mask = m_labelSlots.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash) & mask;
  while (m_labelSlots[i] != 0) i = (i + 1) & mask;
  m_labelSlots[i] = (hash >> 32 << 32) | (uint64_t{id} + 1);
}

CEntryStore::TextRef CEntryStore::DataOf(std::string_view data) {
  if (data.empty()) return kNoText;
  if (m_bSharing && data.data() == m_sharedText.data() && data.size() == m_sharedText.size()) {
    if (m_sharedData == kNoText) m_sharedData = Store(data);
    return m_lastData = m_sharedData;
  }
  if (m_lastData != kNoText && Text(m_lastData) == data) return m_lastData;
  return m_lastData = Store(data);
}

}  // namespace numora
