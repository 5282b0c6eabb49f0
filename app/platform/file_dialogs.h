// The open and save dialogs. Both offer the one filter "すべてのﾌｧｲﾙ (*.*)"
// (which shows every file, with or without an extension); the open dialog
// adds "txt" to a typed name without extension, the save dialog adds
// nothing and asks before it overwrites a file. Both start in the folder last
// used (kept in the settings), the first time in the documents folder or
// home, never in the current directory (the data directory); the save
// dialog starts in the document's own folder when it has one. Tests answer
// the dialogs through the seam.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace numora::platform {

enum class FileDialogKind { kOpen, kSave, kOpenAllocation };

// The chosen file's path (as the file system spells it), or empty when the
// user cancelled.
std::string PromptOpenFileName(QWidget* owner);
std::string PromptSaveFileName(QWidget* owner, const std::string& proposed);

// The ministry's allocation files: several existing files, the spreadsheets
// shown first. Empty when the user cancelled. Through the seam, the answer's
// lines are the paths.
std::vector<std::string> PromptAllocationFileNames(QWidget* owner);

// While set, the dialogs are not shown: the seam gives the answer.
void SetFileDialogSeam(std::function<QString(FileDialogKind kind)> seam);

}  // namespace numora::platform
