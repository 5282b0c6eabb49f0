#include "help_dlg.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

#include "data_dir.h"
#include "dialog_templates.h"
#include "dictionary_file.h"
#include "text_codec.h"
#include "ui_font.h"
#include "web_browser.h"

namespace numora {

using namespace numora::dialogs;
using platform::FromCp932;
using platform::FromFileName;
using platform::FromUtf8;

namespace {

QRect Place(const DialogUnits& du, const Control& control) {
  return QRect(du.X(control.x), du.Y(control.y), du.X(control.cx), du.Y(control.cy));
}

// A one-line label at its template place, widened when its text is longer,
// so that an address is never cut off.
QLabel* MakeLabel(QWidget* parent, const DialogUnits& du, const Control& control, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QRect rect = Place(du, control);
  rect.setWidth(qMax(rect.width(), label->sizeHint().width()));
  rect.setHeight(qMax(rect.height(), label->sizeHint().height()));
  label->setGeometry(rect);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const DialogUnits& du, const Control& control) {
  auto* button = new QPushButton(FromUtf8(control.text), parent);
  button->setGeometry(Place(du, control));
  return button;
}

}  // namespace

CHelpDlg::CHelpDlg(QWidget* owner) : QDialog(owner) {
  const DialogTemplate& dialog = HelpTemplate();
  // A caption with the close box and a sizing border; no minimize, maximize
  // or help button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(FromUtf8(dialog.caption));
  setFont(JapaneseGothicFont());
  const DialogUnits du(font());
  const CFileSettings settings;

  // Created in tab order: OK, the view, "戻る", "進む".
  MakeLabel(this, du, ControlOf(dialog, IDC_VERSION), FromUtf8(ControlOf(dialog, IDC_VERSION).text));
  m_pOk = MakeButton(this, du, ControlOf(dialog, IDOK));
  m_pOk->setDefault(true);
  connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);

  m_browser = new platform::CWebBrowser2(this);
  m_browser->setObjectName("HelpView");
  m_browser->setGeometry(Place(du, ControlOf(dialog, IDC_BROWSER)));

  m_pBack = MakeButton(this, du, ControlOf(dialog, IDC_BACK));
  connect(m_pBack, &QPushButton::clicked, this, [this] { OnBack(); });
  m_pForward = MakeButton(this, du, ControlOf(dialog, IDC_FORWARD));
  connect(m_pForward, &QPushButton::clicked, this, [this] { OnForward(); });

  MakeLabel(this, du, ControlOf(dialog, IDC_EMAIL), FromCp932(settings.m_strEmail))->setObjectName("Email");
  MakeLabel(this, du, ControlOf(dialog, IDC_HOMEPAGE), FromCp932(settings.m_strHomepage))->setObjectName("Homepage");

  auto* icon = new QLabel(this);
  icon->setObjectName("Icon");
  const QRect iconRect = Place(du, ControlOf(dialog, IDC_ICON));
  icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  icon->setGeometry(iconRect.x(), iconRect.y(), qMax(iconRect.width(), 32), qMax(iconRect.height(), 32));

  resize(du.X(dialog.cx), du.Y(dialog.cy));
  OnInitDialog();
  m_pOk->setFocus();
}

void CHelpDlg::OnInitDialog() {
  // Below the current directory, wherever the program itself lies. A missing
  // page shows the view's text that names it and the installed pages; the
  // dialog shows no message.
  m_browser->SetInstalledFolder(FromFileName(InstalledHelpDir()));
  m_browser->Navigate(QDir::current().absoluteFilePath("help/index.html"));
}

void CHelpDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_bShown = true;
}

void CHelpDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  OnSize(event->size().width(), event->size().height());
}

void CHelpDlg::OnSize(int clientWidth, int clientHeight) {
  if (!m_bShown) return;
  // The view's corner stays where it is; nothing else moves.
  m_browser->SetWidth(clientWidth - 16);
  m_browser->SetHeight(clientHeight - 120);
}

void CHelpDlg::OnBack() {
  // With no page to go back to, nothing happens and nothing is shown.
  m_browser->GoBack();
}

void CHelpDlg::OnForward() { m_browser->GoForward(); }

}  // namespace numora
