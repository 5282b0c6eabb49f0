#include "document_commands.h"

#include "command_table.h"
#include "file_dialogs.h"
#include "harvest.h"

namespace numora {

using namespace numora::commands;

CDocumentCommands::CDocumentCommands(CNumoraDoc& doc, platform::CListFile::Callbacks callbacks)
    : m_doc(doc), m_file(std::move(callbacks)) {}

void CDocumentCommands::ConnectActions(CCommandActions& actions, const QObject* context) {
  const Owner mine = Owner::kDocument;
  actions.Connect(ID_FILE_NEW, mine, context, [this] { m_doc.OnClearList(); });
  actions.Connect(ID_FILE_OPEN, mine, context, [this] { OnOpenTextFile(); });
  actions.Connect(ID_FILE_SAVE, mine, context, [this] { m_file.OnFileSave(); });
  actions.Connect(ID_FILE_SAVE_AS, mine, context, [this] { m_file.OnFileSaveAs(); });
}

void CDocumentCommands::Attach(CNumberLookup* lookup, QWidget* owner) {
  m_pLookup = lookup;
  m_pOwner = owner;
  m_file.SetOwner(owner);
}

void CDocumentCommands::OnOpenTextFile() {
  const std::string name = platform::PromptOpenFileName(m_pOwner);
  if (name.empty() || m_pLookup == nullptr) return;
  // Only read: the document's file and title stay as they are.
  OpenTextFile(name, m_doc, *m_pLookup);
}

}  // namespace numora
