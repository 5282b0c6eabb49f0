#include "toolkit_texts.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTranslator>

namespace numora::platform {

bool InstallToolkitTranslation() {
  static QTranslator* translator = nullptr;
  if (translator != nullptr) return true;
  auto* loaded = new QTranslator(QCoreApplication::instance());
  if (!loaded->load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete loaded;
    return false;
  }
  QCoreApplication::installTranslator(loaded);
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
