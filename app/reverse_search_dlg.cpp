#include "reverse_search_dlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
  const Control& guide = ControlOf(dialog, IDC_GUIDE);
  const Control& name = ControlOf(dialog, IDC_NAME);
  const Control& search = ControlOf(dialog, IDOK);
  const Control& close = ControlOf(dialog, IDCANCEL);
  m_comboName = new QComboBox(this);
  m_comboName->setObjectName("NameBox");
  m_comboName->setEditable(true);
  // Qt's defaults would complete the typed text inline from the list and add
  // it to the list on Enter; the text is searched as typed.
  m_comboName->setCompleter(nullptr);
  m_comboName->setInsertPolicy(QComboBox::NoInsert);
  const int boxHeight = m_comboName->sizeHint().height();
  m_comboName->setMinimumWidth(du.X(name.cx));
  m_comboName->setMaxVisibleItems(
      qMax(1, (du.Y(name.cy) - boxHeight) / qMax(1, m_comboName->fontMetrics().height() + 2)));

  // Neither button is drawn as the default: Enter searches unless the focus
  // is on a button, which Enter then presses (keyPressEvent).
  const auto makeButton = [&](const Control& control) {
    auto* button = new QPushButton(FromUtf8(control.text), this);
    button->setAutoDefault(false);
    button->setMinimumSize(du.X(control.cx), du.Y(control.cy));
    return button;
  };
  m_pSearch = makeButton(search);
  connect(m_pSearch, &QPushButton::clicked, this, [this] { OnOK(); });
  m_pClose = makeButton(close);
  connect(m_pClose, &QPushButton::clicked, this, &QDialog::reject);

  // The guide's lines break where the template breaks them, never inside a
  // line: a font wider than the template's widens the dialog instead.
  m_pGuide = new QLabel(FromUtf8(guide.text), this);
  m_pGuide->setTextFormat(Qt::PlainText);
  m_pGuide->setWordWrap(false);
  m_pGuide->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_pGuide->setMinimumSize(du.X(guide.cx), du.Y(guide.cy));
  // Screen readers name the box by the guide above it: its first line says
  // what the box is for, the rest how to fill it in.
  const QString guideText = m_pGuide->text();
  m_comboName->setAccessibleName(guideText.section('\n', 0, 0));
  m_comboName->setAccessibleDescription(guideText.section('\n', 1));
  m_pGuide->setBuddy(m_comboName);

  // The template's arrangement in dialog units of this font: the guide at
  // the top, the box below it, the two buttons below the box with the
  // template's gaps on either side of them.
  const int right = dialog.cx - (guide.x + guide.cx);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(du.X(guide.x), du.Y(guide.y), du.X(right), du.Y(dialog.cy - (search.y + search.cy)));
  layout->setSpacing(0);
  layout->addWidget(m_pGuide);
  layout->addSpacing(du.Y(name.y - (guide.y + guide.cy)));
  auto* boxRow = new QHBoxLayout;
  boxRow->addWidget(m_comboName, 1);
  boxRow->addSpacing(du.X((guide.x + guide.cx) - (name.x + name.cx)));
  layout->addLayout(boxRow);
  layout->addSpacing(qMax(du.Y(2), du.Y(search.y - name.y) - boxHeight));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(0);
  buttons->addStretch(search.x - guide.x);
  buttons->addWidget(m_pSearch);
  buttons->addStretch(close.x - (search.x + search.cx));
  buttons->addWidget(m_pClose);
  buttons->addStretch((guide.x + guide.cx) - (close.x + close.cx));
  layout->addLayout(buttons);
  // Not resizable: the size the font gives.
  layout->setSizeConstraint(QLayout::SetFixedSize);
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
