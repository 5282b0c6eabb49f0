// The help dialog's HTML view: a QTextBrowser that shows local pages by
// path and moves back and forward through its history. It shows nothing
// but local files from the folder of the page it was first sent to: no
// network, no scripts (QTextBrowser runs none), no file outside that folder,
// whether named by a link, a picture or a style sheet. Links to web and mail
// addresses go to the desktop through the mail handler's safe path; every
// other link is not followed.
//
// Only regular files of a bounded size are read (a FIFO would block the
// window until someone writes to it), and a page is handed to Qt's text
// layout only when it can lay it out safely: Qt lays nested tables out by
// recursion, so a page nested deeply enough overflows the stack. A page that
// is missing or refused shows a short text instead, naming the file and
// where the help pages come from.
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

  // Pages, pictures and style sheets: only regular files inside the page
  // folder; a page also only when it is small and shallow enough to lay out.
  QVariant loadResource(int type, const QUrl& name) override;

  // How deeply the elements of a page nest, and the tables among them.
  struct CNesting {
    int elements = 0;
    int tables = 0;
  };
  // The bounds of what is read and laid out: far above any real help page.
  // Qt's layout recurses into nested elements and lays a nested table out
  // twice per level, so its time doubles with each table within a table
  // (fourteen take more than half a second, twenty-five hours).
  static constexpr qsizetype kMaxPageBytes = 1 << 20;
  static constexpr qsizetype kMaxResourceBytes = 16 << 20;  // pictures, style sheets
  static constexpr CNesting kMaxNesting{100, 8};

  // How deeply the elements of `html` nest, as a browser reads it (void
  // elements, implied ends such as a new <p> or <td>, comments and script
  // text counted as HTML counts them). Counting stops as soon as one of the
  // two passes its bound in `limit`.
  static CNesting Nesting(QStringView html, const CNesting& limit);

  // Where the help pages come from, named by the text shown for a missing
  // page: the installed copy's folder, or empty when there is none.
  void SetInstalledFolder(const QString& folder) { m_strInstalled = folder; }
  // The text shown instead of the page at `path` (HTML; the path as text).
  QString MissingPageText(const QString& path) const;

 private:
  // Whether `url` names a local file inside the page folder.
  bool IsInsideFolder(const QUrl& url) const;

  QString m_strFolder;  // canonical when it exists, else cleaned absolute
  QString m_strInstalled;
};

}  // namespace numora::platform
