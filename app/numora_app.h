// The application object: it owns the two dictionaries for the whole run,
// makes the one document, main window and view, shows the window and only
// then starts the dictionaries; a dictionary that cannot be started ends
// the program with its message. It answers the help and exit commands.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "document_commands.h"
#include "numora_doc.h"
#include "settings_store.h"
#include "tel_database.h"
#include "written_form.h"

class QApplication;
class QMenu;
class QWidget;

namespace numora {

class CMainFrame;

class CNumoraApp {
 public:
  CNumoraApp();
  ~CNumoraApp();

  // Start-up. `fileName` (absolute, or empty) is opened as the document;
  // false, after its message, when it cannot be, and false, after a line on
  // stderr, when no thread can start to paint with. Otherwise the window is
  // shown and the dictionaries load once it has been painted (from the event
  // loop); a dictionary that cannot be started shows its message, closes the
  // window and ends the event loop with status 1.
  bool InitInstance(const std::string& fileName);

  enum class StartState { kNotStarted, kLoading, kRunning, kFailed };
  StartState GetStartState() const { return m_state; }
  // Writes the settings store, as at every end of the program.
  void ExitInstance();

  CNumoraDoc& GetDocument() { return m_doc; }
  CDocumentCommands& GetDocumentCommands() { return m_docCommands; }
  CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
  const platform::CRecentFileList& GetRecentFiles() const { return m_recentFiles; }

  void OnAppAbout();
  // The recent-file submenu: one item per file, which reads it as Open does.
  void FillRecentFiles(QMenu& menu);

  CTelDataBase m_dbForward;
  CTelDataBase m_dbReverse;
  // format.txt of the data directory: the written form of numbers.
  CWrittenForms m_writtenForms;

 private:
  void LoadDictionaries();
  void DestroyMainFrame();

  CNumoraDoc m_doc;
  CDocumentCommands m_docCommands;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  platform::CRecentFileList m_recentFiles{4};
  // Nothing here uses it: it is kept because the settings file has always
  // held it, so a value there goes back at exit as it came in.
  int m_nPreviewPages = 0;
  StartState m_state = StartState::kNotStarted;
};

// Runs `then` from a queued call once `window` (shown) has been painted.
void RunWhenPainted(QWidget& window, std::function<void()> then);

// Runs the application on `app` to its end: the exit status (non-zero when
// start-up failed).
int RunNumora(QApplication& app, const std::string& fileName);

}  // namespace numora
