// One dictionary: its own carrier table and the map from key text to value
// list. The forward dictionary maps number prefixes to region names or
// carrier codes; the reverse dictionary maps those back to prefixes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "carrier.h"
#include "map_string_to_ob.h"
#include "object.h"
#include "tel_item.h"

namespace numora {

class CTelDataBase : public CObject {
 public:
  static const CRuntimeClass classCTelDataBase;
  const CRuntimeClass* GetRuntimeClass() const override { return &classCTelDataBase; }
  void Exchange(CArchive& ar) override;

  // The list stored under exactly `key` (no prefix matching), or null.
  const CTelItem* Lookup(std::string_view key) const { return m_Map.Lookup(key); }

  // Adds the pairs of a text file (lines of at least two fields). Forward:
  // field 0 is the key and field 1 the value; reverse: the other way round.
  // A present key gets the value appended, duplicates included. Returns the
  // number of lines of the file (0 for a missing or empty one).
  int32_t ImportText(const std::string& fileName, bool reverse);
  // The same over lines already read.
  void ImportLines(const class CTextLines& lines, bool reverse);

  CCarrier m_Carrier;
  CMapStringToOb m_Map;
};

}  // namespace numora
