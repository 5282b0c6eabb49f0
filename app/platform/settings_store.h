// The per-user settings store and the recent-file list. The store is an INI
// file (QSettings) under the organisation "Local AppWizard-Generated
// Applications" and the application "Numora": section "Recent File List"
// with File1 to File4, section "Settings" with PreviewPages (and the values
// of the window's own below). These names are where settings already
// written are found, so they stay as they are. A settings file
// that is not a regular file (a FIFO, a folder, a device) is never read or
// written: the store then reads as empty, with a warning on stderr.
#pragma once

#include <QRect>
#include <QString>
#include <string>
#include <vector>

namespace numora::platform {

// The folder that holds the organisation's folder with Numora.ini: the
// desktop's configuration folder unless set here (tests).
void SetSettingsFolder(const QString& folder);

// The full paths of the files most recently opened or saved as the document,
// the most recent first; the file menu's recent-file submenu shows them.
class CRecentFileList {
 public:
  explicit CRecentFileList(std::size_t size = 4) : m_nSize(size) {}

  // Moves `path` to the top, dropping the oldest entry when full.
  void Add(const std::string& path);
  const std::vector<std::string>& GetPaths() const { return m_paths; }

  void ReadList();
  void WriteList() const;

 private:
  std::size_t m_nSize;
  std::vector<std::string> m_paths;
};

// "Settings"/"PreviewPages": read at start-up; written at exit only when not 0.
int ReadPreviewPages();
void WritePreviewPages(int pages);

// "Settings"/"GroupHyphens": whether the number column shows numbers in
// their written form (表示 → ハイフン区切り); off when never set. Written as
// soon as the user switches it.
bool ReadGroupHyphens();
void WriteGroupHyphens(bool on);

// "Settings"/"WindowRect": the main window's place and size at the end of
// the last run (x, y, width, height, without the window manager's frame);
// an empty rectangle when never written or not four numbers.
QRect ReadWindowRect();
void WriteWindowRect(const QRect& rect);

// "Settings"/"LastFolder": the folder of the file last chosen in the open or
// save dialog; empty when never written.
QString ReadLastFolder();
void WriteLastFolder(const QString& folder);

// Qt's own widgets keep state of their own in the user's settings (the file
// dialog its history and last folder, in a "QtProject" file shared by every
// Qt program). The store holds only the values above, so those writes go
// nowhere: Qt's widgets start from their defaults each time.
void KeepToolkitSettingsOut();

}  // namespace numora::platform
