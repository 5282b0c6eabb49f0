// The help dialog's HTML view: a QTextBrowser that shows local pages by
// path and moves back and forward through its history. It shows nothing
// but local files from the folder of the page it was first sent to: no
// network, no scripts (QTextBrowser runs none), no file outside that folder,
// whether named by a link, a picture or a style sheet. Links to web and mail
// addresses go to the desktop through the mail handler's safe path; every
// other link is not followed.
#pragma once

#include <QString>
#include <QTextBrowser>
#include <QUrl>

namespace numora::platform {

class CHelpView : public QTextBrowser {
 public:
  explicit CHelpView(QWidget* parent = nullptr);

  // Shows the local file at the absolute `path`; its folder becomes the one
  // the view may show pages from. A missing file shows an empty page.
  void Navigate(const QString& path);
  // Moves through the history; false, with nothing changed, when there is
  // no page to go to.
  bool GoBack();
  bool GoForward();
  // The view's size in pixels; a value below zero counts as zero.
  void SetWidth(int pixels);
  void SetHeight(int pixels);

  // What a click on `link` in the page shown does: true when the view moved
  // to a page of its folder or the link went to the desktop.
  bool FollowLink(const QUrl& link);

  // Pages, pictures and style sheets: only files inside the page folder.
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  // Whether `url` names a local file inside the page folder.
  bool IsInsideFolder(const QUrl& url) const;

  QString m_strFolder;  // canonical when it exists, else cleaned absolute
};

}  // namespace numora::platform
