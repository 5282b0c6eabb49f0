#include "help_view.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringDecoder>
#include <QTextDocument>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "locked_file.h"
#include "mail_handler.h"
#include "string_table.h"
#include "text_codec.h"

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

// The bytes of the regular file at `path`, when it has at most `limit` of
// them. A FIFO, a device or a folder is refused at the open, without
// waiting for a writer.
std::optional<QByteArray> ReadRegularFile(const QString& path, qsizetype limit) {
  CLockedFile file;
  if (!file.Open(ToFileName(path), CLockedFile::Mode::kRead)) return std::nullopt;
  QByteArray bytes(limit + 1, Qt::Uninitialized);
  std::size_t done = 0;
  if (!ReadFully(file.Descriptor(), bytes.data(), static_cast<std::size_t>(bytes.size()), done)) return std::nullopt;
  if (done > static_cast<std::size_t>(limit)) return std::nullopt;
  bytes.truncate(static_cast<qsizetype>(done));
  return bytes;
}

// A page's text as QTextBrowser decodes it: the byte-order mark or the
// page's own charset, else UTF-8.
QString DecodePage(const QByteArray& bytes) {
  QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  return decoder.decode(bytes);
}

bool IsAsciiLetterOrDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

bool OneOf(const QString& name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (name == QLatin1StringView(n)) return true;
  }
  return false;
}

// Elements that never hold others.
bool IsVoidElement(const QString& name) {
  return OneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                      "track", "wbr"});
}

// Elements that end an open paragraph where they begin.
bool ClosesParagraph(const QString& name) {
  return OneOf(name, {"address", "article", "aside", "blockquote", "center", "details", "dir", "div", "dl",
                      "fieldset", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr",
                      "li", "main", "menu", "nav", "ol", "p", "pre", "section", "table", "ul", "dd", "dt", "tr",
                      "td", "th"});
}

}  // namespace

CHelpView::CNesting CHelpView::Nesting(QStringView html, const CNesting& limit) {
  std::vector<QString> open;  // the names of the elements open, outermost first
  int tables = 0;             // of them tables
  CNesting deepest;
  auto pop = [&] {
    if (open.back() == QLatin1StringView("table")) --tables;
    open.pop_back();
  };
  auto popIf = [&](std::initializer_list<const char*> names) {
    if (!open.empty() && OneOf(open.back(), names)) pop();
  };
  qsizetype at = 0;
  while ((at = html.indexOf(u'<', at)) >= 0) {
    if (html.mid(at, 4) == u"<!--") {
      const qsizetype end = html.indexOf(u"-->", at + 4);
      if (end < 0) break;
      at = end + 3;
      continue;
    }
    qsizetype i = at + 1;
    const bool closing = i < html.size() && html[i] == u'/';
    if (closing) ++i;
    const qsizetype nameStart = i;
    while (i < html.size() && IsAsciiLetterOrDigit(html[i])) ++i;
    if (i == nameStart) {
      // "<!DOCTYPE ...>" and "<?xml ...>" are skipped whole; any other "<"
      // is text.
      const bool declaration = !closing && i < html.size() && (html[i] == u'!' || html[i] == u'?');
      const qsizetype end = declaration ? html.indexOf(u'>', i) : -1;
      at = end >= 0 ? end + 1 : at + 1;
      continue;
    }
    const QString name = html.mid(nameStart, i - nameStart).toString().toLower();
    // The end of the tag, past quoted attribute values.
    QChar quote;
    for (; i < html.size(); ++i) {
      const QChar c = html[i];
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'>') {
        break;
      }
    }
    if (i >= html.size()) break;
    const bool selfClosing = html[i - 1] == u'/';
    at = i + 1;

    if (closing) {
      // Closes the nearest open element of that name and all within it; an
      // end tag with no element open is ignored.
      const auto it = std::find(open.rbegin(), open.rend(), name);
      if (it != open.rend()) {
        for (std::size_t keep = static_cast<std::size_t>(open.rend() - it) - 1; open.size() > keep;) pop();
      }
      continue;
    }
    if (IsVoidElement(name) || selfClosing) continue;
    // Ends that HTML implies.
    if (ClosesParagraph(name)) popIf({"p"});
    if (name == "li") popIf({"li"});
    if (name == "dt" || name == "dd") popIf({"dt", "dd"});
    if (name == "td" || name == "th" || name == "tr") popIf({"td", "th"});
    if (name == "tr") popIf({"tr"});
    if (name == "option") popIf({"option"});
    open.push_back(name);
    if (name == "table") ++tables;
    deepest.elements = std::max(deepest.elements, static_cast<int>(open.size()));
    deepest.tables = std::max(deepest.tables, tables);
    if (deepest.elements > limit.elements || deepest.tables > limit.tables) return deepest;
    // Their text holds no elements.
    if (OneOf(name, {"script", "style", "textarea", "title", "xmp"})) {
      const qsizetype end = html.indexOf(QString("</" + name), at, Qt::CaseInsensitive);
      if (end < 0) break;
      at = end;
    }
  }
  return deepest;
}

QString CHelpView::MissingPageText(const QString& path) const {
  QString unavailable = FromUtf8(strings::LoadString(strings::IDS_HELP_PAGE_UNAVAILABLE));
  const QString where = m_strInstalled.isEmpty()
                            ? FromUtf8(strings::LoadString(strings::IDS_HELP_PAGES_COME_WITH_PROGRAM))
                            : FromUtf8(strings::LoadString(strings::IDS_HELP_PAGES_INSTALLED));
  // Not QString::arg: a path holding "%1" must stay as it is; and the texts
  // outside the program's own are escaped, so that they show as text.
  auto put = [](QString text, const QString& value) {
    const qsizetype at = text.indexOf("%1");
    if (at >= 0) text.replace(at, 2, value.toHtmlEscaped());
    return text;
  };
  return "<html><body><p>" + put(unavailable, path) + "</p><p>" + put(where, m_strInstalled) + "</p></body></html>";
}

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
  const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
  const bool inside = IsInsideFolder(url);
  if (type != QTextDocument::HtmlResource) {
    // Never nothing: for a resource it was given nothing for, Qt reads the
    // file itself (a picture by its name, as given, against the current
    // directory), outside the folder and FIFOs included. So a picture that
    // is refused or unreadable is an empty one, a style sheet no text.
    const std::optional<QByteArray> bytes = inside ? ReadRegularFile(path, kMaxResourceBytes) : std::nullopt;
    if (type == QTextDocument::ImageResource) {
      QImage image;
      if (bytes) image.loadFromData(*bytes);
      if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
      }
      return image;
    }
    return bytes ? *bytes : QByteArray("");
  }
  if (!inside) return {};
  const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxPageBytes);
  if (!bytes) return MissingPageText(path);
  const QString text = DecodePage(*bytes);
  const CNesting nesting = Nesting(text, kMaxNesting);
  if (nesting.elements > kMaxNesting.elements || nesting.tables > kMaxNesting.tables) return MissingPageText(path);
  return text;
}

}  // namespace numora::platform
