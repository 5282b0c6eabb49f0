#include "number_lookup.h"

#include <algorithm>

namespace numora {

const CTelItem* FindLongestPrefix(const CTelDataBase& db, std::string_view text, std::size_t* keyLength) {
  // No key is longer than the longest key, so the search starts there: a field
  // of a megabyte of digits costs no more than a short number.
  return db.m_Map.LookupLongestPrefix(text, keyLength);
}

std::string_view CNumberLookup::DisplayName(std::string_view value) const {
  const std::string& name = m_forward.m_Carrier.GetNameByCode(value);
  return name.empty() ? value : name;
}

bool CNumberLookup::LiveLookup(std::string_view text) {
  if (text == m_strLastSeen) return false;  // the common idle case: nothing typed
  CResultList* list = m_pList;
  m_strLastSeen.assign(text);

  // Eleven digits of a mobile number complete the row its prefix added, before
  // (and whatever) the dictionary says about the full text.
  if (list != nullptr && text.size() == 11 && (text.starts_with("090") || text.starts_with("070"))) {
    if (list->UpdateEntry(m_strLastAdded, text)) m_strLastAdded.assign(text);
  }

  const CTelItem* item =
      text.size() <= m_forward.m_Map.GetMaxKeyLength() ? m_forward.Lookup(text) : nullptr;
  if (item == nullptr) return false;
  // Rows come once per key, however the text got back to it (by deleting).
  if (text == m_strLastKey) return false;

  std::string number(text);
  for (std::string_view value : item->m_Values) {
    if (list != nullptr) {
      list->AddEntry(number, DisplayName(value), m_forward.m_Carrier.GetDataByCode(value));
      m_strLastAdded = number;
    }
    number.clear();  // later values are continuation rows
  }
  m_strLastKey.assign(text);
  return true;
}

bool CNumberLookup::PrefixLookup(std::string_view text, std::optional<std::string_view> data) {
  CResultList* list = m_pList;
  if (list == nullptr) return false;
  m_nPrefixKeyLength = 0;
  const CTelItem* item = FindLongestPrefix(m_forward, text, &m_nPrefixKeyLength);
  if (item == nullptr) {
    m_nPrefixKeyLength = 0;
    return true;
  }

  std::string_view number = text;  // the whole text, not the key found
  std::string_view extra = data.value_or(std::string_view());
  for (std::string_view value : item->m_Values) {
    list->AddEntry(number, DisplayName(value), extra);
    number = {};
    extra = {};
  }
  return true;
}

std::string_view CNumberLookup::NumberKindOf(std::string_view text) const {
  const CTelItem* item = FindLongestPrefix(m_forward, text);
  if (item == nullptr || item->m_Values.empty()) return {};
  return m_forward.m_Carrier.GetDataByCode(*item->m_Values.begin());
}

const CCarrierItem* CNumberLookup::ReverseCarrier(std::string_view text) const {
  const int32_t index = m_reverse.m_Carrier.FindByName(text);
  return index >= 0 ? &m_reverse.m_Carrier.GetAt(index) : nullptr;
}

std::string_view CNumberLookup::SearchTextFor(const CCarrierItem* carrier, std::string_view text) {
  return carrier != nullptr ? std::string_view(carrier->m_strCode) : text;
}

std::string_view CNumberLookup::ReverseSearchText(std::string_view text) const {
  return SearchTextFor(ReverseCarrier(text), text);
}

bool CNumberLookup::ReverseLookup(std::string_view text) {
  CResultList* list = m_pList;
  if (list == nullptr) return false;

  // The carrier of that name gives both the key searched and the rows' data.
  const CCarrierItem* carrier = ReverseCarrier(text);
  const std::string_view key = SearchTextFor(carrier, text);
  const std::string_view extra = carrier != nullptr ? std::string_view(carrier->m_strData) : std::string_view();
  const CTelItem* item = FindLongestPrefix(m_reverse, key);
  if (item == nullptr) return true;
  // Every row names what was searched for, not the key that was found.
  for (std::string_view value : item->m_Values) list->AddEntry(DisplayName(value), text, extra);
  return true;
}

}  // namespace numora
