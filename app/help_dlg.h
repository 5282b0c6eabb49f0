// The version-and-help dialog: the version line, the contact e-mail and
// homepage addresses (the settings every dictionary file names), the
// application icon, and the local help page "help/index.html" below the
// current directory in an HTML view with back and forward. The dialog is
// resizable; after the first resize the view fills it but for a margin of 16
// pixels across and 120 down.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace numora {

namespace platform {
class CHelpView;
}

class CHelpDlg : public QDialog {
 public:
  explicit CHelpDlg(QWidget* owner);

  platform::CHelpView* GetHelpView() const { return m_pHelpView; }
  QPushButton* GetBackButton() const { return m_pBack; }
  QPushButton* GetForwardButton() const { return m_pForward; }
  QPushButton* GetOkButton() const { return m_pOk; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnInitDialog();
  void OnSize(int clientWidth, int clientHeight);
  void OnBack();
  void OnForward();

  platform::CHelpView* m_pHelpView = nullptr;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pBack = nullptr;
  QPushButton* m_pForward = nullptr;
  // The view keeps its template size until the dialog is resized once it is
  // on the screen; the resizes made while it is being shown do not count.
  bool m_bShown = false;
};

}  // namespace numora
