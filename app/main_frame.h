// The main window: menu, toolbar and number-box bands, the result list view
// and the status bar. Whenever the event loop is idle it reads the number
// box and hands the text to the live lookup; a text found as a new key
// enters the box's sorted history. It answers the copy, paste and
// reverse-search commands and takes dropped files.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_actions.h"
#include "harvest.h"
#include "harvest_options.h"
#include "number_lookup.h"
#include "numora_doc.h"
#include "tel_database.h"

class QAction;
class QComboBox;
class QLabel;
class QToolBar;

namespace numora {

namespace platform {
class CAcceleratorFilter;
class CIdlePoller;
}  // namespace platform

class CNumoraView;

class CMainFrame : public QMainWindow {
 public:
  CMainFrame(CNumoraDoc& doc, const CTelDataBase& forward, const CTelDataBase& reverse);
  ~CMainFrame() override;

  // The lookups of the main window, on its document.
  bool LiveLookup(std::string_view text) { return m_lookup.LiveLookup(text); }
  bool ReverseLookup(std::string_view text) { return m_lookup.ReverseLookup(text); }
  CNumberLookup& GetLookup() { return m_lookup; }
  // How Open and drop read files and harvest them.
  const CHarvestOptions& GetHarvestOptions() const { return m_harvestOptions; }

  // Runs `read`, the reading of files people bring (Open, drop), handing it
  // the progress to report and the idle to call while it reads. The files
  // are read on threads of their own; meanwhile the window paints, its rows
  // come in as they are read, and while a file over kProgressInputSize is
  // read the status bar shows its name and the percent of its bytes read.
  // It takes no input until the reading ends (keys and clicks wait), and
  // refuses every command, drop and close meanwhile. Afterwards, also when
  // memory ran out on the way, the bar shows its idle text again. False,
  // doing nothing, while a read runs already.
  using ReadFiles = std::function<void(const HarvestProgress& progress, const HarvestIdle& idle)>;
  bool ReadWithProgress(const ReadFiles& read);
  // Whether files are being read (see ReadWithProgress).
  bool IsReading() const { return m_bReading; }

  // The status bar's message pane says that the dictionaries are loading,
  // or (when `loading` is false) its idle text: it says ready only once the
  // window can look numbers up.
  void ShowDictionariesLoading(bool loading);

  CNumoraView* GetView() const { return m_pView; }
  QComboBox* GetNumberBox() const { return m_pNumberBox; }
  QToolBar* GetToolBar() const { return m_pToolBar; }
  QToolBar* GetNumberBand() const { return m_pDlgBar; }
  // The actions of the commands, shared by the menu, the toolbar and the
  // keys; the application and the document connect theirs.
  CCommandActions& GetActions() { return m_actions; }
  QAction* GetAction(int command) const { return m_actions.Get(command); }

  // The one place the window title is made: the application title, then,
  // when one is given, " - " and the document's title. The plain
  // application title (at the end of start-up, after the list is cleared and
  // after a drop) leaves the document its file and title.
  void SetTitle(const QString& documentTitle = QString());

  // The idle poll of the number box.
  void OnUpdateNumberBox();
  void OnDropFiles(const std::vector<std::string>& fileNames);
  void OnEditCopy();
  void OnEditPaste();
  void OnReverseSearch();
  // 表示 → ハイフン区切り: the number column in written form, or as stored.
  void OnViewGroupHyphens();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnCreate();
  // The place and size of the last run, within the screen it is on now.
  void RestoreWindowRect();
  void CreateToolBar();
  void CreateNumberBand();
  void CreateStatusBar();
  void OnIdle();
  void AddToHistory(const std::string& text);
  void UpdateLockKeys();
  void UpdateCheckMarks();
  void ShowReadingProgress(const std::string& fileName, int64_t done, int64_t total);

  CNumoraDoc& m_doc;
  const CTelDataBase& m_dbReverse;
  CNumberLookup m_lookup;  // holds the live lookup's remembered texts
  CHarvestOptions m_harvestOptions;
  CCommandActions m_actions;
  CNumoraView* m_pView = nullptr;
  QToolBar* m_pToolBar = nullptr;
  QToolBar* m_pDlgBar = nullptr;  // the number-box band
  QComboBox* m_pNumberBox = nullptr;
  bool m_bKeyInList = false;  // a key is moving through the open drop-down list
  QLabel* m_pReady = nullptr;
  int m_nReadPercent = -1;  // shown for the large file being read, or -1
  bool m_bReading = false;  // files are being read: no command, drop or poll
  std::vector<QLabel*> m_keyPanes;  // ｶﾅ, CAP, NUM, SCRL
  std::unique_ptr<platform::CIdlePoller> m_pIdle;
  platform::CAcceleratorFilter* m_pAccelerators = nullptr;
};

}  // namespace numora
