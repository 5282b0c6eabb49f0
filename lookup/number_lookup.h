// The three lookups that turn a text into result rows: the live lookup of what
// is typed (with the completion of a mobile number's row), the longest-prefix
// lookup of a number, and the reverse lookup of a region or carrier name.
//
// They need no window: the object holds the two dictionaries, the current
// result list (which may be absent) and the live lookup's remembered texts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "result_list.h"
#include "tel_database.h"

namespace numora {

// The value list of the longest leading part of `text` that is a whole key of
// `db`, or null (always for an empty text). Costs at most one key lookup per
// byte of the dictionary's longest key, however long the text. Prefixes are
// cut by bytes, also through a double-byte character. `keyLength` receives
// the length of the key found.
const CTelItem* FindLongestPrefix(const CTelDataBase& db, std::string_view text, std::size_t* keyLength = nullptr);

class CNumberLookup {
 public:
  // Both dictionaries must outlive the object; they may still be filled after
  // it is made.
  CNumberLookup(const CTelDataBase& forward, const CTelDataBase& reverse, CResultList* list = nullptr)
      : m_forward(forward), m_reverse(reverse), m_pList(list) {}

  void SetResultList(CResultList* list) { m_pList = list; }
  CResultList* GetResultList() const { return m_pList; }
  // The forward dictionary's carrier table, by which rows are classified.
  const CCarrier& GetForwardCarrier() const { return m_forward.m_Carrier; }

  // Looks the typed text up as a whole key and appends its rows unless it is
  // the key found last; an 11-byte 090/070 text first completes the row last
  // added. True when the text was found as a new key.
  bool LiveLookup(std::string_view text);
  // Appends the rows of the longest leading part of `text` that is a key; the
  // first row shows the whole text and `data` (empty when absent). False only
  // when there is no result list.
  bool PrefixLookup(std::string_view text, std::optional<std::string_view> data = std::nullopt);
  // The length of the key the latest PrefixLookup found (0 for none). It is
  // set before that lookup adds its rows, so a list can tell which key gave
  // them.
  std::size_t GetPrefixKeyLength() const { return m_nPrefixKeyLength; }
  // Appends one row per number prefix of `text` (a carrier name searches that
  // carrier's code, anything else its longest leading part that is a key).
  // False only when there is no result list.
  bool ReverseLookup(std::string_view text);

  // What the reverse lookup of `text` searches the reverse dictionary for:
  // the code of the carrier of that name, otherwise the text itself.
  std::string_view ReverseSearchText(std::string_view text) const;

  // The carrier name for a carrier code, otherwise the value itself.
  std::string_view DisplayName(std::string_view value) const;
  // The kind of number `text` is, as the carrier its longest key names
  // records it (the carrier's data: 携帯電話, 着信課金, ...); empty when the
  // key names a region, or there is none. A lookup command hands it to
  // PrefixLookup as the row's data, so that a row says what kind of number
  // its designated carrier holds it as.
  std::string_view NumberKindOf(std::string_view text) const;

  // The live lookup's memory; never reset, not even when the list is cleared.
  std::string m_strLastSeen;   // the text of the previous call
  std::string m_strLastKey;    // the last new key found
  std::string m_strLastAdded;  // the number of the last row added or completed

 private:
  // The carrier of the reverse dictionary named `text`, or null.
  const CCarrierItem* ReverseCarrier(std::string_view text) const;
  // The carrier's code when there is one, otherwise `text`.
  static std::string_view SearchTextFor(const CCarrierItem* carrier, std::string_view text);

  const CTelDataBase& m_forward;
  const CTelDataBase& m_reverse;
  CResultList* m_pList;
  std::size_t m_nPrefixKeyLength = 0;
};

}  // namespace numora
