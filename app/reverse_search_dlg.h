// The reverse-search dialog: the user types a place name or picks a
// carrier's name from the drop-down list and presses "検索" (or Enter); the
// reverse lookup appends the prefixes it finds to the main window's list,
// which stays visible behind the dialog, and the dialog stays open for the
// next search. "終了", Escape and the close box end it.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

#include "carrier.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace numora {

class CReverseSearchDlg : public QDialog {
 public:
  // `carriers` is the reverse dictionary's carrier table; `reverseLookup`
  // runs the main window's reverse lookup on a CP932 text.
  CReverseSearchDlg(QWidget* owner, const CCarrier& carriers, std::function<void(std::string_view text)> reverseLookup);

  QComboBox* GetNameBox() const { return m_comboName; }
  QPushButton* GetSearchButton() const { return m_pSearch; }
  QPushButton* GetCloseButton() const { return m_pClose; }

  // Runs one search on the box's text as it stands and leaves the dialog
  // open.
  void OnOK();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnInitDialog(const CCarrier& carriers);
  // The box's text in CP932. A text that is one of the listed names is that
  // name's bytes as the carrier table holds them, even where they are no
  // valid CP932 and show as U+FFFD.
  std::string NameText() const;

  std::function<void(std::string_view)> m_reverseLookup;
  QComboBox* m_comboName = nullptr;
  QLabel* m_pGuide = nullptr;
  QPushButton* m_pSearch = nullptr;
  QPushButton* m_pClose = nullptr;
};

}  // namespace numora
