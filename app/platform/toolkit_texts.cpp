#include "toolkit_texts.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTranslator>

namespace numora::platform {
namespace {

// Texts Qt draws in its file dialogs that Qt's Japanese catalogue does not
// hold under the context Qt 6 asks for (a folder's type column read
// "Folder" among Japanese texts).
class CToolkitGaps : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override {
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    if (context == nullptr || sourceText == nullptr || qstrcmp(context, "QAbstractFileIconProvider") != 0)
      return {};
    static const struct {
      const char* english;
      const char* japanese;
    } kTexts[] = {{"Folder", "フォルダー"}, {"Drive", "ドライブ"}, {"File", "ファイル"},
                  {"%1 File", "%1 ファイル"}, {"Shortcut", "ショートカット"}, {"Alias", "エイリアス"}};
    for (const auto& text : kTexts)
      if (qstrcmp(sourceText, text.english) == 0) return QString::fromUtf8(text.japanese);
    return {};
  }

  bool isEmpty() const override { return false; }
};

}  // namespace

bool InstallToolkitTranslation() {
  static QTranslator* translator = nullptr;
  if (translator != nullptr) return true;
  auto* loaded = new QTranslator(QCoreApplication::instance());
  if (!loaded->load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete loaded;
    return false;
  }
  QCoreApplication::installTranslator(loaded);
  // Installed after Qt's catalogue, so asked first; it answers only what the
  // catalogue lacks.
  QCoreApplication::installTranslator(new CToolkitGaps(QCoreApplication::instance()));
  translator = loaded;
  return true;
}

void UseContextMenuWithoutWindowKeys(QLineEdit* edit, std::function<bool(const QKeySequence&)> isWindowKey) {
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(edit, &QWidget::customContextMenuRequested, edit,
                   [edit, isWindowKey = std::move(isWindowKey)](const QPoint& pos) {
                     QMenu* menu = edit->createStandardContextMenu();
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     for (QAction* action : menu->actions()) {
                       // The standard items name their key after a tab.
                       const QString text = action->text();
                       const qsizetype tab = text.indexOf('\t');
                       if (tab < 0) continue;
                       const QKeySequence key =
                           QKeySequence::fromString(text.mid(tab + 1), QKeySequence::NativeText);
                       if (key.isEmpty() || isWindowKey(key)) action->setText(text.left(tab));
                     }
                     menu->popup(edit->mapToGlobal(pos));
                   });
}

}  // namespace numora::platform
