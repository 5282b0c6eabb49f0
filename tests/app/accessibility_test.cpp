// What a screen reader finds in the window, through Qt's accessibility
// interfaces (what the desktop's accessibility bus reads): the named number
// box, reverse-search box and list, each row's kind, menu items and toolbar
// buttons named without their key texts (the keys go where keys are read),
// and the help dialog read, and tabbed through, in the order it is seen.
#include <QAccessible>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

#include "app_fixture.h"
#include "command_table.h"
#include "help_dlg.h"
#include "help_view.h"
#include "reverse_search_dlg.h"

namespace numora::test {
namespace {

using namespace numora::commands;

class AccessibilityTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start());
  }
  static QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }
};

TEST_F(AccessibilityTest, TheListAndTheBoxesAreNamed) {
  ASSERT_NE(Of(&View()), nullptr);
  EXPECT_EQ(Of(&View())->text(QAccessible::Name), U("結果のリスト"));
  EXPECT_EQ(Of(&Box())->text(QAccessible::Name), U("番号"));
  EXPECT_TRUE(WhileModal<CReverseSearchDlg>([&] { Run(ID_REVERSE_SEARCH); }, [](CReverseSearchDlg& dlg) {
    QAccessibleInterface* box = Of(dlg.GetNameBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), U("地域や、事業者名称から電話番号を検索することができます。"));
    EXPECT_TRUE(box->text(QAccessible::Description).contains(U("「○県○市」のように入力してください。")));
  }));
}

TEST_F(AccessibilityTest, EachRowTellsItsKind) {
  Box().setFocus();
  Type("03");  // a region: number and name
  ClearBox();
  Type("0901");  // a carrier prefix: 090
  ClearBox();
  Type("07012345678");  // a mail link
  ClearBox();
  Type("09021234567");  // carrier X: its domain opens no mail, so no mail link
  View().GetModel().ShowPendingRows();
  QAccessibleInterface* list = Of(&View());
  ASSERT_NE(list, nullptr);
  QAccessibleTableInterface* table = list->tableInterface();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 4);
  const QString kinds[] = {U("番号と名前"), U("090 の携帯電話"), U("メールリンク"), U("090 の携帯電話")};
  const QString numbers[] = {"03", "0901", "07012345678", "09021234567"};
  for (int row = 0; row < 4; ++row) {
    QAccessibleInterface* cell = table->cellAt(row, 0);
    ASSERT_NE(cell, nullptr) << row;
    EXPECT_EQ(cell->text(QAccessible::Name), numbers[row]) << row;
    EXPECT_EQ(cell->text(QAccessible::Description), kinds[row]) << row;
  }
}

TEST_F(AccessibilityTest, MenuItemsAndToolbarButtonsAreNamedWithoutTheirKeys) {
  QStringList names;
  for (QAction* title : Frame().menuBar()->actions()) {
    QMenu* menu = title->menu();
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* popup = Of(menu);
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < popup->childCount(); ++i) {
      QAccessibleInterface* item = popup->child(i);
      if (item->role() == QAccessible::Separator) continue;
      const QString name = item->text(QAccessible::Name);
      names << name;
      EXPECT_FALSE(name.contains('\t')) << name.toStdString();
      EXPECT_FALSE(name.contains("Ctrl")) << name.toStdString();
      EXPECT_FALSE(name.contains('&')) << name.toStdString();
    }
  }
  EXPECT_TRUE(names.contains(U("逆引き検索(R)"))) << names.join('|').toStdString();
  EXPECT_TRUE(names.contains(U("ｺﾋﾟｰ(C)"))) << names.join('|').toStdString();
  // The key is read as the item's key.
  QAccessibleInterface* file = Of(Frame().menuBar()->actions().front()->menu());
  QStringList keys;
  for (int i = 0; i < file->childCount(); ++i) keys << file->child(i)->text(QAccessible::Accelerator);
  EXPECT_TRUE(keys.join('|').contains("Ctrl+R")) << keys.join('|').toStdString();
  EXPECT_TRUE(keys.join('|').contains("Ctrl+Q")) << keys.join('|').toStdString();

  QStringList buttons;
  QAccessibleInterface* bar = Of(Frame().GetToolBar());
  ASSERT_NE(bar, nullptr);
  for (int i = 0; i < bar->childCount(); ++i) {
    QAccessibleInterface* button = bar->child(i);
    if (button->role() != QAccessible::PushButton && button->role() != QAccessible::Button) continue;
    buttons << button->text(QAccessible::Name);
  }
  EXPECT_EQ(buttons, (QStringList{U("リスト初期化"), U("開く"), U("保存"), U("ｺﾋﾟｰ"), U("貼り付け"), U("逆引き検索"),
                                  U("ﾊﾞｰｼﾞｮﾝ情報")}));
}

TEST_F(AccessibilityTest, TheHelpDialogIsReadAndTabbedThroughInTheOrderItIsSeen) {
  std::filesystem::copy(NUMORA_SAMPLE_DIR "/help", m_dir.Path() / "work" / "help",
                        std::filesystem::copy_options::recursive);
  EXPECT_TRUE(WhileModal<CHelpDlg>([&] { Run(ID_APP_ABOUT); }, [](CHelpDlg& dlg) {
    QAccessibleInterface* dialog = Of(&dlg);
    ASSERT_NE(dialog, nullptr);
    std::vector<QObject*> read;
    for (int i = 0; i < dialog->childCount(); ++i) read.push_back(dialog->child(i)->object());
    const std::vector<QObject*> seen = {dlg.findChild<QLabel*>("Icon"), nullptr, dlg.GetOkButton(),
                                        dlg.GetBackButton(), dlg.GetForwardButton(), dlg.findChild<QLabel*>("Email"),
                                        dlg.findChild<QLabel*>("Homepage"), dlg.GetHelpView()};
    ASSERT_EQ(read.size(), seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i] != nullptr) {
        EXPECT_EQ(read[i], seen[i]) << i;
      }
    }
    EXPECT_TRUE(dialog->child(1)->text(QAccessible::Name).startsWith("Numora Version"));
    // The page is named by its title.
    EXPECT_EQ(Of(dlg.GetHelpView())->text(QAccessible::Name), U("Numora ヘルプ"));
    // Tab from OK reaches 戻る and 進む, then the page.
    EXPECT_TRUE(dlg.GetOkButton()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetBackButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetForwardButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetHelpView());
  }));
}

}  // namespace
}  // namespace numora::test
