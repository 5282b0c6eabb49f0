// The ordered list of values stored under one dictionary key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "object.h"
#include "value_list.h"

namespace numora {

class CTelItem : public CObject {
 public:
  static const CRuntimeClass classCTelItem;  // creatable by name: a file makes empty lists

  CTelItem() = default;
  explicit CTelItem(std::string_view firstValue) { m_Values.emplace_back(firstValue); }
  CTelItem(const CTelItem&) = default;
  CTelItem(CTelItem&&) noexcept = default;
  CTelItem& operator=(const CTelItem&) = default;
  CTelItem& operator=(CTelItem&&) noexcept = default;

  const CRuntimeClass* GetRuntimeClass() const override { return &classCTelItem; }
  void Exchange(CArchive& ar) override;

  void AddValue(std::string_view value) { m_Values.emplace_back(value); }
  int32_t GetCount() const { return static_cast<int32_t>(m_Values.size()); }
  std::string_view GetAt(int32_t index) const { return m_Values[static_cast<std::size_t>(index)]; }

  CValueList m_Values;
};

}  // namespace numora
