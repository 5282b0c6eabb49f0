// The application object: it owns the two dictionaries for the whole run,
// makes the one document, main window and view, shows the window and only
// then starts the dictionaries; a dictionary that cannot be started ends
// the program with its message. It answers the help and exit commands.
#pragma once

#include <memory>
#include <string>

#include "document_commands.h"
#include "numora_doc.h"
#include "settings_store.h"
#include "tel_database.h"

class QApplication;

namespace numora {

class CMainFrame;

class CNumoraApp {
 public:
  CNumoraApp();
  ~CNumoraApp();

  // Start-up. `fileName` (absolute, or empty) is opened as the document.
  // False when the program must end: the reason has been shown.
  bool InitInstance(const std::string& fileName);
  // Writes the settings store, as at every end of the program.
  void ExitInstance();

  CNumoraDoc& GetDocument() { return m_doc; }
  CDocumentCommands& GetDocumentCommands() { return m_docCommands; }
  CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
  const platform::CRecentFileList& GetRecentFiles() const { return m_recentFiles; }

  // The one application object while it exists.
  static CNumoraApp* Current() { return s_pApp; }

  void OnAppAbout();

  CTelDataBase m_dbForward;
  CTelDataBase m_dbReverse;

 private:
  void DestroyMainFrame();

  static CNumoraApp* s_pApp;
  CNumoraDoc m_doc;
  CDocumentCommands m_docCommands;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  platform::CRecentFileList m_recentFiles{4};
  int m_nPreviewPages = 0;
};

// Runs the application on `app` to its end: the exit status (non-zero when
// start-up failed).
int RunNumora(QApplication& app, const std::string& fileName);

}  // namespace numora
