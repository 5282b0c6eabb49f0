/*
 * Keeps a list of carrier records read from comma-separated lines and looks them up by code or by
 * name. Both loaders empty the list and pass each line to AddLine, which stores usable ones
 * through Add. Add also extends the two indexes, and the lookups use an index only while it covers
 * the whole list.
 */
#include "carrier.h"

#include "comma_line.h"
#include "locked_file.h"
#include "text_lines.h"
#include "text_scan.h"

namespace numora {

// With no creator in these records, an archive's registry lookup never matches them.
const CRuntimeClass CCarrierItem::classCCarrierItem{"CCarrierItem", kDataSchema, nullptr};
const CRuntimeClass CCarrier::classCCarrier{"CCarrier", kDataSchema, nullptr};

void CCarrier::RemoveAll() {
  // The indexes lead to positions in m_Items, so all three are emptied together.
  m_Items.clear();
  m_codeIndex.Clear();
  m_nameIndex.Clear();
}

void CCarrier::Add(CCarrierItem item) {
  m_Items.push_back(std::move(item));
  m_codeIndex.Extend(m_Items);
  m_nameIndex.Extend(m_Items);
}

int32_t CCarrier::LoadText(const std::string& fileName, FileFault* fault) {
  // The lines are taken one by one from the file's bytes: a file of a
  // million empty lines costs its bytes, not a million strings.
  std::string bytes;
  const bool read = ReadWholeFile(fileName, bytes, fault);
  RemoveAll();
  // A failed read still leaves the list empty, not with its former items.
  if (!read) return 0;
  CCommaLine comma;
  const std::size_t count = text_scan::ForEachLine(text_scan::ReadableText(bytes),
                                                   [&](std::string_view line) { AddLine(comma, line); });
  // Counts lines, not items: three lines of which one has only two fields return 3 and add two
  // items.
  return static_cast<int32_t>(count);
}

void CCarrier::LoadLines(const CTextLines& lines) {
  RemoveAll();
  CCommaLine comma;
  for (const std::string& line : lines.m_Lines) AddLine(comma, line);
}

void CCarrier::AddLine(CCommaLine& comma, std::string_view line) {
  comma.SetLine(line);
  if (comma.GetFieldCount() <= 2) return;
  CCarrierItem item;
  item.m_strCode = comma.GetField(0);
  item.m_strName = comma.GetField(1);
  item.m_strData = comma.GetField(2);
  item.m_strMailDomain = comma.GetField(3);
  Add(std::move(item));
}

const CCarrierItem* CCarrier::FindByCode(std::string_view code) const {
  if (m_codeIndex.Covers(m_Items.size())) {
    const int32_t index = m_codeIndex.Find(m_Items, code);
    return index < 0 ? nullptr : &m_Items[static_cast<std::size_t>(index)];
  }
  // Without a covering index the list is scanned, and the first of several equal codes wins.
  for (const CCarrierItem& item : m_Items) {
    if (item.m_strCode == code) return &item;
  }
  return nullptr;
}

const std::string& CCarrier::GetNameByCode(std::string_view code) const {
  const CCarrierItem* item = FindByCode(code);
  // An unknown code and an empty name look the same to the caller. The reference may point into
  // m_Items, so it must not be kept past RemoveAll or a new load.
  return item ? item->m_strName : m_strEmpty;
}

const std::string& CCarrier::GetDataByCode(std::string_view code) const {
  const CCarrierItem* item = FindByCode(code);
  return item ? item->m_strData : m_strEmpty;
}

int32_t CCarrier::FindByName(std::string_view name) const {
  if (m_nameIndex.Covers(m_Items.size())) return m_nameIndex.Find(m_Items, name);
  for (std::size_t i = 0; i < m_Items.size(); ++i) {
    if (m_Items[i].m_strName == name) return static_cast<int32_t>(i);
  }
  return -1;
}

const std::string& CCarrier::GetMailDomainByName(std::string_view name) const {
  const int32_t index = FindByName(name);
  return index < 0 ? m_strEmpty : m_Items[static_cast<std::size_t>(index)].m_strMailDomain;
}

}  // namespace numora
