#include "reverse_search_dlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "dialog_frame.h"
#include "text_codec.h"
#include "ui_font.h"

namespace numora {

using namespace numora::dialogs;
using platform::FromCp932;
using platform::FromUtf8;
using platform::ToCp932;

namespace {

constexpr int kBytesRole = Qt::UserRole;  // a list item's name as the table holds it

}  // namespace

CReverseSearchDlg::CReverseSearchDlg(QWidget* owner, const CCarrier& carriers,
                                     std::function<void(std::string_view)> reverseLookup)
    : QDialog(owner), m_reverseLookup(std::move(reverseLookup)) {
  const DialogTemplate& dialog = ReverseSearchTemplate();
  // The shared frame; its fixed size leaves no sizing border.
  SetUpDialogFrame(*this, dialog);
  const DialogUnits du(font());

  // Created in tab order: the box, "検索", "終了"; the label takes no focus.
  const Control& name = ControlOf(dialog, IDC_NAME);
  m_comboName = new QComboBox(this);
  m_comboName->setObjectName("NameBox");
  m_comboName->setEditable(true);
  // Qt's defaults would complete the typed text inline from the list and add
  // it to the list on Enter; the text is searched as typed.
  m_comboName->setCompleter(nullptr);
  m_comboName->setInsertPolicy(QComboBox::NoInsert);
  const int boxHeight = m_comboName->sizeHint().height();
  m_comboName->setGeometry(du.X(name.x), du.Y(name.y), du.X(name.cx), boxHeight);
  m_comboName->setMaxVisibleItems(
      qMax(1, (du.Y(name.cy) - boxHeight) / qMax(1, m_comboName->fontMetrics().height() + 2)));

  // Neither button is drawn as the default: Enter searches unless the focus
  // is on a button, which Enter then presses (keyPressEvent).
  const Control& search = ControlOf(dialog, IDOK);
  m_pSearch = new QPushButton(FromUtf8(search.text), this);
  m_pSearch->setAutoDefault(false);
  m_pSearch->setGeometry(PlaceOf(du, search));
  connect(m_pSearch, &QPushButton::clicked, this, [this] { OnOK(); });

  const Control& close = ControlOf(dialog, IDCANCEL);
  m_pClose = new QPushButton(FromUtf8(close.text), this);
  m_pClose->setAutoDefault(false);
  m_pClose->setGeometry(PlaceOf(du, close));
  connect(m_pClose, &QPushButton::clicked, this, &QDialog::reject);

  const Control& guide = ControlOf(dialog, IDC_GUIDE);
  m_pGuide = new QLabel(FromUtf8(guide.text), this);
  m_pGuide->setTextFormat(Qt::PlainText);
  m_pGuide->setWordWrap(true);
  m_pGuide->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QRect guideRect = PlaceOf(du, guide);
  // A line wider than the label wraps; the label may then reach down to the
  // box, so that no line is cut off.
  guideRect.setHeight(
      qMax(guideRect.height(), qMin(m_pGuide->heightForWidth(guideRect.width()), m_comboName->y() - guideRect.y())));
  m_pGuide->setGeometry(guideRect);

  setFixedSize(du.X(dialog.cx), du.Y(dialog.cy));
  OnInitDialog(carriers);
  m_comboName->setFocus();
}

void CReverseSearchDlg::OnInitDialog(const CCarrier& carriers) {
  // Table order, not sorted; a name listed twice in the table is listed
  // twice, an empty name is an empty item.
  for (int32_t i = 0; i < carriers.GetCount(); ++i) {
    const std::string& bytes = carriers.GetAt(i).m_strName;
    m_comboName->addItem(FromCp932(bytes), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  // The edit field starts empty, not with the first name.
  m_comboName->setCurrentIndex(-1);
  m_comboName->clearEditText();
}

std::string CReverseSearchDlg::NameText() const {
  const QString text = m_comboName->currentText();
  int item = m_comboName->currentIndex();
  if (item < 0 || m_comboName->itemText(item) != text)
    item = m_comboName->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (item < 0) return ToCp932(text);
  const QByteArray bytes = m_comboName->itemData(item, kBytesRole).toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void CReverseSearchDlg::OnOK() {
  // The text whole and unchanged, the empty text included.
  if (m_reverseLookup) m_reverseLookup(NameText());
}

void CReverseSearchDlg::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (enter && modifiers == Qt::NoModifier) {
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button != nullptr && button->isEnabled()) {
      button->click();
    } else {
      OnOK();
    }
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace numora
