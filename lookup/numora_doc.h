// The result list: the application's one document, the ordered rows that the
// lookups and the bulk input produce. It classifies every row it receives and
// tells its observers of every change, synchronously, after the change.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "carrier.h"
#include "entry_store.h"
#include "result_entry.h"
#include "result_list.h"
#include "text_lines.h"

namespace numora {

// Receives the list's notices: hintClear without a notice object, hintAppend,
// hintReplace, hintRollBack and hintRearrange with one. A receiver must not change the list
// from inside.
class CEntryObserver {
 public:
  virtual ~CEntryObserver() = default;
  virtual void OnEntryNotice(int32_t hint, const CEntryNotice* notice) = 0;
};

class CNumoraDoc : public CResultList {
 public:
  // `forwardCarrier` is the forward dictionary's carrier table, read at every
  // classification (it may still be empty when the list is made). Without
  // one, no row gets a mail domain.
  explicit CNumoraDoc(const CCarrier* forwardCarrier = nullptr) : m_pCarrier(forwardCarrier) {}

  void AddObserver(CEntryObserver* observer);
  void RemoveObserver(CEntryObserver* observer);

  int32_t AddEntry(std::string_view number, std::string_view name, std::string_view data) override;
  // Takes the class as it is when it was made by this list's own carrier
  // table, the one it would classify by.
  int32_t AddClassifiedEntry(std::string_view number, std::string_view name, std::string_view data,
                             const CEntryClass& cls, const CCarrier* classifiedBy) override;
  bool UpdateEntry(std::string_view oldNumber, std::string_view newNumber) override;
  int32_t ClassifyEntry(CResultEntry& entry) const { return ClassifyResultEntry(entry, m_pCarrier); }
  // Removes every row and sends hintClear, also when the list was empty
  // already.
  void OnClearList();
  // The one operation that moves rows: the list becomes the rows at the
  // indices of `order`, in that order (each index at most once; rows not
  // named go), and the observers hear hintRearrange. Reversing, sorting and
  // filtering the list are each an order made by their command and passed
  // here. False, with nothing changed or sent, when `order` names a row
  // that is not there or one row twice. A mark taken before no longer
  // rolls back.
  bool RearrangeEntries(std::span<const int32_t> order);

  // A command that adds rows may run out of memory part-way (std::bad_alloc).
  // The list then stays whole: every row is either fully added, with its
  // notice sent, or not added at all (an observer that throws while told of
  // a row must stay as it was; the row is then taken back). MarkRows, taken
  // before the command, and RollBack after the failure take the list back to
  // the rows it held before and free their memory; the observers hear
  // hintRollBack with the row count left. Allocates nothing. A list cleared
  // since stays as it is.
  using CEntryMark = CEntryStore::Mark;
  CEntryMark MarkRows() const { return m_entries.GetMark(); }
  void RollBack(const CEntryMark& mark);

  // Rows harvested from one line share one stored copy of it.
  void BeginSharedData(std::string_view text) override { m_entries.BeginSharedData(text); }
  void EndSharedData() override { m_entries.EndSharedData(); }

  int32_t GetEntryCount() const { return static_cast<int32_t>(m_entries.size()); }
  // The row at `index`, made as a value: rows are stored compactly, not as
  // entries. `const auto& e = GetEntry(i)` keeps it for the statement's scope.
  CResultEntry GetEntry(int32_t index) const { return GetEntryView(index).ToEntry(); }
  // The same row as views into the list, without copying its texts; valid
  // until the list changes.
  CEntryView GetEntryView(int32_t index) const { return m_entries.View(static_cast<std::size_t>(index)); }

  // Appends one export line per row, in row order, after the lines already
  // in `lines`. For a large list, WriteStoredForm streams the same lines.
  void ExportLines(CTextLines& lines) const;

 private:
  // Appends a row of class `cls` and tells the observers.
  int32_t AppendClassified(std::string_view number, std::string_view name, std::string_view data,
                           const CEntryClass& cls);
  void UpdateAllViews(int32_t hint, const CEntryNotice* notice);

  CEntryStore m_entries;
  const CCarrier* m_pCarrier;
  CResultEntry m_scratch;  // for classification, reused so its buffers are too
  std::vector<CEntryObserver*> m_observers;
};

}  // namespace numora
