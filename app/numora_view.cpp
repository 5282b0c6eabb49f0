#include "numora_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QtMath>

#include "mail_handler.h"
#include "mail_link.h"
#include "string_table.h"
#include "text_codec.h"
#include "ui_font.h"

namespace numora {

using platform::FromUtf8;

namespace {

// Underlines the hot row, as a list with hot-tracking does.
class CHotRowDelegate : public QStyledItemDelegate {
 public:
  explicit CHotRowDelegate(const CNumoraView& view) : QStyledItemDelegate(const_cast<CNumoraView*>(&view)), m_view(view) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() == m_view.GetHotRow()) option->font.setUnderline(true);
  }

 private:
  const CNumoraView& m_view;
};

}  // namespace

CNumoraView::CNumoraView(CNumoraDoc& doc, QWidget* parent) : QTableView(parent), m_doc(doc), m_model(doc) {
  setModel(&m_model);
  OnCreate();
  // Every appended or replaced row brings the end of the list into view.
  connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this] { scrollToBottom(); });
  connect(&m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
    // A replaced row is a new row: it loses its selection.
    selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    scrollToBottom();
  });
  // Rows moved: the row the keyboard is on went with its row, and stays in
  // view; without one, the view stays where it was.
  connect(&m_model, &QAbstractItemModel::layoutChanged, this, [this] {
    if (currentIndex().isValid()) scrollTo(currentIndex());
  });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex&) { OnClick(); });
}

void CNumoraView::OnCreate() {
  setFont(JapaneseGothicFont());
  setAccessibleName(FromUtf8(strings::LoadString(strings::IDS_RESULT_LIST)));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setTabKeyNavigation(false);
  setIconSize(QSize(16, 16));
  setMouseTracking(true);
  setItemDelegate(new CHotRowDelegate(*this));
  // The selection shows only while the list has the keyboard focus.
  QPalette colours = palette();
  colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Inactive, QPalette::Base));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText, colours.color(QPalette::Inactive, QPalette::Text));
  setPalette(colours);

  verticalHeader()->hide();
  // Fixed row heights let the table place any of hundreds of thousands of
  // rows without measuring the others.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* header = horizontalHeader();
  header->setSectionsMovable(true);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FitColumnsToFont();
}

namespace {

// The width `text` takes as the cell lays it out, fractional advances
// included.
qreal LaidOutWidth(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  return qMax(line.naturalTextWidth(), QFontMetricsF(font).horizontalAdvance(text));
}

}  // namespace

void CNumoraView::FitColumnsToFont() {
  verticalHeader()->setDefaultSectionSize(qMax(18, fontMetrics().height() + 4));
  // The widths the list was drawn with are the least; a larger font widens
  // the columns until an eleven-digit number with its icon, in its written
  // form too (two hyphens longer), and a carrier name or region of sixteen
  // full-width characters, show whole. The texts themselves are measured,
  // fractions of a pixel included and rounded up: a larger font DPI gives
  // fractional advances, and eleven of them rounded one by one come short.
  QString widestNumber;
  qreal numberText = 0;
  for (char c = '0'; c <= '9'; ++c) {
    const QString digit(QChar::fromLatin1(c));
    const QString form = digit.repeated(3) + '-' + digit.repeated(4) + '-' + digit.repeated(4);
    const qreal width = LaidOutWidth(form, font());
    if (width > numberText) {
      numberText = width;
      widestNumber = form;
    }
  }
  const QString name(16, QChar(0x6771));  // 東
  QStyleOptionViewItem item;
  initViewItemOption(&item);
  item.decorationSize = iconSize();
  const auto cellWidth = [&](const QString& text, bool icon) {
    item.features = icon ? QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration
                         : QStyleOptionViewItem::HasDisplay;
    item.text = text;
    // What the style takes from a cell besides its text (icon, padding),
    // and the margins it draws the text within.
    const int probe = 4096;
    item.rect = QRect(0, 0, probe, verticalHeader()->defaultSectionSize());
    const int around = probe - style()->subElementRect(QStyle::SE_ItemViewItemText, &item, this).width();
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int laidOut = around + margins + qCeil(LaidOutWidth(text, font()));
    // The style's own measure of the cell, where it asks for more.
    const int styled = style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), this).width();
    return qMax(laidOut, styled);
  };
  const int number = cellWidth(widestNumber, true);
  const int nameWidth = cellWidth(name, false);
  setColumnWidth(0, qMax(100, number));
  setColumnWidth(1, qMax(200, nameWidth));
  setColumnWidth(2, qMax(400, 2 * nameWidth));
}

void CNumoraView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) FitColumnsToFont();
}

void CNumoraView::OnClick() {
  // The click has moved the selection to the clicked row already.
  const QModelIndexList rows = selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  int row = rows.first().row();
  for (const QModelIndex& index : rows) row = qMin(row, index.row());
  OpenMailLinkOf(row);
}

bool CNumoraView::OpenMailLinkOf(int row) {
  if (row < 0 || row >= m_doc.GetEntryCount()) return false;
  const CResultEntry entry = m_doc.GetEntry(row);
  if (entry.m_nKind != kindMail) return false;
  return platform::OpenMailLink(entry.m_strNumber, entry.m_strMailDomain);
}

void CNumoraView::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  // Enter on a mail-link row opens its mail, as a click does.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
    if (currentIndex().isValid()) OpenMailLinkOf(currentIndex().row());
    event->accept();
    return;
  }
  // A digit goes to the number box: the list has the keyboard focus at start
  // and after every dialog, and typing a number should simply work.
  const QString text = event->text();
  if (m_typedDigit && modifiers == Qt::NoModifier && text.size() == 1 && text.front().isDigit()) {
    m_typedDigit(text);
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void CNumoraView::contextMenuEvent(QContextMenuEvent* event) {
  // The row under the mouse, or from the keyboard the current row.
  const int row = event->reason() == QContextMenuEvent::Mouse ? rowAt(event->pos().y())
                                                               : (currentIndex().isValid() ? currentIndex().row() : -1);
  if (row < 0) return;
  QMenu menu(this);
  QAction* mail = menu.addAction(FromUtf8(strings::LoadString(strings::IDS_OPEN_MAIL)));
  // Only where it opens mail, as the card shows.
  const CEntryView entry = m_doc.GetEntryView(row);
  mail->setEnabled(ShownKind(entry.m_nKind, entry.m_strNumber, entry.m_strMailDomain) == kindMail);
  const QPoint at = event->reason() == QContextMenuEvent::Mouse
                        ? event->globalPos()
                        : viewport()->mapToGlobal(visualRect(GetModel().index(row, 0)).center());
  if (menu.exec(at) == mail) OpenMailLinkOf(row);
}

void CNumoraView::mouseMoveEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint().y());
  SetHotRow(row);
  QTableView::mouseMoveEvent(event);
}

void CNumoraView::leaveEvent(QEvent* event) {
  SetHotRow(-1);
  QTableView::leaveEvent(event);
}

void CNumoraView::SetHotRow(int row) {
  if (row == m_nHotRow) return;
  const int old = m_nHotRow;
  m_nHotRow = row;
  auto repaintRow = [this](int r) {
    viewport()->update(QRect(0, rowViewportPosition(r), viewport()->width(), rowHeight(r)));
  };
  if (old >= 0) repaintRow(old);
  if (row >= 0) {
    repaintRow(row);
    viewport()->setCursor(Qt::PointingHandCursor);
  } else {
    viewport()->unsetCursor();
  }
}

}  // namespace numora
