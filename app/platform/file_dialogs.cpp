#include "file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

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

std::string Run(QFileDialog& dialog) {
  dialog.setNameFilter(AllFilesFilter());
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return ToFileName(dialog.selectedFiles().first());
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
  if (proposed.isEmpty()) return;
  const QFileInfo file(proposed);
  if (file.isAbsolute()) dialog.setDirectory(NearestExistingFolder(file.absolutePath()));
  dialog.selectFile(file.fileName());
}

}  // namespace

void SetFileDialogSeam(std::function<QString(FileDialogKind)> seam) { Seam() = std::move(seam); }

std::string PromptOpenFileName(QWidget* owner) {
  if (Seam()) return ToFileName(Seam()(FileDialogKind::kOpen));
  QFileDialog dialog(owner);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("txt");
  return Run(dialog);
}

std::string PromptSaveFileName(QWidget* owner, const std::string& proposed) {
  if (Seam()) return ToFileName(Seam()(FileDialogKind::kSave));
  QFileDialog dialog(owner, FromUtf8(strings::LoadString(strings::AFX_IDS_SAVEFILE)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  ProposeFile(dialog, FromFileName(proposed));
  return Run(dialog);
}

}  // namespace numora::platform
