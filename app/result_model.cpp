#include "result_model.h"

#include <algorithm>
#include <vector>

#include "mail_link.h"
#include "row_icons.h"
#include "string_table.h"
#include "text_codec.h"

namespace numora {

using platform::FromCp932;
using platform::FromUtf8;

CResultModel::CResultModel(CNumoraDoc& doc, QObject* parent) : QAbstractTableModel(parent), m_doc(doc) {
  m_flush.setSingleShot(true);
  m_flush.setInterval(0);
  QObject::connect(&m_flush, &QTimer::timeout, this, [this] { ShowPendingRows(); });
  m_nShown = m_doc.GetEntryCount();
  m_doc.AddObserver(this);
}

CResultModel::~CResultModel() { m_doc.RemoveObserver(this); }

int CResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_nShown; }

int CResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant CResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_nShown) return {};
  // A view, not a copy: a harvested row carries its whole line as data.
  const CEntryView entry = m_doc.GetEntryView(index.row());
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0: {
        if (m_bWritten && m_pForms != nullptr) {
          char form[CWrittenForms::kMaxWritten];
          std::size_t length = 0;
          if (m_pForms->Write(entry.m_strNumber, form, length) == NumberShape::kComplete) {
            return QString::fromLatin1(form, static_cast<qsizetype>(length));
          }
        }
        return FromCp932(entry.m_strNumber);
      }
      case 1: return FromCp932(entry.m_strName);
      case 2: return FromCp932(entry.m_strData);
      default: return {};
    }
  }
  // The mail card only where a click opens mail; a screen reader says the
  // row's kind as the icon shows it.
  if ((role == Qt::DecorationRole || role == Qt::AccessibleDescriptionRole) && index.column() == 0) {
    const int32_t kind = ShownKind(entry.m_nKind, entry.m_strNumber, entry.m_strMailDomain);
    if (role == Qt::DecorationRole) return RowIcon(kind);
    static const int kNames[] = {strings::IDS_KIND_NONE, strings::IDS_KIND_090, strings::IDS_KIND_070,
                                 strings::IDS_KIND_NAMED, strings::IDS_KIND_MAIL};
    return kind >= 0 && kind <= kindMail ? FromUtf8(strings::LoadString(kNames[kind])) : QVariant();
  }
  return {};
}

void CResultModel::SetWrittenForms(const CWrittenForms* forms) {
  m_pForms = forms;
  if (m_bWritten) NumbersChanged();
}

void CResultModel::ShowWrittenNumbers(bool on) {
  if (on == m_bWritten) return;
  m_bWritten = on;
  NumbersChanged();
}

void CResultModel::NumbersChanged() {
  if (m_nShown > 0) emit dataChanged(index(0, 0), index(m_nShown - 1, 0), {Qt::DisplayRole});
}

QVariant CResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    switch (section) {
      case 0: return FromUtf8(strings::LoadString(strings::IDS_COLUMN_NUMBER));
      case 1: return FromUtf8(strings::LoadString(strings::IDS_COLUMN_NAME));
      case 2: return FromUtf8(strings::LoadString(strings::IDS_COLUMN_DATA));
      default: return {};
    }
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

void CResultModel::OnEntryNotice(int32_t hint, const CEntryNotice* notice) {
  switch (hint) {
    case hintAppend:
      ++m_nPending;
      if (!m_flush.isActive()) m_flush.start();
      break;
    case hintReplace: {
      if (notice == nullptr) break;
      ShowPendingRows();  // the changed row may be one of them
      const int row = notice->m_nIndex;
      if (row < 0 || row >= m_nShown) break;
      emit dataChanged(index(row, 0), index(row, 2));
      break;
    }
    case hintRollBack: {
      // The list now ends at m_nIndex: rows past it leave the table, and
      // pending rows past it are never shown.
      if (notice == nullptr) break;
      const int count = std::max(0, notice->m_nIndex);
      if (count < m_nShown) {
        beginRemoveRows(QModelIndex(), count, m_nShown - 1);
        m_nShown = count;
        m_nPending = 0;
        endRemoveRows();
      } else {
        m_nPending = std::min(m_nPending, count - m_nShown);
      }
      break;
    }
    case hintRearrange:
      if (notice != nullptr) RowsRearranged(notice->m_order);
      break;
    case hintClear:
      beginResetModel();
      m_nShown = 0;
      m_nPending = 0;
      endResetModel();
      break;
    default:
      break;
  }
}

void CResultModel::RowsRearranged(std::span<const int32_t> order) {
  const int count = static_cast<int>(order.size());
  if (count != m_nShown + m_nPending) {
    // Rows went: the table is read afresh, and the selection goes with it.
    beginResetModel();
    m_nShown = count;
    m_nPending = 0;
    endResetModel();
    return;
  }
  // The same rows in another order: each selected or current row moves to
  // its new place; the view scrolls only to keep the current row in sight.
  // Made before the views hear of the change: from there on, no way back.
  std::vector<int> placeOf(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) placeOf[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = i;
  ShowPendingRows();
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& old : before) after.append(index(placeOf[static_cast<std::size_t>(old.row())], old.column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CResultModel::ShowPendingRows() {
  m_flush.stop();
  if (m_nPending == 0) return;
  beginInsertRows(QModelIndex(), m_nShown, m_nShown + m_nPending - 1);
  m_nShown += m_nPending;
  m_nPending = 0;
  endInsertRows();
}

}  // namespace numora
