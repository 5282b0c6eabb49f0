// 表示 → ハイフン区切り: the number column in written form where a number
// has one, the choice kept across a restart, and the stored numbers in what
// is copied and saved.
#include <QApplication>
#include <QClipboard>
#include <QStyleOptionViewItem>

#include "app_fixture.h"
#include "command_table.h"
#include "result_model.h"

namespace numora::test {
namespace {

using namespace numora::commands;

class GroupHyphensTest : public AppTest {
 protected:
  void WriteSources() override {
    AppTest::WriteSources();
    Work("format.txt", "03,2-4-4\r\n090,3-4-4\r\n");
  }

  // The 番号 column as the view shows it.
  QStringList Column() {
    QStringList texts;
    const CResultModel& model = View().GetModel();
    for (int row = 0; row < model.rowCount(); ++row) texts << model.data(model.index(row, 0)).toString();
    return texts;
  }

  // 0312345678 by paste (a written form), 03 and 0312 by typing (none: too
  // short), and a mobile number completed in the box.
  void AddRows() {
    QApplication::clipboard()->setText("0312345678");
    Run(ID_EDIT_PASTE);
    Box().setFocus();
    Type("0312");
    ClearBox();
    Type("09012345678");
    Idle();
  }

  QAction* Item() { return Frame().GetAction(ID_VIEW_GROUP_HYPHENS); }
};

TEST_F(GroupHyphensTest, TheItemSwitchesTheNumberColumn) {
  ASSERT_TRUE(Start());
  ASSERT_NE(Item(), nullptr);
  EXPECT_TRUE(Item()->isCheckable());
  EXPECT_FALSE(Item()->isChecked());  // off by default
  EXPECT_EQ(Item()->text(), U("ハイフン区切り(&H)"));
  AddRows();
  const QStringList stored = {"0312345678", "03", "0312", "09012345678"};
  EXPECT_EQ(Column(), stored);

  Item()->trigger();
  EXPECT_TRUE(Item()->isChecked());
  EXPECT_EQ(Column(), (QStringList{"03-1234-5678", "03", "0312", "090-1234-5678"}));
  // Rows added while it is on show their written form too.
  QApplication::clipboard()->setText("0398765432");
  Run(ID_EDIT_PASTE);
  Idle();
  EXPECT_EQ(Column().back(), "03-9876-5432");
  // A mobile number in its written form shows whole, icon and all.
  QStyleOptionViewItem option;
  option.initFrom(&View());
  option.font = View().font();
  option.decorationSize = View().iconSize();
  const QModelIndex mobile = View().model()->index(3, 0);
  EXPECT_LE(View().itemDelegate()->sizeHint(option, mobile).width(), View().columnWidth(0));

  Item()->trigger();
  EXPECT_FALSE(Item()->isChecked());
  EXPECT_EQ(Column().front(), "0312345678");
  EXPECT_EQ(Column().back(), "0398765432");
}

TEST_F(GroupHyphensTest, CopyAndSaveKeepTheStoredNumbers) {
  ASSERT_TRUE(Start());
  Item()->trigger();
  AddRows();
  ASSERT_EQ(Column().front(), "03-1234-5678");

  Run(ID_EDIT_COPY);
  const QString copied = QApplication::clipboard()->text();
  EXPECT_TRUE(copied.startsWith(U("0312345678,東京都区部\n"))) << copied.toStdString();
  EXPECT_TRUE(copied.contains("09012345678,")) << copied.toStdString();
  EXPECT_FALSE(copied.contains('-')) << copied.toStdString();

  const std::string path = WorkPath("out.txt");
  m_answers = {QString::fromStdString(path)};
  Run(ID_FILE_SAVE_AS);
  const std::string saved = ReadBytes(path);
  EXPECT_EQ(saved.substr(0, 11), "0312345678,");
  EXPECT_EQ(saved.find('-'), std::string::npos) << saved;
}

TEST_F(GroupHyphensTest, TheChoiceSurvivesARestart) {
  ASSERT_TRUE(Start());
  Item()->trigger();
  Stop();

  ASSERT_TRUE(Start());
  EXPECT_TRUE(Item()->isChecked());
  QApplication::clipboard()->setText("0312345678");
  Run(ID_EDIT_PASTE);
  Idle();
  EXPECT_EQ(Column(), QStringList{"03-1234-5678"});
  Item()->trigger();
  Stop();

  ASSERT_TRUE(Start());
  EXPECT_FALSE(Item()->isChecked());
}

TEST_F(GroupHyphensTest, WithoutFormatTxtNumbersKeepTheirStoredForm) {
  std::filesystem::remove(WorkPath("format.txt"));
  ASSERT_TRUE(Start());
  Item()->trigger();
  EXPECT_TRUE(Item()->isChecked());
  QApplication::clipboard()->setText("0312345678");
  Run(ID_EDIT_PASTE);
  Idle();
  EXPECT_EQ(Column(), QStringList{"0312345678"});
  // The two build notices of every start with carrier.txt, and nothing
  // about the missing table.
  EXPECT_EQ(m_messages.size(), 2u);
}

}  // namespace
}  // namespace numora::test
