#include "numora_app.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "command_guard.h"
#include "command_table.h"
#include "help_dlg.h"
#include "list_text.h"
#include "main_frame.h"
#include "message_box.h"
#include "numora_view.h"
#include "official_data.h"
#include "painting_threads.h"
#include "string_table.h"
#include "settings_store.h"
#include "text_codec.h"
#include "toolkit_texts.h"

namespace numora {

using namespace numora::commands;
using platform::FromCp932;
using platform::FromUtf8;


namespace {

// Watches a window until it is first exposed (and so painted), then runs
// `then` from a queued call. A window that is never exposed (started
// minimized, say) runs it after two seconds all the same.
class CFirstPaintWatch : public QObject {
 public:
  CFirstPaintWatch(QWidget& window, std::function<void()> then)
      : QObject(&window), m_pWindow(&window), m_then(std::move(then)) {
    QWindow* handle = window.windowHandle();
    if (handle != nullptr && handle->isExposed()) {
      Queue();
      return;
    }
    if (handle != nullptr) handle->installEventFilter(this);
    QTimer::singleShot(2000, this, [this] { Queue(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Seen before the window handles it: the queued call runs after the
    // window has painted what the expose showed.
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) Queue();
    return false;
  }

 private:
  void Queue() {
    if (!m_then) return;
    // Queued on the application, not on the window: `then` may destroy the
    // window (and this watch with it).
    QMetaObject::invokeMethod(
        qApp, [window = m_pWindow, then = std::move(m_then)] {
          if (!window.isNull()) then();
        },
        Qt::QueuedConnection);
    m_then = nullptr;
    deleteLater();
  }

  QPointer<QWidget> m_pWindow;
  std::function<void()> m_then;
};

}  // namespace

void RunWhenPainted(QWidget& window, std::function<void()> then) { new CFirstPaintWatch(window, std::move(then)); }

CNumoraApp::CNumoraApp()
    : m_doc(&m_dbForward.m_Carrier),
      m_docCommands(m_doc, {
                               [this](int fd) { return WriteSavedList(m_doc, fd); },
                               [this] {
                                 if (m_pMainFrame) m_pMainFrame->SetTitle(m_docCommands.GetFile().GetTitle());
                               },
                               [this](const std::string& path) { m_recentFiles.Add(path); },
                           }) {
}

CNumoraApp::~CNumoraApp() {
  DestroyMainFrame();
}

void CNumoraApp::DestroyMainFrame() {
  m_docCommands.Attach(nullptr, nullptr, nullptr);
  m_pMainFrame.reset();
}

bool CNumoraApp::InitInstance(const std::string& fileName) {
  // Before anything paints, while memory is still there. Without the thread
  // Qt paints with, the first paint would wait for ever.
  if (!platform::PreparePaintingThreads()) {
    std::fputs("numora: no thread can be started to paint the window with (memory or processes at their limit)\n",
               stderr);
    return false;
  }
  // Qt's own texts in Japanese, like the rest of the window.
  platform::InstallToolkitTranslation();
  // The settings store (holding nothing but its own values) and the
  // recent-file list.
  platform::KeepToolkitSettingsOut();
  m_recentFiles.ReadList();
  m_nPreviewPages = platform::ReadPreviewPages();

  // One document, one main window, one view. Each command has one handler;
  // the main window connects its own, the document and the application theirs.
  m_pMainFrame = std::make_unique<CMainFrame>(m_doc, m_dbForward, m_dbReverse);
  CCommandActions& actions = m_pMainFrame->GetActions();
  m_docCommands.ConnectActions(actions, m_pMainFrame.get());
  actions.Connect(ID_APP_ABOUT, Owner::kApplication, m_pMainFrame.get(), [this] { OnAppAbout(); });
  actions.Connect(ID_APP_EXIT, Owner::kApplication, m_pMainFrame.get(), [this] { m_pMainFrame->close(); });
  actions.Connect(ID_FILE_IMPORT_OFFICIAL, Owner::kApplication, m_pMainFrame.get(),
                  [this] { OnImportOfficialData(m_pMainFrame.get()); });

  // The command line: a file opens as the document (nothing is read from
  // it); one that cannot be opened ends the program before the dictionaries
  // are touched.
  platform::CListFile& file = m_docCommands.GetFile();
  if (fileName.empty()) {
    file.OnNewDocument();
  } else if (!file.OnOpenDocument(fileName)) {
    DestroyMainFrame();
    return false;
  }
  m_docCommands.Attach(&m_pMainFrame->GetLookup(), &m_pMainFrame->GetHarvestOptions(), m_pMainFrame.get());
  // ﾌｧｲﾙ → 最近使ったﾌｧｲﾙ: the files of the recent-file list, as it stands
  // each time the submenu opens.
  if (QMenu* recent = actions.Get(ID_FILE_MRU_FILE1)->menu()) {
    QObject::connect(recent, &QMenu::aboutToShow, m_pMainFrame.get(), [this, recent] { FillRecentFiles(*recent); });
  }

  // On the screen and painted before the dictionaries load: they load from
  // a queued call once the window has been exposed, so that their messages
  // show over the painted window. It is painted saying that they load: the
  // load holds this thread, and the window cannot say anything else until
  // it is done.
  m_pMainFrame->ShowDictionariesLoading(true);
  m_pMainFrame->show();
  m_pMainFrame->SetTitle();
  m_state = StartState::kLoading;
  RunWhenPainted(*m_pMainFrame, [this] { LoadDictionaries(); });
  return true;
}

void CNumoraApp::LoadDictionaries() {
  platform::CMessageBoxSink sink(m_pMainFrame.get());
  int failed = 0;
  try {
    if (m_dbForward.InitForward(sink) == 0) {
      failed = strings::IDS_FORWARD_LOAD_FAILED;
    } else if (m_dbReverse.InitReverse(sink) == 0) {
      failed = strings::IDS_REVERSE_LOAD_FAILED;
    }
  } catch (const std::bad_alloc&) {
    // Sources too large for this machine: the program cannot run, and ends
    // as after any failed start.
    ShowNotEnoughMemory(m_pMainFrame.get());
    DestroyMainFrame();
    m_state = StartState::kFailed;
    QCoreApplication::exit(1);
    return;
  }
  if (failed == 0) {
    // Optional, like user.txt: without it (or with a line it cannot read) the
    // numbers simply keep their stored form.
    m_writtenForms.LoadFile(kFormatFileName);
    m_pMainFrame->GetView()->GetModel().SetWrittenForms(&m_writtenForms);
    m_pMainFrame->ShowDictionariesLoading(false);
    m_state = StartState::kRunning;
    return;
  }
  platform::ShowMessageBox(m_pMainFrame.get(), FromUtf8(strings::LoadString(failed)));
  DestroyMainFrame();
  m_state = StartState::kFailed;
  QCoreApplication::exit(1);
}

void CNumoraApp::ExitInstance() {
  m_recentFiles.WriteList();
  // The window's place and size for the next start (not after a failed
  // start: the window is gone then).
  if (m_pMainFrame) platform::WriteWindowRect(m_pMainFrame->normalGeometry());
  platform::WritePreviewPages(m_nPreviewPages);
}

void CNumoraApp::FillRecentFiles(QMenu& menu) {
  menu.clear();
  const std::vector<std::string>& paths = m_recentFiles.GetPaths();
  if (paths.empty()) {
    menu.addAction(FromUtf8(strings::LoadString(strings::IDS_NO_RECENT_FILES)))->setEnabled(false);
    return;
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // The number is the access key; an "&" in the path is shown as it is.
    QString shown = platform::FromFileName(paths[i]);
    shown.replace('&', "&&");
    QAction* item = menu.addAction(QString("&%1 %2").arg(i + 1).arg(shown));
    const std::string path = paths[i];
    QObject::connect(item, &QAction::triggered, m_pMainFrame.get(), [this, path] {
      // Opened as Open opens the file it is given: its numbers are read into
      // the list, and it does not become the document.
      if (m_pMainFrame && !m_pMainFrame->IsReading()) {
        RunCommand(m_doc, m_pMainFrame.get(), [&] { m_docCommands.ReadTextFile(path); });
      }
    });
  }
}

void CNumoraApp::OnAppAbout() {
  CHelpDlg dlg(m_pMainFrame.get());
  dlg.exec();
}

int RunNumora(QApplication& app, const std::string& fileName) {
  CNumoraApp theApp;
  if (!theApp.InitInstance(fileName)) {
    theApp.ExitInstance();
    return 1;
  }
  app.setQuitOnLastWindowClosed(true);
  const int status = app.exec();
  theApp.ExitInstance();
  return theApp.GetStartState() == CNumoraApp::StartState::kFailed ? 1 : status;
}

}  // namespace numora
