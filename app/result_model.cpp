#include "result_model.h"

#include <algorithm>

#include "row_icons.h"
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
      case 0: return FromCp932(entry.m_strNumber);
      case 1: return FromCp932(entry.m_strName);
      case 2: return FromCp932(entry.m_strData);
      default: return {};
    }
  }
  if (role == Qt::DecorationRole && index.column() == 0) return RowIcon(entry.m_nKind);
  return {};
}

QVariant CResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    switch (section) {
      case 0: return FromUtf8("番号");
      case 1: return FromUtf8("キャリア名 / 地域");
      case 2: return FromUtf8("地域 / データ");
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
      if (m_onRowReplaced) m_onRowReplaced(row);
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

void CResultModel::ShowPendingRows() {
  m_flush.stop();
  if (m_nPending == 0) return;
  beginInsertRows(QModelIndex(), m_nShown, m_nShown + m_nPending - 1);
  m_nShown += m_nPending;
  m_nPending = 0;
  endInsertRows();
  if (m_onRowsAppended) m_onRowsAppended();
}

}  // namespace numora
