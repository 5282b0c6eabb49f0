// The result list view: a three-column report list over the result list,
// one row per entry in the same order, with the row kind's icon, the row
// under the mouse underlined with the hand cursor, full-row single
// selection and movable columns. A click on a mail-link row (kind 4) opens
// a new mail message to its number, and so do Enter and the row's context
// menu. Screen readers hear the list's name and each row's kind.
#pragma once

#include <QTableView>
#include <functional>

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
  // Opens the mail link of row `row`, with the checks of a click: true when
  // it is a mail link whose address the mail handler takes.
  bool OpenMailLinkOf(int row);

  // A digit typed while the list has the keyboard focus goes to `typed`
  // (the number box), and typing goes on there.
  void SetTypedDigitHandler(std::function<void(const QString& digit)> typed) { m_typedDigit = std::move(typed); }

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void OnCreate();
  void SetHotRow(int row);
  void FitColumnsToFont();

  CNumoraDoc& m_doc;
  CResultModel m_model;
  int m_nHotRow = -1;
  std::function<void(const QString&)> m_typedDigit;
};

}  // namespace numora
