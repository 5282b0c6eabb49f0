// The result list view: a three-column report list over the result list,
// one row per entry in the same order, with the row kind's icon, the row
// under the mouse underlined with the hand cursor, full-row single
// selection and movable columns. A click on a mail-link row (kind 4) opens
// a new mail message to its number.
#pragma once

#include <QTableView>

#include "numora_doc.h"
#include "result_model.h"

namespace numora {

class CNumoraView : public QTableView {
 public:
  CNumoraView(CNumoraDoc& doc, QWidget* parent = nullptr);

  CNumoraDoc& GetDocument() const { return m_doc; }
  CResultModel& GetModel() { return m_model; }
  int GetHotRow() const { return m_nHotRow; }

  // The list control's click: opens the mail link of the selected row.
  void OnClick();

 protected:
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void OnCreate();
  void SetHotRow(int row);
  void FitColumnsToFont();

  CNumoraDoc& m_doc;
  CResultModel m_model;
  int m_nHotRow = -1;
};

}  // namespace numora
