#include "settings_store.h"

#include <sys/stat.h>

#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "string_table.h"
#include "text_codec.h"

namespace numora::platform {

namespace {

QString& FolderOverride() {
  static QString folder;
  return folder;
}

// The INI file itself: only this one is read, not Qt's fallback files for
// the organisation or the system.
QString SettingsPath() {
  const QString folder = FolderOverride().isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             : FolderOverride();
  return folder + "/Local AppWizard-Generated Applications/" +
         FromUtf8(strings::LoadString(strings::AFX_IDS_APP_TITLE)) + ".ini";
}

// The store, or none when its file is there but is no regular file: opening
// a FIFO would block the start until someone writes to it, and replacing a
// device or a folder is not ours to do. Said once on stderr, since the
// window has no place for it yet.
std::unique_ptr<QSettings> Store() {
  const QString path = SettingsPath();
  struct stat st {};
  if (::stat(ToFileName(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    static bool warned = false;
    if (!warned) {
      std::fprintf(stderr, "numora: the settings file %s is not a regular file; it is ignored\n",
                   ToFileName(path).c_str());
      warned = true;
    }
    return nullptr;
  }
  return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

}  // namespace

void SetSettingsFolder(const QString& folder) { FolderOverride() = folder; }

void CRecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
  m_paths.insert(m_paths.begin(), path);
  if (m_paths.size() > m_nSize) m_paths.resize(m_nSize);
}

void CRecentFileList::ReadList() {
  m_paths.clear();
  const std::unique_ptr<QSettings> store = Store();
  if (!store) return;
  store->beginGroup("Recent File List");
  for (std::size_t i = 1; i <= m_nSize; ++i) {
    const QString path = store->value(QString("File%1").arg(i)).toString();
    if (!path.isEmpty()) m_paths.push_back(ToFileName(path));
  }
}

void CRecentFileList::WriteList() const {
  const std::unique_ptr<QSettings> store = Store();
  if (!store) return;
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

int ReadPreviewPages() {
  const std::unique_ptr<QSettings> store = Store();
  return store ? store->value("Settings/PreviewPages", 0).toInt() : 0;
}

bool ReadGroupHyphens() {
  const std::unique_ptr<QSettings> store = Store();
  return store && store->value("Settings/GroupHyphens", 0).toInt() != 0;
}

void WriteGroupHyphens(bool on) {
  if (const std::unique_ptr<QSettings> store = Store()) store->setValue("Settings/GroupHyphens", on ? 1 : 0);
}

QRect ReadWindowRect() {
  const std::unique_ptr<QSettings> store = Store();
  if (!store) return {};
  const QStringList parts = store->value("Settings/WindowRect").toString().split(',');
  if (parts.size() != 4) return {};
  int numbers[4] = {};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    numbers[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return {};
  }
  return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

void WriteWindowRect(const QRect& rect) {
  if (rect.isEmpty()) return;
  // Four plain numbers, as a person reads and edits them in the INI file.
  if (const std::unique_ptr<QSettings> store = Store()) {
    store->setValue("Settings/WindowRect",
                    QString("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
  }
}

QString ReadLastFolder() {
  const std::unique_ptr<QSettings> store = Store();
  return store ? store->value("Settings/LastFolder").toString() : QString();
}

void WriteLastFolder(const QString& folder) {
  if (folder.isEmpty()) return;
  if (const std::unique_ptr<QSettings> store = Store()) store->setValue("Settings/LastFolder", folder);
}

void WritePreviewPages(int pages) {
  if (pages == 0) return;
  if (const std::unique_ptr<QSettings> store = Store()) store->setValue("Settings/PreviewPages", pages);
}

}  // namespace numora::platform
