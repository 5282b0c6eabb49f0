#include "settings_store.h"

#include <QSettings>
#include <algorithm>
#include <memory>

#include "string_table.h"
#include "text_codec.h"

namespace numora::platform {

namespace {

std::unique_ptr<QSettings> Store() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     "Local AppWizard-Generated Applications",
                                     FromUtf8(strings::LoadString(strings::AFX_IDS_APP_TITLE)));
}

}  // namespace

void CRecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
  m_paths.insert(m_paths.begin(), path);
  if (m_paths.size() > m_nSize) m_paths.resize(m_nSize);
}

void CRecentFileList::ReadList() {
  const std::unique_ptr<QSettings> store = Store();
  store->beginGroup("Recent File List");
  m_paths.clear();
  for (std::size_t i = 1; i <= m_nSize; ++i) {
    const QString path = store->value(QString("File%1").arg(i)).toString();
    if (!path.isEmpty()) m_paths.push_back(ToFileName(path));
  }
}

void CRecentFileList::WriteList() const {
  const std::unique_ptr<QSettings> store = Store();
  store->beginGroup("Recent File List");
  for (std::size_t i = 1; i <= m_nSize; ++i) {
    const QString key = QString("File%1").arg(i);
    // An empty slot is not written.
    if (i <= m_paths.size()) {
      store->setValue(key, FromFileName(m_paths[i - 1]));
    } else {
      store->remove(key);
    }
  }
}

void KeepToolkitSettingsOut() {
  // Qt's widgets open their settings in the native format under the user's
  // scope; ours names the INI format, whose place is kept apart. A folder
  // that cannot exist makes their reads find nothing and their writes fail
  // quietly.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, "/dev/null");
}

int ReadPreviewPages() { return Store()->value("Settings/PreviewPages", 0).toInt(); }

bool ReadGroupHyphens() { return Store()->value("Settings/GroupHyphens", 0).toInt() != 0; }

void WriteGroupHyphens(bool on) { Store()->setValue("Settings/GroupHyphens", on ? 1 : 0); }

void WritePreviewPages(int pages) {
  if (pages != 0) Store()->setValue("Settings/PreviewPages", pages);
}

}  // namespace numora::platform
