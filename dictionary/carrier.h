// The carrier table: one record per telephone carrier, with the four
// first-match lookups that turn a code into a name or data text and a name
// into a table index or mail domain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "carrier_index.h"
#include "locked_file.h"
#include "object.h"

namespace numora {

class CCarrierItem : public CObject {
 public:
  static const CRuntimeClass classCCarrierItem;
  const CRuntimeClass* GetRuntimeClass() const override { return &classCCarrierItem; }
  void Exchange(CArchive& ar) override;

  std::string m_strCode;
  std::string m_strName;
  std::string m_strData;
  std::string m_strMailDomain;
};

class CCarrier : public CObject {
 public:
  static const CRuntimeClass classCCarrier;
  const CRuntimeClass* GetRuntimeClass() const override { return &classCCarrier; }
  void Exchange(CArchive& ar) override;

  // Replaces the table by the records of a text file (lines of at least three
  // fields: code, name, data, mail domain). Returns the number of lines the
  // file has, not the number of records; 0 for a missing or empty file.
  // `fault`, when given, says why a file could not be read.
  int32_t LoadText(const std::string& fileName, FileFault* fault = nullptr);
  // The same over lines already read.
  void LoadLines(const class CTextLines& lines);

  // Lookups answer from the first exact match in table order, as a scan from
  // the top would, through an index of codes and one of names; the text
  // lookups return m_strEmpty when nothing matches.
  const std::string& GetNameByCode(std::string_view code) const;
  const std::string& GetDataByCode(std::string_view code) const;
  int32_t FindByName(std::string_view name) const;
  const std::string& GetMailDomainByName(std::string_view name) const;

  int32_t GetCount() const { return static_cast<int32_t>(m_Items.size()); }
  const CCarrierItem& GetAt(int32_t index) const { return m_Items[static_cast<std::size_t>(index)]; }
  void RemoveAll();
  // Appends a record at the end of the table.
  void Add(CCarrierItem item);

  std::string m_strEmpty;  // always empty
  // The records, in table order. Change them through LoadText, Add, RemoveAll
  // and Exchange, which keep the indexes: a table grown or shrunk any other
  // way is answered by a plain scan until the next Add, and a record changed
  // in place is not seen by the indexes at all.
  std::vector<CCarrierItem> m_Items;

 private:
  const CCarrierItem* FindByCode(std::string_view code) const;
  // Adds the record of one source line, if it has one.
  void AddLine(class CCommaLine& comma, std::string_view line);

  CCarrierIndex m_codeIndex{&CCarrierItem::m_strCode};
  CCarrierIndex m_nameIndex{&CCarrierItem::m_strName};
};

}  // namespace numora
