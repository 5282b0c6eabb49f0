#include "file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTreeView>

#include "settings_store.h"
#include "string_table.h"
#include "text_codec.h"

namespace numora::platform {

namespace {

std::function<QString(FileDialogKind)>& Seam() {
  static std::function<QString(FileDialogKind)> seam;
  return seam;
}

// The filter's text as it stands, with a pattern that matches every file:
// "*.*" would hide names without a dot. The pattern in the trailing
// parentheses is not shown.
QString AllFilesFilter() { return FromUtf8(strings::LoadString(strings::AFX_IDS_ALLFILTER)) + " (*)"; }

// Where a dialog starts when nothing names a folder: the folder last used
// (kept in the settings), the first time the user's documents folder, or
// home. Never the current directory, which is the program's hidden data
// directory.
QString StartFolder() {
  const QString last = ReadLastFolder();
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

// The answer of a dialog, its folder kept as the one last used.
std::string Chosen(const QString& path) {
  if (!path.isEmpty()) WriteLastFolder(QFileInfo(path).absolutePath());
  return ToFileName(path);
}

// Qt's dialog gives its columns fixed widths, too narrow for a size with
// its unit ("28.5 KiB") or a date with its time in Japanese: each folder
// shown widens the size, type and date columns to what they hold.
void FitColumnsToContents(QFileDialog& dialog) {
  auto* files = dialog.findChild<QFileSystemModel*>();
  auto* list = dialog.findChild<QTreeView*>("treeView");
  if (files == nullptr || list == nullptr) return;
  const auto fit = [list] {
    for (int column = 1; column < list->model()->columnCount(list->rootIndex()); ++column) {
      if (list->isColumnHidden(column)) continue;
      const QAbstractItemView* view = list;
      const int needed = qMax(view->sizeHintForColumn(column), list->header()->sectionSizeHint(column));
      if (list->columnWidth(column) < needed) list->setColumnWidth(column, needed);
    }
  };
  QObject::connect(files, &QFileSystemModel::directoryLoaded, list, fit);
  // The sizes and dates come in after the names, row by row.
  QObject::connect(files, &QAbstractItemModel::dataChanged, list, fit);
  QObject::connect(files, &QAbstractItemModel::rowsInserted, list, fit);
}

std::string Run(QFileDialog& dialog) {
  FitColumnsToContents(dialog);
  dialog.setNameFilter(AllFilesFilter());
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return Chosen(dialog.selectedFiles().first());
}

// The folder nearest to `folder` that exists: `folder` itself, or the
// closest folder above it (the root at last).
QString NearestExistingFolder(const QString& folder) {
  QString at = QDir::cleanPath(QDir(folder).absolutePath());
  while (!QFileInfo(at).isDir()) {
    const QString up = QFileInfo(at).absolutePath();
    if (up == at) break;
    at = up;
  }
  return at;
}

// Starts the dialog in the folder of `proposed` (the nearest one that
// exists: the file's own folder may be gone) with the file's name in the
// name field. A path handed to the dialog whole would be taken as a name
// relative to the folder the dialog shows.
void ProposeFile(QFileDialog& dialog, const QString& proposed) {
  const QFileInfo file(proposed);
  dialog.setDirectory(file.isAbsolute() ? NearestExistingFolder(file.absolutePath()) : StartFolder());
  if (!proposed.isEmpty()) dialog.selectFile(file.fileName());
}

}  // namespace

void SetFileDialogSeam(std::function<QString(FileDialogKind)> seam) { Seam() = std::move(seam); }

std::string PromptOpenFileName(QWidget* owner) {
  if (Seam()) return Chosen(Seam()(FileDialogKind::kOpen));
  QFileDialog dialog(owner);
  dialog.setDirectory(StartFolder());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("txt");
  return Run(dialog);
}

std::string PromptSaveFileName(QWidget* owner, const std::string& proposed) {
  if (Seam()) return Chosen(Seam()(FileDialogKind::kSave));
  QFileDialog dialog(owner, FromUtf8(strings::LoadString(strings::AFX_IDS_SAVEFILE)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  ProposeFile(dialog, FromFileName(proposed));
  return Run(dialog);
}

std::vector<std::string> PromptAllocationFileNames(QWidget* owner) {
  std::vector<std::string> paths;
  if (Seam()) {
    for (const QString& line : Seam()(FileDialogKind::kOpenAllocation).split('\n', Qt::SkipEmptyParts)) {
      paths.push_back(ToFileName(line));
    }
    return paths;
  }
  QFileDialog dialog(owner);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters({FromUtf8(strings::LoadString(strings::IDS_IMPORT_FILTER)), AllFilesFilter()});
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (dialog.exec() != QDialog::Accepted) return paths;
  for (const QString& file : dialog.selectedFiles()) paths.push_back(ToFileName(file));
  return paths;
}

}  // namespace numora::platform
