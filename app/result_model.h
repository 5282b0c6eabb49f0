// The table model over the result list: it reads the list's rows where they
// are (no copy), converts text to QString only for the cells on screen, and
// turns the list's notices into row insertions, changes and moves.
//
// Appends are coalesced: the rows a burst of notices appends (a harvest of a
// long file) enter the table in one insertion once the burst is over, so the
// view scrolls and repaints once, not once a row. Nothing is dropped or
// reordered: the table's rows are always the list's first rows in the list's
// order, and pending rows are shown before any change or clear is applied.
#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <span>

#include "numora_doc.h"
#include "written_form.h"

namespace numora {

class CResultModel : public QAbstractTableModel, public CEntryObserver {
 public:
  // Observes `doc` from now on, until destroyed.
  explicit CResultModel(CNumoraDoc& doc, QObject* parent = nullptr);
  ~CResultModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  void OnEntryNotice(int32_t hint, const CEntryNotice* notice) override;

  // The number column in written form (03-1234-5678) where a number has one,
  // by `forms` (null: none has); the rows themselves keep their numbers, so
  // saving and copying are unchanged.
  void SetWrittenForms(const CWrittenForms* forms);
  void ShowWrittenNumbers(bool on);
  bool ShowsWrittenNumbers() const { return m_bWritten; }

  // Shows the rows appended since the last call at once.
  void ShowPendingRows();
  bool HasPendingRows() const { return m_nPending > 0; }

 private:
  void NumbersChanged();
  // The list's rows now stand in `order` (row i was row order[i]).
  void RowsRearranged(std::span<const int32_t> order);

  CNumoraDoc& m_doc;
  const CWrittenForms* m_pForms = nullptr;
  bool m_bWritten = false;
  int m_nShown = 0;    // rows the table holds
  int m_nPending = 0;  // rows appended to the list, not yet to the table
  QTimer m_flush;      // zero-time: the burst is over when the loop runs again
};

}  // namespace numora
