#include "document_commands.h"

#include "command_table.h"
#include "file_dialogs.h"
#include "harvest.h"
#include "main_frame.h"

namespace numora {

using namespace numora::commands;

CDocumentCommands::CDocumentCommands(CNumoraDoc& doc, platform::CListFile::Callbacks callbacks)
    : m_doc(doc), m_file(std::move(callbacks)) {}

void CDocumentCommands::ConnectActions(CCommandActions& actions, const QObject* context) {
  // A new command of the list is a line here and its handler a function of
  // this file (a lambda or one in the unnamed namespace): the header needs none.
  const Owner mine = Owner::kDocument;
  actions.Connect(ID_FILE_NEW, mine, context, [this] { OnClearList(); });
  actions.Connect(ID_FILE_OPEN, mine, context, [this] { OnOpenTextFile(); });
  actions.Connect(ID_FILE_SAVE, mine, context, [this] { m_file.OnFileSave(); });
  actions.Connect(ID_FILE_SAVE_AS, mine, context, [this] { m_file.OnFileSaveAs(); });
}

void CDocumentCommands::Attach(CNumberLookup* lookup, const CHarvestOptions* options, CMainFrame* frame) {
  m_pLookup = lookup;
  m_pHarvestOptions = options;
  m_pFrame = frame;
  m_file.SetOwner(frame);
}

void CDocumentCommands::OnClearList() {
  m_doc.OnClearList();
  // The title says the list is new; the document keeps its file.
  if (m_pFrame != nullptr) m_pFrame->SetTitle();
}

void CDocumentCommands::OnOpenTextFile() {
  const std::string name = platform::PromptOpenFileName(m_pFrame);
  if (!name.empty()) ReadTextFile(name);
}

void CDocumentCommands::ReadTextFile(const std::string& name) {
  if (name.empty() || m_pLookup == nullptr || m_pHarvestOptions == nullptr || m_pFrame == nullptr) return;
  // Only read: the document's file and title stay as they are.
  m_pFrame->ReadWithProgress([&](const HarvestProgress& progress, const HarvestIdle& idle) {
    OpenTextFile(name, m_doc, *m_pLookup, *m_pHarvestOptions, progress, idle);
  });
}

}  // namespace numora
