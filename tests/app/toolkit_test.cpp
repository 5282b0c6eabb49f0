// What Qt draws on its own in this window: its texts in Japanese, the number
// box's context menu naming no key that the window takes for a command, and
// the file dialogs leaving nothing in the settings store.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

#include "app_fixture.h"
#include "file_dialogs.h"

namespace numora::test {
namespace {

class ToolkitTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Qt's own settings would land beside ours.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_dir.File("config")));
    ASSERT_TRUE(Start());
    platform::SetFileDialogSeam(nullptr);
  }

  std::vector<std::string> ConfigFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.File("config"), ec))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ToolkitTest, TheOpenDialogSpeaksJapanese) {
  // A folder in the list shows its type, a text Qt's catalogue lacks.
  std::filesystem::create_directories(WorkPath("folder"));
  const bool opened = WhileModal<QFileDialog>(
      [&] { platform::PromptOpenFileName(&Frame()); },
      [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), U("開く"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), U("キャンセル"));
        auto* files = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(files, nullptr);
        const QModelIndex folder = files->index(QString::fromStdString(WorkPath("folder")), 2);
        ASSERT_TRUE(folder.isValid());
        // The model learns a file's type in the background.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !files->data(folder).toString().isEmpty(); }, 5000));
        EXPECT_EQ(files->data(folder).toString(), U("フォルダー"));
        dialog.reject();
      });
  EXPECT_TRUE(opened);
}

// At the dialog's first size its sizes ("28.5 KiB") and dates (with their
// times) show whole: each column is as wide as what it shows.
TEST_F(ToolkitTest, TheFileDialogsShowSizesAndDatesWholeAtTheirFirstSize) {
  Work("large.txt", std::string(29184, '0'));
  Work("a-much-longer-file-name-than-the-others.txt", "03\n");
  for (const bool save : {false, true}) {
    const bool opened = WhileModal<QFileDialog>(
        [&] {
          if (save) {
            platform::PromptSaveFileName(&Frame(), WorkPath("list.txt"));
          } else {
            platform::PromptOpenFileName(&Frame());
          }
        },
        [&](QFileDialog& dialog) {
          dialog.setDirectory(QString::fromStdString(WorkPath("")));
          auto* list = dialog.findChild<QTreeView*>("treeView");
          ASSERT_NE(list, nullptr);
          // The detail view, as a user chooses it.
          dialog.setViewMode(QFileDialog::Detail);
          auto* files = dialog.findChild<QFileSystemModel*>();
          ASSERT_NE(files, nullptr);
          const QModelIndex large = files->index(QString::fromStdString(WorkPath("large.txt")), 1);
          ASSERT_TRUE(QTest::qWaitFor([&] { return large.isValid() && !large.data().toString().isEmpty(); }, 5000));
          Idle();
          QTest::qWait(50);
          for (int column = 1; column <= 3; ++column) {
            if (list->isColumnHidden(column)) continue;
            EXPECT_GE(list->columnWidth(column), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column))
                << "column " << column << ": " << files->index(large.row(), column, large.parent()).data().toString().toStdString();
          }
          dialog.reject();
        });
    EXPECT_TRUE(opened);
  }
}

TEST_F(ToolkitTest, TheNumberBoxMenuIsJapaneseAndNamesNoKeyTheWindowTakes) {
  QLineEdit* edit = Box().lineEdit();
  Box().setFocus();
  Type("03");
  emit edit->customContextMenuRequested(edit->rect().center());
  Idle();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) texts << action->text();
  menu->close();
  Idle();
  // Undo, redo, cut, copy, paste, delete, select all.
  ASSERT_GE(texts.size(), 7) << texts.join('|').toStdString();
  for (const QString& text : texts) {
    for (const char* key : {"Ctrl+Z", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Shift+Ins", "Ctrl+Ins"})
      EXPECT_FALSE(text.contains(QString::fromLatin1(key))) << text.toStdString();
    EXPECT_FALSE(text.contains("Paste") || text.contains("Copy") || text.contains("Undo")) << text.toStdString();
  }
  // Keys the box keeps for itself are still named.
  EXPECT_TRUE(texts.filter("Ctrl+A").size() == 1) << texts.join('|').toStdString();
}

TEST_F(ToolkitTest, OpenAndSaveDialogsWriteNothingButOurSettings) {
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(WhileModal<QFileDialog>([&] { platform::PromptOpenFileName(&Frame()); },
                                        [](QFileDialog& dialog) { dialog.reject(); }));
    // Saved in the folder the dialog shows (never the data directory it
    // runs in).
    std::string chosen, path;
    EXPECT_TRUE(WhileModal<QFileDialog>([&] { chosen = platform::PromptSaveFileName(&Frame(), "x.txt"); },
                                        [&](QFileDialog& dialog) {
                                          auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
                                          ASSERT_NE(name, nullptr);
                                          name->setText("saved.txt");
                                          path = dialog.directory().absoluteFilePath("saved.txt").toStdString();
                                          static_cast<QDialog&>(dialog).accept();
                                        }));
    EXPECT_EQ(chosen, path);
    EXPECT_NE(chosen, WorkPath("saved.txt"));
  }
  Stop();
  for (const std::string& name : ConfigFiles()) EXPECT_EQ(name, "Numora.ini");
}

// Open and Save As start in the folder last used, kept in the settings; the
// first time in the user's documents folder (or home without one), never in
// the data directory the program runs in.
TEST_F(ToolkitTest, TheDialogsStartInTheFolderLastUsedAndFirstInTheDocumentsFolder) {
  const std::string home = m_dir.File("home");
  std::filesystem::create_directories(home + "/Documents");
  std::filesystem::create_directories(m_dir.File("elsewhere"));
  const std::string file = m_dir.Write("elsewhere/in.txt", "03\n");
  const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", QByteArray::fromStdString(home));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "/.config"));
  struct Restore {
    QByteArray home, config;
    ~Restore() {
      qputenv("HOME", home);
      if (config.isEmpty()) qunsetenv("XDG_CONFIG_HOME"); else qputenv("XDG_CONFIG_HOME", config);
    }
  } restore{oldHome, oldConfig};
  const auto startsIn = [&](bool save) {
    QString folder;
    EXPECT_TRUE(WhileModal<QFileDialog>(
        [&] { save ? (void)platform::PromptSaveFileName(&Frame(), "x.txt") : (void)platform::PromptOpenFileName(&Frame()); },
        [&](QFileDialog& dialog) {
          folder = dialog.directory().absolutePath();
          dialog.reject();
        }));
    return folder.toStdString();
  };
  EXPECT_EQ(startsIn(false), home + "/Documents");
  EXPECT_EQ(startsIn(true), home + "/Documents");
  // A file chosen elsewhere: both start there next time, and after a restart.
  std::string chosen;
  EXPECT_TRUE(WhileModal<QFileDialog>([&] { chosen = platform::PromptOpenFileName(&Frame()); },
                                      [&](QFileDialog& dialog) {
                                        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
                                        ASSERT_NE(name, nullptr);
                                        name->setText(QString::fromStdString(file));
                                        static_cast<QDialog&>(dialog).accept();
                                      }));
  EXPECT_EQ(chosen, file);
  EXPECT_EQ(startsIn(true), m_dir.File("elsewhere"));
  Stop();
  ASSERT_TRUE(Start());
  platform::SetFileDialogSeam(nullptr);
  EXPECT_EQ(startsIn(false), m_dir.File("elsewhere"));
  // Without a documents folder: home.
  std::filesystem::remove_all(m_dir.File("elsewhere"));
  std::filesystem::remove_all(home + "/Documents");
  EXPECT_EQ(startsIn(false), home);
}

}  // namespace
}  // namespace numora::test
