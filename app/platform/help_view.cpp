#include "help_view.h"

#include <QDir>
#include <QFileInfo>

#include "mail_handler.h"

namespace numora::platform {

namespace {

// The path a file really has: symbolic links resolved where the file (or its
// folder) exists, so that a link cannot lead out of the page folder.
QString RealPath(const QString& path) {
  const QFileInfo info(path);
  if (info.exists()) return info.canonicalFilePath();
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (!folder.isEmpty()) return folder + '/' + info.fileName();
  return QDir::cleanPath(info.absoluteFilePath());
}

}  // namespace

CHelpView::CHelpView(QWidget* parent) : QTextBrowser(parent) {
  // Links are judged here, not followed by the view itself.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { FollowLink(link); });
}

void CHelpView::Navigate(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  m_strFolder = RealPath(QFileInfo(absolute).absolutePath());
  setSource(QUrl::fromLocalFile(absolute));
}

bool CHelpView::GoBack() {
  if (!isBackwardAvailable()) return false;
  backward();
  return true;
}

bool CHelpView::GoForward() {
  if (!isForwardAvailable()) return false;
  forward();
  return true;
}

void CHelpView::SetWidth(int pixels) { resize(qMax(0, pixels), height()); }

void CHelpView::SetHeight(int pixels) { resize(width(), qMax(0, pixels)); }

bool CHelpView::FollowLink(const QUrl& link) {
  const QString scheme = link.scheme().toLower();
  if (scheme == "http" || scheme == "https" || scheme == "mailto") return OpenDesktopLink(link);
  const QUrl target = source().resolved(link);
  if (!IsInsideFolder(target)) return false;
  setSource(target);
  return true;
}

bool CHelpView::IsInsideFolder(const QUrl& url) const {
  if (m_strFolder.isEmpty() || !url.isLocalFile()) return false;
  // A host would name a file on another machine ("file://server/share").
  if (!url.host().isEmpty()) return false;
  const QString path = RealPath(url.toLocalFile());
  const QString folder = m_strFolder.endsWith('/') ? m_strFolder : m_strFolder + '/';
  return path.startsWith(folder);
}

QVariant CHelpView::loadResource(int type, const QUrl& name) {
  // Pictures and style sheets are named relative to the page shown.
  const QUrl url = name.isRelative() ? source().resolved(name) : name;
  if (!IsInsideFolder(url)) return {};
  return QTextBrowser::loadResource(type, url);
}

}  // namespace numora::platform
