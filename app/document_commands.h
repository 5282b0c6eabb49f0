// The commands the result list answers: clear the list, open a text file,
// and Save and Save As of the document, with its file name and title.
#pragma once

#include <functional>

#include "command_actions.h"
#include "harvest_options.h"
#include "list_file.h"
#include "number_lookup.h"
#include "numora_doc.h"

class QObject;

namespace numora {

class CMainFrame;

class CDocumentCommands {
 public:
  CDocumentCommands(CNumoraDoc& doc, platform::CListFile::Callbacks callbacks);

  // The lookup the Open command harvests with and the options it harvests
  // by (the main window's), and the main window: it owns the dialogs and is
  // titled anew when the list is cleared.
  void Attach(CNumberLookup* lookup, const CHarvestOptions* options, CMainFrame* frame);

  // Connects the commands the document answers to their handlers.
  void ConnectActions(CCommandActions& actions, const QObject* context);

  platform::CListFile& GetFile() { return m_file; }

  void OnClearList();
  void OnOpenTextFile();
  // What Open does with the file the user chose: reads its numbers into the
  // list (the document's file and title stay as they are).
  void ReadTextFile(const std::string& name);

 private:
  CNumoraDoc& m_doc;
  platform::CListFile m_file;
  CNumberLookup* m_pLookup = nullptr;
  const CHarvestOptions* m_pHarvestOptions = nullptr;
  CMainFrame* m_pFrame = nullptr;
};

}  // namespace numora
