#include "numora_doc.h"

#include <algorithm>

#include "export_lines.h"

namespace numora {

void CNumoraDoc::AddObserver(CEntryObserver* observer) {
  if (observer != nullptr && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
    m_observers.push_back(observer);
  }
}

void CNumoraDoc::RemoveObserver(CEntryObserver* observer) {
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void CNumoraDoc::UpdateAllViews(int32_t hint, const CEntryNotice* notice) {
  // By index: an observer may detach itself while it is being told.
  for (std::size_t i = 0; i < m_observers.size(); ++i) m_observers[i]->OnEntryNotice(hint, notice);
}

int32_t CNumoraDoc::AddEntry(std::string_view number, std::string_view name, std::string_view data) {
  // Classification reads the number and the name only; the data (a whole
  // harvested line, perhaps) goes straight into the store.
  return AppendClassified(number, name, data, ClassifyEntryTexts(number, name, kindNone, m_pCarrier));
}

int32_t CNumoraDoc::AddClassifiedEntry(std::string_view number, std::string_view name, std::string_view data,
                                       const CEntryClass& cls, const CCarrier* classifiedBy) {
  if (classifiedBy != m_pCarrier) return AddEntry(number, name, data);
  return AppendClassified(number, name, data, cls);
}

int32_t CNumoraDoc::AppendClassified(std::string_view number, std::string_view name, std::string_view data,
                                     const CEntryClass& cls) {
  // A bulk harvest with nobody watching should not pay for a copy per row.
  if (m_observers.empty()) {
    m_entries.Append(number, name, data, cls.m_strMailDomain, cls.m_nKind);
    return GetEntryCount();
  }
  // Should memory run out while the row is kept or told of (an observer
  // that fails is expected to stay as it was), the row goes again: the views
  // never see a row that the list lacks, nor miss one it holds.
  const CEntryMark before = m_entries.GetMark();
  try {
    m_entries.Append(number, name, data, cls.m_strMailDomain, cls.m_nKind);
    CEntryNotice notice;
    notice.m_nIndex = GetEntryCount() - 1;
    UpdateAllViews(hintAppend, &notice);
  } catch (...) {
    m_entries.RollBack(before);
    throw;
  }
  return GetEntryCount();
}

bool CNumoraDoc::UpdateEntry(std::string_view oldNumber, std::string_view newNumber) {
  // From the bottom: of several rows with that number, the newest one changes.
  for (std::size_t i = m_entries.size(); i-- > 0;) {
    if (m_entries.Number(i) != oldNumber) continue;
    const CEntryView row = m_entries.View(i);
    CResultEntry& entry = m_scratch;
    entry.m_strNumber.assign(newNumber);
    entry.m_strName.assign(row.m_strName);
    entry.m_nKind = row.m_nKind;  // the previous kind is where classification starts
    ClassifyEntry(entry);
    m_entries.Change(i, entry.m_strNumber, entry.m_strMailDomain, entry.m_nKind);
    if (!m_observers.empty()) {
      CEntryNotice notice;
      notice.m_nIndex = static_cast<int32_t>(i);
      UpdateAllViews(hintReplace, &notice);
    }
    return true;
  }
  return false;
}

void CNumoraDoc::RollBack(const CEntryStore::Mark& mark) {
  const std::size_t before = m_entries.size();
  m_entries.RollBack(mark);
  if (m_entries.size() == before) return;
  CEntryNotice notice;  // an empty entry: nothing to allocate
  notice.m_nIndex = GetEntryCount();
  UpdateAllViews(hintRollBack, &notice);
}

bool CNumoraDoc::RearrangeEntries(std::span<const int32_t> order) {
  if (!m_entries.Rearrange(order)) return false;
  CEntryNotice notice;
  notice.m_nIndex = GetEntryCount();
  notice.m_order = order;
  UpdateAllViews(hintRearrange, &notice);
  return true;
}

void CNumoraDoc::OnClearList() {
  m_entries.clear();
  UpdateAllViews(hintClear, nullptr);
}

void CNumoraDoc::ExportLines(CTextLines& lines) const {
  CExportLineBuilder builder;
  lines.m_Lines.reserve(lines.m_Lines.size() + m_entries.size());
  std::string line;
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    builder.Line(m_entries.View(i), line);
    lines.AddLine(line);
  }
}

}  // namespace numora
