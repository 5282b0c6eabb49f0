#include "numora_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include "command_guard.h"
#include "command_table.h"
#include "help_dlg.h"
#include "list_text.h"
#include "main_frame.h"
#include "message_box.h"
#include "numora_view.h"
#include "string_table.h"
#include "settings_store.h"
#include "text_codec.h"
#include "toolkit_texts.h"

namespace numora {

using namespace numora::commands;
using platform::FromCp932;
using platform::FromUtf8;

CNumoraApp* CNumoraApp::s_pApp = nullptr;

CNumoraApp::CNumoraApp()
    : m_doc(&m_dbForward.m_Carrier),
      m_docCommands(m_doc, {
                               [this](int fd) { return WriteSavedList(m_doc, fd); },
                               [this] {
                                 if (m_pMainFrame) m_pMainFrame->OnUpdateFrameTitle(m_docCommands.GetFile().GetTitle());
                               },
                               [this](const std::string& path) { m_recentFiles.Add(path); },
                           }) {
  s_pApp = this;
  m_doc.SetTitleHandler([this](const std::string& title) {
    if (m_pMainFrame) m_pMainFrame->SetWindowText(FromCp932(title));
  });
}

CNumoraApp::~CNumoraApp() {
  DestroyMainFrame();
  if (s_pApp == this) s_pApp = nullptr;
}

void CNumoraApp::DestroyMainFrame() {
  m_docCommands.Attach(nullptr, nullptr);
  m_pMainFrame.reset();
}

bool CNumoraApp::InitInstance(const std::string& fileName) {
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
  m_docCommands.Attach(&m_pMainFrame->GetLookup(), m_pMainFrame.get());

  // On the screen, painted, before the dictionaries load.
  m_pMainFrame->show();
  QElapsedTimer waited;
  waited.start();
  while (!(m_pMainFrame->windowHandle() != nullptr && m_pMainFrame->windowHandle()->isExposed()) &&
         waited.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
  }
  m_pMainFrame->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  m_pMainFrame->SetWindowText("Numora");

  platform::CMessageBoxSink sink(m_pMainFrame.get());
  try {
    if (m_dbForward.InitForward(sink) == 0) {
      platform::ShowMessageBox(m_pMainFrame.get(), FromUtf8(strings::LoadString(strings::IDS_FORWARD_LOAD_FAILED)));
      DestroyMainFrame();
      return false;
    }
    if (m_dbReverse.InitReverse(sink) == 0) {
      platform::ShowMessageBox(m_pMainFrame.get(), FromUtf8(strings::LoadString(strings::IDS_REVERSE_LOAD_FAILED)));
      DestroyMainFrame();
      return false;
    }
  } catch (const std::bad_alloc&) {
    // Sources too large for this machine: the program cannot run, and ends
    // as after any failed start.
    ShowNotEnoughMemory(m_pMainFrame.get());
    DestroyMainFrame();
    return false;
  }
  return true;
}

void CNumoraApp::ExitInstance() {
  m_recentFiles.WriteList();
  platform::WritePreviewPages(m_nPreviewPages);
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
  return status;
}

}  // namespace numora
