#include "list_file.h"

#include <cerrno>
#include <unistd.h>
#include <sys/stat.h>

#include "file_dialogs.h"
#include "file_messages.h"
#include "locked_file.h"
#include "message_box.h"
#include "string_table.h"
#include "text_codec.h"

namespace numora::platform {

namespace {

// A file Save can write to in place: it exists and is writable.
bool IsWritableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

void CListFile::OnNewDocument() {
  m_strPathName.clear();
  SetTitle(FromUtf8(strings::LoadString(strings::AFX_IDS_UNTITLED)));
}

bool CListFile::OnOpenDocument(const std::string& path) {
  CLockedFile file;
  if (!file.Open(path, CLockedFile::Mode::kRead)) {
    const int error = file.GetErrno();
    ShowMessageBox(m_pOwner, error != 0 ? FileFaultMessage(error, path)
                                        : FromUtf8(strings::LoadString(strings::AFX_IDP_FAILED_TO_OPEN_DOC)));
    return false;
  }
  // The document reads nothing from its file.
  file.Close();
  SetPathName(path);
  return true;
}

bool CListFile::OnFileSave() {
  // Without a file, or when the file is read-only or gone, Save asks for a
  // name as Save As does.
  if (m_strPathName.empty() || !IsWritableFile(m_strPathName)) return DoSave({});
  return DoSave(m_strPathName);
}

bool CListFile::OnFileSaveAs() { return DoSave({}); }

bool CListFile::DoSave(const std::string& path) {
  std::string name = path;
  if (name.empty()) {
    const std::string proposed = m_strPathName.empty() ? ToFileName(m_strTitle) : m_strPathName;
    name = PromptSaveFileName(m_pOwner, proposed);
    if (name.empty()) return false;
  }
  if (!OnSaveDocument(name)) return false;
  // Save names the document after its file too (title, recent files).
  SetPathName(name);
  return true;
}

bool CListFile::OnSaveDocument(const std::string& path) {
  auto fail = [&](int error) {
    ShowMessageBox(m_pOwner, error != 0 ? FileFaultMessage(error, path)
                                        : FromUtf8(strings::LoadString(strings::AFX_IDP_FAILED_TO_SAVE_DOC)));
    return false;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    // The file is replaced by a new one, so its own permission must be
    // asked for: a read-only file stays as it is.
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (::access(path.c_str(), W_OK) != 0) return fail(errno);
  }
  CReplacingFile file;
  if (!file.Open(path)) return fail(file.GetErrno());
  const int stored = m_callbacks.store ? m_callbacks.store(file.Descriptor()) : -1;
  if (stored != 0) {
    file.Abandon();
    return fail(stored > 0 ? stored : 0);
  }
  if (!file.Commit()) return fail(file.GetErrno());
  return true;
}

void CListFile::SetPathName(const std::string& path) {
  m_strPathName = path;
  SetTitle(FromFileName(BaseName(path)));
  if (m_callbacks.fileNamed) m_callbacks.fileNamed(path);
}

void CListFile::SetTitle(const QString& title) {
  m_strTitle = title;
  if (m_callbacks.titleChanged) m_callbacks.titleChanged();
}

}  // namespace numora::platform
