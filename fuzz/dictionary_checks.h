// Checks that two dictionaries answer alike, shared by the fuzz targets that
// save and load dictionary files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "tel_database.h"
#include "text_reference.h"

namespace numora::fuzz {

// A value as it comes back from its file: unchanged, except one whose
// characters end in a lead byte with no second byte, which the stored
// character-reversed form cannot give back (41 81 is stored as 81 41 and
// read back as 81 41).
inline std::string ValueAfterFile(std::string_view value) {
  if (!reference::EndsInLoneLeadByte(value)) return std::string(value);
  return reference::ReverseChars(reference::ReverseChars(value));
}

// Whether `back` is `value` as it comes back from its file (ValueAfterFile),
// without a copy of the usual value that comes back unchanged.
inline bool ComesBackAs(std::string_view back, std::string_view value) {
  return reference::EndsInLoneLeadByte(value) ? back == ValueAfterFile(value) : back == value;
}

// `loaded`, read from a file that `saved` was written to, has the same
// carrier records and the same keys, every key with the same values as they
// come back from a file.
inline void CheckLoadedAsSaved(const CTelDataBase& saved, const CTelDataBase& loaded) {
  FUZZ_CHECK(loaded.m_Carrier.GetCount() == saved.m_Carrier.GetCount(), "the carrier table comes back whole");
  for (int32_t i = 0; i < saved.m_Carrier.GetCount(); ++i) {
    const CCarrierItem& a = saved.m_Carrier.GetAt(i);
    const CCarrierItem& b = loaded.m_Carrier.GetAt(i);
    FUZZ_CHECK(a.m_strCode == b.m_strCode && a.m_strName == b.m_strName && a.m_strData == b.m_strData &&
                   a.m_strMailDomain == b.m_strMailDomain,
               "every carrier record comes back unchanged and in its place");
  }
  FUZZ_CHECK(loaded.m_Map.GetCount() == saved.m_Map.GetCount(), "the map comes back with as many keys");
  saved.m_Map.ForEachInBucketOrder([&](std::string_view key, const CTelItem& item) {
    const CTelItem* back = loaded.Lookup(key);
    FUZZ_CHECK(back != nullptr, "every key comes back");
    FUZZ_CHECK(back->GetCount() == item.GetCount(), "every key comes back with as many values");
    for (int32_t i = 0; i < item.GetCount(); ++i) {
      FUZZ_CHECK(ComesBackAs(back->GetAt(i), item.GetAt(i)), "every value comes back, in its place");
    }
  });
}

// The keys of `db` in the order a dictionary file lists them, as views into
// its map: good until a key is added.
inline std::vector<std::string_view> KeysInFileOrder(const CTelDataBase& db) {
  std::vector<std::string_view> keys;
  keys.reserve(db.m_Map.GetCount());
  db.m_Map.ForEachInBucketOrder([&](std::string_view key, const CTelItem&) { keys.push_back(key); });
  return keys;
}

// `a` and `b` are alike: the same carrier records and the same keys, listed
// in the same order, with the same values.
inline void CheckSameDictionary(const CTelDataBase& a, const CTelDataBase& b, const char* what) {
  FUZZ_CHECK(a.m_Carrier.GetCount() == b.m_Carrier.GetCount(), what);
  for (int32_t i = 0; i < a.m_Carrier.GetCount(); ++i) {
    const CCarrierItem& x = a.m_Carrier.GetAt(i);
    const CCarrierItem& y = b.m_Carrier.GetAt(i);
    FUZZ_CHECK(x.m_strCode == y.m_strCode && x.m_strName == y.m_strName && x.m_strData == y.m_strData &&
                   x.m_strMailDomain == y.m_strMailDomain,
               what);
  }
  FUZZ_CHECK(KeysInFileOrder(a) == KeysInFileOrder(b), what);
  a.m_Map.ForEachInBucketOrder([&](std::string_view key, const CTelItem& item) {
    const CTelItem* other = b.Lookup(key);
    FUZZ_CHECK(other != nullptr && other->GetCount() == item.GetCount(), what);
    for (int32_t i = 0; i < item.GetCount(); ++i) FUZZ_CHECK(other->GetAt(i) == item.GetAt(i), what);
  });
}

}  // namespace numora::fuzz
