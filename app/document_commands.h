// The commands the result list answers: clear the list, open a text file,
// and Save and Save As of the document, with its file name and title.
#pragma once

#include <functional>

#include "command_actions.h"
#include "list_file.h"
#include "number_lookup.h"
#include "numora_doc.h"

class QObject;
class QWidget;

namespace numora {

class CDocumentCommands {
 public:
  CDocumentCommands(CNumoraDoc& doc, platform::CListFile::Callbacks callbacks);

  // The lookup the Open command harvests with (the main window's), and the
  // window that owns the dialogs.
  void Attach(CNumberLookup* lookup, QWidget* owner);

  // Connects the commands the document answers to their handlers.
  void ConnectActions(CCommandActions& actions, const QObject* context);

  platform::CListFile& GetFile() { return m_file; }

  void OnOpenTextFile();

 private:
  CNumoraDoc& m_doc;
  platform::CListFile m_file;
  CNumberLookup* m_pLookup = nullptr;
  QWidget* m_pOwner = nullptr;
};

}  // namespace numora
