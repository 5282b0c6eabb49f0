// The commands the result list answers: clear the list (57600), open a text
// file (57601), and the framework's Save (57603) and Save As (57604) of the
// document, with its file name and title.
#pragma once

#include <functional>

#include "command_router.h"
#include "document_file.h"
#include "number_lookup.h"
#include "numora_doc.h"

class QWidget;

namespace numora {

class CDocumentCommands : public platform::CCmdTarget {
 public:
  CDocumentCommands(CNumoraDoc& doc, platform::CDocumentFile::Callbacks callbacks);

  // The lookup the Open command harvests with (the main window's), and the
  // window that owns the dialogs.
  void Attach(CNumberLookup* lookup, QWidget* owner);

  platform::CDocumentFile& GetFile() { return m_file; }

  void OnOpenTextFile();

 private:
  CNumoraDoc& m_doc;
  platform::CDocumentFile m_file;
  CNumberLookup* m_pLookup = nullptr;
  QWidget* m_pOwner = nullptr;
};

}  // namespace numora
