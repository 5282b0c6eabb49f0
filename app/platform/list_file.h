// The list file: the file the result list is saved to, with its name and
// title, the Save and Save As commands with their dialog and file messages,
// and opening a file as the document. What is written is the caller's (the
// `store` callback); this class only decides where, and reports failures.
//
// A save never destroys the previous file: the bytes go to a temporary file
// beside it, which replaces the file only when complete.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace numora::platform {

class CListFile {
 public:
  struct Callbacks {
    // Writes the document's stored form to the open descriptor: 0, or the
    // errno value of the write that failed (-1 when none names it).
    std::function<int(int fd)> store;
    // The document's title changed: the frame composes its title again.
    std::function<void()> titleChanged;
    // A file was opened or saved as the document (the recent-file list).
    std::function<void(const std::string& path)> fileNamed;
  };

  explicit CListFile(Callbacks callbacks) : m_callbacks(std::move(callbacks)) {}

  // Message boxes and dialogs are owned by this window.
  void SetOwner(QWidget* owner) { m_pOwner = owner; }

  // A new document: no file, titled "無題".
  void OnNewDocument();
  // The file becomes the document's file; nothing is read from it. False,
  // after the file message, when it cannot be opened for reading.
  bool OnOpenDocument(const std::string& path);
  // Save: to the document's file; asks for a name first when there is none,
  // or it is read-only or gone. Save As: always asks. False when cancelled
  // or failed (the failure has shown its message).
  bool OnFileSave();
  bool OnFileSaveAs();

  const std::string& GetPathName() const { return m_strPathName; }
  const QString& GetTitle() const { return m_strTitle; }

 private:
  bool DoSave(const std::string& path);
  bool OnSaveDocument(const std::string& path);
  void SetPathName(const std::string& path);
  void SetTitle(const QString& title);

  Callbacks m_callbacks;
  QWidget* m_pOwner = nullptr;
  std::string m_strPathName;
  QString m_strTitle;
};

}  // namespace numora::platform
