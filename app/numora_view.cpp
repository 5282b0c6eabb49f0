#include "numora_view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "mail_handler.h"
#include "ui_font.h"

namespace numora {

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
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex&) { OnClick(); });
}

void CNumoraView::OnCreate() {
  setFont(JapaneseGothicFont());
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

void CNumoraView::FitColumnsToFont() {
  verticalHeader()->setDefaultSectionSize(qMax(18, fontMetrics().height() + 4));
  // The widths the list was drawn with are the least; a larger font widens
  // the columns until an eleven-digit number with its icon (in its written
  // form too, two hyphens longer), and a carrier name or region of sixteen
  // full-width characters, show whole.
  const QFontMetrics metrics(font());
  int digit = 0;
  for (char c = '0'; c <= '9'; ++c) digit = qMax(digit, metrics.horizontalAdvance(QChar(c)));
  QStyleOptionViewItem item;
  initViewItemOption(&item);
  item.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
  item.decorationSize = iconSize();
  item.text = QString(11, QChar('0'));
  const auto cellWidth = [&](int textWidth) {
    // The style's own measure of a cell, with the text's width taken from
    // the widest digit rather than from "0".
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), this).width() -
           metrics.horizontalAdvance(item.text) + textWidth;
  };
  const int number = cellWidth(11 * digit + 2 * metrics.horizontalAdvance(QChar('-')));
  item.features = QStyleOptionViewItem::HasDisplay;
  item.text = QString(16, QChar(0x6771));  // 東
  const int name = cellWidth(metrics.horizontalAdvance(item.text));
  setColumnWidth(0, qMax(100, number));
  setColumnWidth(1, qMax(200, name));
  setColumnWidth(2, qMax(400, 2 * name));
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
  if (row < 0 || row >= m_doc.GetEntryCount()) return;
  const CResultEntry entry = m_doc.GetEntry(row);
  if (entry.m_nKind != kindMail) return;
  platform::OpenMailLink(entry.m_strNumber, entry.m_strMailDomain);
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
