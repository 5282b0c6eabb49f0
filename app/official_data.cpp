/*
 * Takes the user from choosing files through the import to one message box with the outcome; a
 * cancelled dialog ends it silently.
 */
#include "official_data.h"

#include <new>
#include <utility>

#include "allocation_import.h"
#include "file_dialogs.h"
#include "message_box.h"
#include "string_table.h"
#include "text_codec.h"

namespace numora {

void OnImportOfficialData(QWidget* owner) {
  std::vector<std::string> paths = platform::PromptAllocationFileNames(owner);
  if (paths.empty()) return;
  allocation::CImportRequest request;
  request.m_Paths = std::move(paths);
  request.m_strDir = ".";
  allocation::CImportResult result;
  // Running out of memory is caught here, since Qt does not support exceptions passing through its
  // event loop.
  try {
    result = allocation::ImportAllocationFiles(request);
  } catch (const std::bad_alloc&) {
    platform::ShowMessageBox(owner, platform::FromUtf8(strings::LoadString(strings::IDS_NOT_ENOUGH_MEMORY)));
    return;
  }
  if (!result.m_bOk) {
    platform::ShowMessageBox(owner, platform::FromUtf8(strings::LoadString(strings::IDS_IMPORT_FAILED))
                                        .arg(platform::FromCp932(result.m_strError)));
    return;
  }
  // Success with nothing in m_Written gets the unchanged text; either text receives the CP932
  // report, converted and trimmed.
  const int done = result.m_Written.empty() ? strings::IDS_IMPORT_UNCHANGED : strings::IDS_IMPORT_DONE;
  platform::ShowMessageBox(owner, platform::FromUtf8(strings::LoadString(done))
                                      .arg(platform::FromCp932(result.m_strReport).trimmed()));
}

}  // namespace numora
