// Commands from the keys, the menu and the toolbar: the accelerator table
// applied before any control sees the key, copy and paste through the real
// clipboard, dropped files and the Open command.
#include <algorithm>

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QStatusTipEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <QSettings>
#include "app_fixture.h"
#include "accelerator_filter.h"
#include "command_table.h"
#include "help_dlg.h"
#include "reverse_search_dlg.h"

namespace numora::test {
namespace {

using namespace numora::commands;

class CommandsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start());
    Frame().activateWindow();
    Idle();
  }

  // Two rows: 03 東京 and the completed mobile row.
  void TypeTwoRows() {
    Box().setFocus();
    Type("03");
    ClearBox();
    Type("09012345678");
    ASSERT_EQ(Doc().GetEntryCount(), 2);
  }

  QWidget& Target(bool inBox) { return inBox ? static_cast<QWidget&>(Box()) : static_cast<QWidget&>(View()); }
};

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeysThatDoNothing : public CommandsTest, public ::testing::WithParamInterface<std::tuple<KeyCase, bool>> {};

TEST_P(KeysThatDoNothing, ChangeNeitherTheBoxNorTheListNorOpenAnything) {
  const auto& [key, inBox] = GetParam();
  TypeTwoRows();
  Box().lineEdit()->setText("0312");
  Box().lineEdit()->selectAll();
  Idle();
  const int rows = Doc().GetEntryCount();
  QApplication::clipboard()->setText("0612345678");
  Target(inBox).setFocus();
  QTest::keyClick(&Target(inBox), key.key, key.modifiers);
  Idle();
  EXPECT_EQ(Box().currentText(), "0312") << key.name;
  EXPECT_EQ(Doc().GetEntryCount(), rows) << key.name;
  EXPECT_TRUE(m_dialogs.empty()) << key.name;
  EXPECT_TRUE(m_messages.size() == 2u) << key.name;  // only the two build messages
  EXPECT_EQ(QApplication::clipboard()->text(), "0612345678") << key.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysThatDoNothing,
    ::testing::Combine(::testing::Values(KeyCase{"CtrlZ", Qt::Key_Z, Qt::ControlModifier},
                                         KeyCase{"CtrlX", Qt::Key_X, Qt::ControlModifier},
                                         KeyCase{"AltBackspace", Qt::Key_Backspace, Qt::AltModifier},
                                         KeyCase{"ShiftDelete", Qt::Key_Delete, Qt::ShiftModifier},
                                         KeyCase{"F6", Qt::Key_F6, Qt::NoModifier},
                                         KeyCase{"ShiftF6", Qt::Key_F6, Qt::ShiftModifier},
                                         KeyCase{"CtrlR", Qt::Key_R, Qt::ControlModifier}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<KeyCase, bool>>& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "InBox" : "InList");
    });

class KeysInBoxOrList : public CommandsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeysInBoxOrList, CopyKeysPutTheWholeListOnTheClipboard) {
  const bool inBox = GetParam();
  TypeTwoRows();
  Box().lineEdit()->setText("0312");
  Idle();
  ASSERT_EQ(Doc().GetEntryCount(), 3);
  const QString expected = U("03,東京\n\r09012345678,NTTドコモ,携帯電話\n\r0312,東京都区部\n\r");
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_C, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ControlModifier}}) {
    QApplication::clipboard()->clear();
    Box().lineEdit()->selectAll();
    QTest::keyClick(&Target(inBox), key, modifiers);
    Idle();
    // Line ends as the list gives them, no zero byte at the end, not the
    // box's selected text.
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    EXPECT_FALSE(QApplication::clipboard()->text().contains(QChar(0)));
    const QByteArray utf8 = QApplication::clipboard()->mimeData()->data("text/plain");
    EXPECT_TRUE(utf8.isEmpty() || utf8 == expected.toUtf8());
  }
}

TEST_P(KeysInBoxOrList, ChordsWithMetaHeldAreNoEntriesOfTheTable) {
  const bool inBox = GetParam();
  TypeTwoRows();
  QApplication::clipboard()->setText("0612345678");
  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_C, Qt::ControlModifier | Qt::MetaModifier}, {Qt::Key_V, Qt::ControlModifier | Qt::MetaModifier},
        {Qt::Key_Insert, Qt::ControlModifier | Qt::MetaModifier}, {Qt::Key_Insert, Qt::ShiftModifier | Qt::MetaModifier},
        {Qt::Key_N, Qt::ControlModifier | Qt::MetaModifier}}) {
    Target(inBox).setFocus();
    QTest::keyClick(&Target(inBox), key, modifiers);
    Idle();
    // Neither copied, nor pasted, nor cleared.
    EXPECT_EQ(QApplication::clipboard()->text(), "0612345678") << key;
    EXPECT_EQ(Doc().GetEntryCount(), 2) << key;
  }
}

TEST_P(KeysInBoxOrList, PasteKeysLookUpTheClipboardsLeadingDigitsAndLeaveTheBoxAlone) {
  const bool inBox = GetParam();
  Box().lineEdit()->setText("");
  Idle();
  QApplication::clipboard()->setText("0612345678 (office)\n0312");
  QTest::keyClick(&Target(inBox), Qt::Key_V, Qt::ControlModifier);
  Idle();
  QApplication::clipboard()->setText(U("09011112222です"));
  QTest::keyClick(&Target(inBox), Qt::Key_Insert, Qt::ShiftModifier);
  Idle();
  QApplication::clipboard()->setText(" 0312345678");  // no leading digit: nothing
  QTest::keyClick(&Target(inBox), Qt::Key_V, Qt::ControlModifier);
  Idle();
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"0612345678", "09011112222"}));
  EXPECT_EQ(Doc().GetEntry(1).m_nKind, kindMail);
  EXPECT_EQ(Box().currentText(), "");
}

TEST_P(KeysInBoxOrList, CtrlNClearsAndCtrlOOpensAndCtrlSSaves) {
  const bool inBox = GetParam();
  TypeTwoRows();
  const std::string file = Work("numbers.txt", "0612345678,memo\n");
  m_answers = {QString::fromStdString(file)};
  QTest::keyClick(&Target(inBox), Qt::Key_O, Qt::ControlModifier);
  Idle();
  ASSERT_EQ(m_dialogs.size(), 1u);
  EXPECT_EQ(m_dialogs[0], platform::FileDialogKind::kOpen);
  EXPECT_EQ(Doc().GetEntryCount(), 5);  // the file's row, then the two rows' export lines again

  const std::string saved = WorkPath("saved.txt");
  m_answers = {QString::fromStdString(saved)};
  QTest::keyClick(&Target(inBox), Qt::Key_S, Qt::ControlModifier);
  Idle();
  ASSERT_EQ(m_dialogs.size(), 2u);
  EXPECT_EQ(m_dialogs[1], platform::FileDialogKind::kSave);
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(Frame().windowTitle(), "Numora - saved.txt");

  QTest::keyClick(&Target(inBox), Qt::Key_N, Qt::ControlModifier);
  Idle();
  EXPECT_EQ(Doc().GetEntryCount(), 0);
  EXPECT_EQ(View().model()->rowCount(), 0);
  EXPECT_EQ(Frame().windowTitle(), "Numora");
  // The document keeps its file: Save writes there without asking.
  QTest::keyClick(&Target(inBox), Qt::Key_S, Qt::ControlModifier);
  Idle();
  EXPECT_EQ(m_dialogs.size(), 2u);
  EXPECT_EQ(ReadBytes(saved), "");
}

INSTANTIATE_TEST_SUITE_P(Focus, KeysInBoxOrList, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "InBox" : "InList"; });

TEST_F(CommandsTest, AModifierTheTableDoesNotNameIsNoAccelerator) {
  Box().setFocus();
  Type("03");
  QTest::keyClick(&Box(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  Idle();
  EXPECT_EQ(Doc().GetEntryCount(), 1);
}

TEST_F(CommandsTest, MenuTextsCheckMarksAndToolbarFollowTheCommandTable) {
  QStringList titles;
  for (QAction* menu : Frame().menuBar()->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{U("ﾌｧｲﾙ(&F)"), U("編集(&E)"), U("表示(&V)"), U("ﾍﾙﾌﾟ(&H)")}));
  // The key a menu text names is the action's shortcut, shown at the right
  // of the item and read out as its key, not as part of its name.
  EXPECT_EQ(Frame().GetAction(ID_REVERSE_SEARCH)->text(), U("逆引き検索(&R)"));
  EXPECT_EQ(Frame().GetAction(ID_REVERSE_SEARCH)->shortcut(), QKeySequence("Ctrl+R"));
  EXPECT_EQ(Frame().GetAction(ID_FILE_OPEN)->statusTip(), U("既存のﾌｧｲﾙを開く"));
  EXPECT_EQ(Frame().GetAction(ID_FILE_OPEN)->toolTip(), U("開く"));
  EXPECT_EQ(Frame().GetAction(ID_FILE_OPEN)->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(Frame().GetAction(ID_APP_EXIT)->shortcut(), QKeySequence("Ctrl+Q"));
  EXPECT_EQ(Frame().GetAction(ID_APP_ABOUT)->shortcut(), QKeySequence("F1"));
  EXPECT_EQ(Frame().GetAction(ID_FILE_SAVE_AS)->shortcut(), QKeySequence());
  // A toolbar button is named by its tooltip.
  EXPECT_EQ(Frame().GetAction(ID_REVERSE_SEARCH)->iconText(), U("逆引き検索"));

  std::vector<int> buttons;
  for (QAction* action : Frame().GetToolBar()->actions()) {
    buttons.push_back(action->isSeparator() ? 0 : [&] {
      for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_EDIT_COPY, ID_EDIT_PASTE, ID_REVERSE_SEARCH,
                     ID_APP_ABOUT}) {
        if (Frame().GetAction(id) == action) return id;
      }
      return -1;
    }());
  }
  EXPECT_EQ(buttons, (std::vector<int>{57600, 57601, 57603, 0, 57634, 57637, 0, 32775, 0, 57664}));

  QAction* toolbar = Frame().GetAction(ID_VIEW_TOOLBAR);
  QAction* status = Frame().GetAction(ID_VIEW_STATUS_BAR);
  EXPECT_TRUE(toolbar->isChecked());
  EXPECT_TRUE(status->isChecked());
  toolbar->trigger();
  status->trigger();
  // The marks follow at once, not at the next idle.
  EXPECT_FALSE(toolbar->isChecked());
  EXPECT_FALSE(status->isChecked());
  Idle();
  EXPECT_TRUE(Frame().GetToolBar()->isHidden());
  EXPECT_FALSE(Frame().GetNumberBand()->isHidden());  // the number box stays
  EXPECT_TRUE(Frame().statusBar()->isHidden());
  EXPECT_FALSE(toolbar->isChecked());
  EXPECT_FALSE(status->isChecked());
  // The number box is still polled.
  Box().setFocus();
  Type("06");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"06"}));

  // The number box is found by its label.
  EXPECT_EQ(Box().accessibleName(), U("番号"));
}

TEST(CommandTable, EveryMenuCommandHasAPromptAndATooltipAndEveryKeyOneCommand) {
  std::vector<int> itemsPerMenu(MenuTitles().size());
  for (const Command& row : Commands()) {
    if (row.menu == kNoMenu) continue;
    ++itemsPerMenu.at(static_cast<std::size_t>(row.menu));
    EXPECT_FALSE(row.text.empty()) << row.id;
    EXPECT_FALSE(PromptOf(row).empty()) << row.id;
    EXPECT_FALSE(TooltipOf(row).empty()) << row.id;
    // The recent-file submenu runs nothing of its own: its files do.
    if (row.id != ID_FILE_MRU_FILE1) {
      EXPECT_NE(row.owner, Owner::kNobody) << row.id;
    }
  }
  for (const int items : itemsPerMenu) EXPECT_GT(items, 0);
  // Every key of the table runs its own row's command (a key twice in the
  // table is refused when it is compiled).
  for (const Command& row : Commands()) {
    for (const Key key : row.keys) {
      if (IsKey(key)) {
        EXPECT_EQ(CommandForKey(key), row.id) << row.id << " " << key.toCombined();
      }
    }
  }
  // The keys people rely on: the accelerator table's, and Ctrl+Q and F1
  // (as on every desktop). A new command may add keys, never move these.
  const std::pair<Key, int> keys[] = {
      {Qt::CTRL | Qt::Key_N, ID_FILE_NEW},          {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
      {Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},         {Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},
      {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},          {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},
      {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},        {Qt::ALT | Qt::Key_Backspace, ID_EDIT_UNDO},
      {Qt::SHIFT | Qt::Key_Delete, ID_EDIT_CUT},    {Qt::CTRL | Qt::Key_Insert, ID_EDIT_COPY},
      {Qt::SHIFT | Qt::Key_Insert, ID_EDIT_PASTE},  {Key(Qt::Key_F6), ID_NEXT_PANE},
      {Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE},       {Qt::CTRL | Qt::Key_Q, ID_APP_EXIT},
      {Key(Qt::Key_F1), ID_APP_ABOUT}};
  for (const auto& [key, command] : keys) EXPECT_EQ(CommandForKey(key), command) << command;
  EXPECT_EQ(CommandForKey(Qt::CTRL | Qt::Key_R), 0);
  EXPECT_EQ(CommandForKey(Qt::CTRL | Qt::SHIFT | Qt::Key_C), 0);
  EXPECT_EQ(CommandForKey(Key()), 0);
}

TEST(AcceleratorFilter, MatchesTheHeldModifiersExactlyWhereverTheKeyIs) {
  using platform::CAcceleratorFilter;
  EXPECT_EQ(CAcceleratorFilter::CommandForKey(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY);
  // Insert on the keypad (Num Lock off) is the same key.
  EXPECT_EQ(CAcceleratorFilter::CommandForKey(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Insert), ID_EDIT_COPY);
  EXPECT_EQ(CAcceleratorFilter::CommandForKey(Qt::ShiftModifier | Qt::KeypadModifier | Qt::Key_Insert), ID_EDIT_PASTE);
  EXPECT_EQ(CAcceleratorFilter::CommandForKey(Qt::ControlModifier | Qt::MetaModifier | Qt::Key_C), 0);
  EXPECT_EQ(CAcceleratorFilter::CommandForKey(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_C), 0);
  EXPECT_EQ(CAcceleratorFilter::CommandForKey(Qt::Key_C), 0);
  EXPECT_EQ(CAcceleratorFilter::CommandForKey(Qt::CTRL | Qt::Key_R), 0);
}

TEST_F(CommandsTest, EveryAnsweredCommandIsConnectedToItsHandlerOnce) {
  EXPECT_TRUE(Frame().GetActions().Unconnected().empty());
  for (const Command& row : Commands()) EXPECT_NE(Frame().GetAction(row.id), nullptr) << row.id;
}

// Each key of the table, pressed in the list and in the number box, triggers
// its own row's action and no other: read from the table, so a new command's
// key is checked without a line here. The handlers are taken off first, so
// that nothing runs (a dialog, the exit).
TEST_F(CommandsTest, EveryKeyOfTheTableTriggersItsOwnCommandInTheWindow) {
  std::vector<int> triggered;
  for (const Command& row : Commands()) {
    QAction* action = Frame().GetAction(row.id);
    ASSERT_NE(action, nullptr) << row.id;
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, [&triggered, id = row.id] { triggered.push_back(id); });
  }
  int pressed = 0;
  for (const Command& row : Commands()) {
    for (const Key key : row.keys) {
      if (!IsKey(key)) continue;
      for (QWidget* target : {static_cast<QWidget*>(&View()), static_cast<QWidget*>(Box().lineEdit())}) {
        target->setFocus();
        triggered.clear();
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        Idle();
        EXPECT_EQ(triggered, std::vector<int>{row.id}) << row.id << " " << key.toCombined();
        ++pressed;
      }
    }
  }
  EXPECT_GT(pressed, 0);
}

TEST_F(CommandsTest, TheStatusBarShowsReadyWhenIdleAndACommandsPromptWhileItIsPointedAt) {
  QLabel* ready = nullptr;
  for (QLabel* label : Frame().statusBar()->findChildren<QLabel*>()) {
    if (label->text() == U("ﾚﾃﾞｨ")) ready = label;
  }
  ASSERT_NE(ready, nullptr);
  EXPECT_TRUE(ready->isVisible());
  Frame().GetAction(ID_FILE_SAVE)->showStatusText(Frame().GetToolBar());
  EXPECT_EQ(Frame().statusBar()->currentMessage(), U("作業中のﾌｧｲﾙを上書きして保存"));
  EXPECT_FALSE(ready->isVisible());
  QStatusTipEvent leave{QString()};
  QApplication::sendEvent(&Frame(), &leave);
  EXPECT_TRUE(ready->isVisible());
}

TEST_F(CommandsTest, TheClearButtonClearsAndTheDialogCommandsRunTheirDialogsModally) {
  Box().setFocus();
  Type("03");
  EXPECT_TRUE(WhileModal<CReverseSearchDlg>([this] { Frame().GetAction(ID_REVERSE_SEARCH)->trigger(); },
                                            [](CReverseSearchDlg&) {}));
  EXPECT_TRUE(WhileModal<CHelpDlg>([this] { Frame().GetAction(ID_APP_ABOUT)->trigger(); }, [](CHelpDlg&) {}));
  Idle();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Doc().GetEntryCount(), 1);
  auto* clear = qobject_cast<QToolButton*>(Frame().GetToolBar()->widgetForAction(Frame().GetAction(ID_FILE_NEW)));
  ASSERT_NE(clear, nullptr);
  QTest::mouseClick(clear, Qt::LeftButton);
  Idle();
  EXPECT_EQ(Doc().GetEntryCount(), 0);
}

TEST_F(CommandsTest, TwoDroppedFilesAreHarvestedInDropOrder) {
  m_answers = {QString::fromStdString(WorkPath("doc.txt"))};
  Run(ID_FILE_SAVE_AS);
  ASSERT_EQ(Frame().windowTitle(), "Numora - doc.txt");
  const std::string first = Work("first.txt", "0612345678,a\n0312345678\n");
  const std::string second = Work("second.txt", Sj("x,09012345678,\"0398765432\"\n"));
  Drop({first, second});
  Idle();
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"0612345678", "0312345678", "09012345678", "0398765432"}));
  EXPECT_EQ(Doc().GetEntry(0).m_strData, "0612345678,a");
  EXPECT_EQ(Frame().windowTitle(), "Numora");
  EXPECT_EQ(m_app->GetDocumentCommands().GetFile().GetPathName(), WorkPath("doc.txt"));
  EXPECT_EQ(View().model()->rowCount(), 4);
}

TEST_F(CommandsTest, CopyOfAListWhoseTextPassesTheClipboardBoundPlacesNothing) {
  // One line of 6,000 numbers: every row's export line carries the whole
  // line, about 108 MB in all, past the bound.
  std::string line;
  for (int i = 0; i < 6000; ++i) line += "03,";
  const std::string file = Work("long.txt", line + "\n");
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
  QWidget* target = View().viewport();
  QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(target->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  Idle();
  ASSERT_EQ(Doc().GetEntryCount(), 6000);
  QApplication::clipboard()->setText("before");
  const std::size_t messages = m_messages.size();
  QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier);
  Idle();
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  EXPECT_EQ(Doc().GetEntryCount(), 6000);
  EXPECT_EQ(m_messages.size(), messages);
}

TEST_F(CommandsTest, OpenCancelledReadsNothingAndOpenOfAMissingFileStillHarvestsTheRows) {
  Box().setFocus();
  Type("03");
  Run(ID_FILE_OPEN);  // no answer: cancelled
  EXPECT_EQ(Doc().GetEntryCount(), 1);
  m_answers = {QString::fromStdString(WorkPath("missing.txt"))};
  Run(ID_FILE_OPEN);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"03", "03"}));
  EXPECT_EQ(m_messages.size(), 2u);  // no message for the file
  EXPECT_EQ(Frame().windowTitle(), "Numora");
}

TEST_F(CommandsTest, TheExitCommandClosesTheWindowWithoutAskingToSave) {
  Box().setFocus();
  Type("03");
  Run(ID_APP_EXIT);
  Idle();
  EXPECT_FALSE(Frame().isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(m_messages.size(), 2u);
}

// Ctrl+Q quits and F1 opens the help, from the list and from the number box,
// as on every KDE and GNOME desktop.
TEST_F(CommandsTest, CtrlQQuitsAndF1OpensTheHelpFromTheListAndTheBox) {
  for (QWidget* focus : {static_cast<QWidget*>(&View()), static_cast<QWidget*>(Box().lineEdit())}) {
    focus->setFocus();
    Idle();
    EXPECT_TRUE(WhileModal<CHelpDlg>([&] { QTest::keyClick(focus, Qt::Key_F1); }, [](CHelpDlg&) {}));
  }
  Box().setFocus();
  Type("03");
  QTest::keyClick(Box().lineEdit(), Qt::Key_Q, Qt::ControlModifier);
  Idle();
  EXPECT_FALSE(Frame().isVisible());
  EXPECT_EQ(m_messages.size(), 2u);  // nothing asked
}

// The window's place and size are kept for the next start, within the
// screen's work area.
TEST_F(CommandsTest, TheWindowsSizeAndPlaceAreKeptForTheNextStart) {
  const QRect area = Frame().screen()->availableGeometry();
  const QRect placed(area.left() + 40, area.top() + 60, area.width() / 2, area.height() / 2);
  Frame().setGeometry(placed);
  Idle();
  Stop();
  QSettings ini(QString::fromStdString(m_dir.File("config") + "/Local AppWizard-Generated Applications/Numora.ini"),
                QSettings::IniFormat);
  EXPECT_EQ(ini.value("Settings/WindowRect").toString(),
            QString("%1,%2,%3,%4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height()));
  ASSERT_TRUE(Start());
  EXPECT_EQ(Frame().geometry(), placed);
  // A place that is no longer on the screen (a screen unplugged, a smaller
  // one) comes back inside the work area, frame included.
  Frame().setGeometry(QRect(area.right() + 500, area.bottom() + 500, area.width() * 2, area.height() * 2));
  Stop();
  ASSERT_TRUE(Start());
  const QRect back = Frame().geometry();
  EXPECT_TRUE(area.contains(back)) << back.x() << "," << back.y() << " " << back.width() << "x" << back.height();
  EXPECT_LE(back.height() + 48, area.height());
  // A value that is not four numbers is no place.
  Stop();
  QSettings(QString::fromStdString(m_dir.File("config") + "/Local AppWizard-Generated Applications/Numora.ini"),
            QSettings::IniFormat)
      .setValue("Settings/WindowRect", "a,b,c");
  ASSERT_TRUE(Start());
  EXPECT_EQ(Frame().size(), QSize(760, 480));
}

// ﾌｧｲﾙ shows the four recent files above 終了; opening one reads it as Open
// does.
TEST_F(CommandsTest, TheRecentFilesSubmenuShowsTheKeptFilesAndOpensThemAsOpenDoes) {
  QAction* recent = Frame().GetAction(ID_FILE_MRU_FILE1);
  ASSERT_NE(recent, nullptr);
  ASSERT_NE(recent->menu(), nullptr);
  // Its place: above the separator and 終了.
  QMenu* file = Frame().menuBar()->actions().front()->menu();
  const QList<QAction*> items = file->actions();
  const qsizetype at = items.indexOf(recent);
  ASSERT_GE(at, 1);
  ASSERT_LT(at + 2, items.size() + 1);
  EXPECT_TRUE(items[at - 1]->isSeparator());
  EXPECT_TRUE(items[at + 1]->isSeparator());
  EXPECT_EQ(items[at + 2], Frame().GetAction(ID_APP_EXIT));
  EXPECT_EQ(recent->text(), U("最近使ったﾌｧｲﾙ(&F)"));

  const auto shown = [&] {
    emit recent->menu()->aboutToShow();
    QStringList texts;
    for (QAction* item : recent->menu()->actions()) texts << item->text() + (item->isEnabled() ? "" : " (off)");
    return texts;
  };
  EXPECT_EQ(shown(), QStringList{U("(なし) (off)")});
  // Two lists saved under names: the newest first.
  TypeTwoRows();
  const std::string first = WorkPath("first.txt"), second = WorkPath("a&b.txt");
  m_answers = {QString::fromStdString(first)};
  Run(ID_FILE_SAVE_AS);
  m_answers = {QString::fromStdString(second)};
  Run(ID_FILE_SAVE_AS);
  EXPECT_EQ(shown(), (QStringList{"&1 " + QString::fromStdString(WorkPath("a&&b.txt")),
                                  "&2 " + QString::fromStdString(first)}));
  // Opening one reads its numbers into the list; the document stays as it is.
  Run(ID_FILE_NEW);
  recent->menu()->actions()[1]->trigger();
  Idle();
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"03", "09012345678"}));
  EXPECT_EQ(m_app->GetDocumentCommands().GetFile().GetPathName(), second);
  // Kept for the next start.
  Stop();
  ASSERT_TRUE(Start());
  emit Frame().GetAction(ID_FILE_MRU_FILE1)->menu()->aboutToShow();
  EXPECT_EQ(Frame().GetAction(ID_FILE_MRU_FILE1)->menu()->actions().size(), 2);
}

}  // namespace
}  // namespace numora::test
