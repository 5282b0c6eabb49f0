// The version-and-help dialog: the version line, the contact e-mail and
// homepage addresses (the settings every dictionary file names), the
// application icon, and the local help page "help/index.html" below the
// current directory in an HTML view with back and forward. The dialog is
// laid out as its template arranges it, in units of its font; it is
// resizable, and the view takes all the room below the buttons.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QScreen;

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

 private:
  void OnInitDialog();
  const QScreen* OwnerScreen() const;
  // `size` made to fit the owner's screen with the window manager's frame.
  QSize FitOnScreen(QSize size) const;
  void OnBack();
  void OnForward();

  platform::CHelpView* m_pHelpView = nullptr;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pBack = nullptr;
  QPushButton* m_pForward = nullptr;
};

}  // namespace numora
