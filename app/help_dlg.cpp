#include "help_dlg.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "data_dir.h"
#include "designated_blocks.h"
#include "dialog_frame.h"
#include "dictionary_file.h"
#include "string_table.h"
#include "text_codec.h"
#include "ui_font.h"
#include "help_view.h"

namespace numora {

using namespace numora::dialogs;
using platform::FromCp932;

namespace {

// "2026-02-25" as the version line writes dates: "2026/2/25".
std::string SlashDate(const std::string& iso) {
  if (iso.size() != 10) return iso;
  const auto part = [&](std::size_t at, std::size_t n) { return std::to_string(std::stoi(iso.substr(at, n))); };
  return iso.substr(0, 4) + "/" + part(5, 2) + "/" + part(8, 2);
}

// The version line with the date of the data actually loaded (the newest
// import, else the date the sources' README gives) where the template has a
// date of its own, and below it the date of the newest allocation file
// imported into the data directory (designated.txt), when there is one.
QString VersionText(std::string_view version) {
  // The template: "Numora Version 1.21  2000/4/28 データ更新".
  const std::size_t gap = version.find("  ");
  const std::size_t dateEnd = gap == std::string_view::npos ? gap : version.find(' ', gap + 2);
  std::string line(version);
  if (dateEnd != std::string_view::npos) {
    const std::string date = DataDateOf("");
    line = std::string(version.substr(0, gap));
    if (!date.empty()) line += "  " + SlashDate(date) + std::string(version.substr(dateEnd));
  }
  QString text = platform::FromUtf8(line);
  CDesignatedBlocks designated;
  designated.LoadFile(kDesignatedFileName);
  const std::string newest = designated.NewestDate();
  if (!newest.empty()) {
    text += QChar(u'\n') + platform::FromUtf8(strings::LoadString(strings::IDS_DATA_AS_OF)).arg(FromCp932(newest));
  }
  return text;
}

}  // namespace
using platform::FromFileName;
using platform::FromUtf8;

namespace {

// A one-line label of plain text, at least as large as its template place.
QLabel* MakeLabel(QWidget* parent, const DialogUnits& du, const Control& control, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setMinimumSize(du.X(control.cx), du.Y(control.cy));
  return label;
}

QPushButton* MakeButton(QWidget* parent, const DialogUnits& du, const Control& control) {
  auto* button = new QPushButton(FromUtf8(control.text), parent);
  button->setMinimumSize(du.X(control.cx), du.Y(control.cy));
  return button;
}

}  // namespace

CHelpDlg::CHelpDlg(QWidget* owner) : QDialog(owner) {
  const DialogTemplate& dialog = HelpTemplate();
  // The shared frame, with a sizing border.
  SetUpDialogFrame(*this, dialog);
  const DialogUnits du(font());
  const CFileSettings settings;
  const Control& version = ControlOf(dialog, IDC_VERSION);
  const Control& ok = ControlOf(dialog, IDOK);
  const Control& view = ControlOf(dialog, IDC_BROWSER);
  const Control& back = ControlOf(dialog, IDC_BACK);
  const Control& forward = ControlOf(dialog, IDC_FORWARD);
  const Control& email = ControlOf(dialog, IDC_EMAIL);
  const Control& homepage = ControlOf(dialog, IDC_HOMEPAGE);
  const Control& iconPlace = ControlOf(dialog, IDC_ICON);

  // Created in the order they are seen, which is the order screen readers
  // read them in: the icon, the version line and OK across the top; "戻る",
  // "進む" and the two addresses below them; the view below those.
  auto* icon = new QLabel(this);
  icon->setObjectName("Icon");
  icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  icon->setMinimumSize(qMax(du.X(iconPlace.cx), 32), qMax(du.Y(iconPlace.cy), 32));
  icon->setAlignment(Qt::AlignCenter);

  auto* versionLabel = MakeLabel(this, du, version, VersionText(version.text));
  versionLabel->setObjectName("Version");
  m_pOk = MakeButton(this, du, ok);
  m_pOk->setDefault(true);
  connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);

  m_pBack = MakeButton(this, du, back);
  connect(m_pBack, &QPushButton::clicked, this, [this] { OnBack(); });
  m_pForward = MakeButton(this, du, forward);
  connect(m_pForward, &QPushButton::clicked, this, [this] { OnForward(); });

  auto* emailLabel = MakeLabel(this, du, email, FromCp932(settings.m_strEmail));
  emailLabel->setObjectName("Email");
  auto* homepageLabel = MakeLabel(this, du, homepage, FromCp932(settings.m_strHomepage));
  homepageLabel->setObjectName("Homepage");

  m_pHelpView = new platform::CHelpView(this);
  m_pHelpView->setObjectName("HelpView");
  m_pHelpView->setMinimumSize(du.X(40), du.Y(24));
  // Screen readers name the page by its title.
  connect(m_pHelpView, &QTextBrowser::sourceChanged, this,
          [this] { m_pHelpView->setAccessibleName(m_pHelpView->documentTitle()); });

  // Tab goes the same way: OK, "戻る", "進む", the page.
  setTabOrder(m_pOk, m_pBack);
  setTabOrder(m_pBack, m_pForward);
  setTabOrder(m_pForward, m_pHelpView);

  // The template's arrangement in dialog units of this font: the icon, the
  // version line and OK across the top; "戻る", "進む" and the two addresses
  // below them; the view below those, taking all the room that is left.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(du.X(view.x), du.Y(ok.y), du.X(dialog.cx - (view.x + view.cx)),
                             du.Y(dialog.cy - (view.y + view.cy)));
  layout->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(0);
  top->addSpacing(du.X(iconPlace.x - view.x));
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(du.X(version.x - (iconPlace.x + iconPlace.cx)));
  top->addWidget(versionLabel, 0, Qt::AlignVCenter);
  top->addStretch(1);
  top->addWidget(m_pOk, 0, Qt::AlignTop);
  layout->addLayout(top);
  layout->addSpacing(du.Y(back.y - (ok.y + ok.cy)));
  auto* second = new QHBoxLayout;
  second->setSpacing(0);
  second->addWidget(m_pBack);
  second->addSpacing(du.X(forward.x - (back.x + back.cx)));
  second->addWidget(m_pForward);
  second->addSpacing(du.X(email.x - (forward.x + forward.cx)));
  auto* addresses = new QVBoxLayout;
  addresses->setSpacing(du.Y(homepage.y - (email.y + email.cy)));
  addresses->addWidget(emailLabel);
  addresses->addWidget(homepageLabel);
  second->addLayout(addresses);
  second->addStretch(1);
  layout->addLayout(second);
  layout->addSpacing(du.Y(view.y - (back.y + back.cy)));
  layout->addWidget(m_pHelpView, 1);

  // The template's size, as far as the work area has room for it; the
  // least size of the controls only where it fits as well.
  const QSize fitted = FitOnScreen(QSize(du.X(dialog.cx), du.Y(dialog.cy)));
  setMinimumSize(minimumSizeHint().boundedTo(fitted));
  resize(fitted);
  OnInitDialog();
  m_pOk->setFocus();
}

const QScreen* CHelpDlg::OwnerScreen() const {
  const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  return owner != nullptr ? owner->screen() : screen();
}

QSize CHelpDlg::FitOnScreen(QSize size) const {
  const QScreen* screen = OwnerScreen();
  if (screen == nullptr) return size;
  // The whole window, title bar included, on the work area (not the
  // screen). The controls' least size does not win over it: below it the
  // page scrolls.
  return FitWindowInto(size, WindowFrameOf(*this), screen->availableGeometry().size(), screen->devicePixelRatio());
}

void CHelpDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred over the main window, the frame may hang over the work area's
  // edge: it is moved in as far as needed.
  if (const QScreen* screen = OwnerScreen()) {
    // Until the window manager has framed it, the frame is guessed.
    QRect frame = frameGeometry();
    if (frame.size() == size()) frame.setSize(size() + WindowFrameOf(*this));
    const QPoint at = KeepFrameInside(frame, screen->availableGeometry());
    if (at != frame.topLeft()) move(at);
  }
}

void CHelpDlg::OnInitDialog() {
  // Below the current directory, wherever the program itself lies. A missing
  // page shows the view's text that names it and the installed pages; the
  // dialog shows no message.
  m_pHelpView->SetInstalledFolder(FromFileName(InstalledHelpDir()));
  m_pHelpView->Navigate(QDir::current().absoluteFilePath("help/index.html"));
}

void CHelpDlg::OnBack() {
  // With no page to go back to, nothing happens and nothing is shown.
  m_pHelpView->GoBack();
}

void CHelpDlg::OnForward() { m_pHelpView->GoForward(); }

}  // namespace numora
