#include "file_dialogs.h"

#include <QFileDialog>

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
  if (!proposed.empty()) dialog.selectFile(FromFileName(proposed));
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
