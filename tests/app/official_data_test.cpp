// ﾌｧｲﾙ → 公式データの取り込み: the files chosen in the dialog go into the data
// directory, the report is shown, and the next start uses the new data; the
// help dialog's version area then gives the data's date.
#include <QLabel>

#include "app_fixture.h"
#include "command_table.h"
#include "help_dlg.h"
#include "text_codec.h"

namespace numora::test {
namespace {

using commands::ID_APP_ABOUT;
using commands::ID_FILE_IMPORT_OFFICIAL;

class OfficialDataTest : public AppTest {
 protected:
  void WriteSources() override {
    for (const char* name : {"carrier.txt", "ntt.txt", "mobile.txt", "format.txt", "carrier_names.txt"}) {
      Work(name, ReadFileBytes(std::string(NUMORA_SAMPLE_DIR) + "/" + name));
    }
  }
  static QString Fixture(const char* name) { return QString::fromStdString(std::string(NUMORA_FIXTURE_DIR) + "/" + name); }
  // The rows the live lookup gives for `typed`, as "number,name,data".
  QStringList RowsFor(const QString& typed) {
    ClearBox();
    Run(commands::ID_FILE_NEW);
    Type(typed);
    View().GetModel().ShowPendingRows();
    QStringList rows;
    for (int32_t i = 0; i < Doc().GetEntryCount(); ++i) {
      const CResultEntry e = Doc().GetEntry(i);
      rows << platform::FromCp932(e.m_strNumber + "," + e.m_strName + "," + e.m_strData);
    }
    return rows;
  }
};

TEST_F(OfficialDataTest, ImportsTheChosenFilesAndTheNextStartUsesThem) {
  ASSERT_TRUE(Start());
  m_messages.clear();  // the two of the build at start-up
  const std::string mobile = ReadFileBytes(WorkPath("mobile.txt"));
  m_answers.push_back(Fixture("0120.xlsx") + "\n" + Fixture("050.xlsx"));
  Run(ID_FILE_IMPORT_OFFICIAL);
  ASSERT_FALSE(m_dialogs.empty());
  EXPECT_EQ(m_dialogs.back(), platform::FileDialogKind::kOpenAllocation);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages[0].contains(U("kind 0120 as of 2026-10-01"))) << m_messages[0].toStdString();
  EXPECT_TRUE(m_messages[0].contains(U("number portability"))) << m_messages[0].toStdString();
  EXPECT_TRUE(m_messages[0].endsWith(U("次回の起動から新しいデータを使います。"))) << m_messages[0].toStdString();
  EXPECT_NE(ReadFileBytes(WorkPath("mobile.txt")), mobile);
  // The dictionaries in memory stay as they started.
  EXPECT_EQ(RowsFor("0120444"), QStringList{U("0120,着信課金(フリーダイヤル等),")});

  Stop();
  ASSERT_TRUE(Start());
  EXPECT_EQ(RowsFor("0120444"), (QStringList{U("0120,着信課金(フリーダイヤル等),"), U("0120444,NTT西日本,着信課金")}));
  EXPECT_EQ(RowsFor("0501000"), (QStringList{U("050,IP電話,"), U("0501000,ZIP Telecom,IP電話")}));

  QString version;
  EXPECT_TRUE(WhileModal<CHelpDlg>([this] { Run(ID_APP_ABOUT); },
                                   [&](CHelpDlg& dlg) {
                                     version = dlg.findChild<QLabel*>("Version")->text();
                                     dlg.accept();
                                   }));
  EXPECT_TRUE(version.endsWith(U("\n公式データ: 2026-10-01 時点"))) << version.toStdString();
}

TEST_F(OfficialDataTest, CancelWritesNothingAndABadFileChangesNothing) {
  ASSERT_TRUE(Start());
  m_messages.clear();  // the two of the build at start-up
  const std::string mobile = ReadFileBytes(WorkPath("mobile.txt"));
  Run(ID_FILE_IMPORT_OFFICIAL);  // no answer: the dialog was cancelled
  EXPECT_TRUE(m_messages.empty());
  m_answers.push_back(Fixture("0120.xlsx") + "\n" + QString::fromStdString(Work("list.csv", "name,number\r\n")));
  Run(ID_FILE_IMPORT_OFFICIAL);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages[0].startsWith(U("公式データを取り込めませんでした。データは変更していません。\n")));
  EXPECT_TRUE(m_messages[0].contains(U("list.csv: is not a number-allocation file"))) << m_messages[0].toStdString();
  EXPECT_EQ(ReadFileBytes(WorkPath("mobile.txt")), mobile);
  EXPECT_FALSE(std::filesystem::exists(WorkPath("designated.txt")));
  // Without an import the version area has the version line alone.
  QString version;
  EXPECT_TRUE(WhileModal<CHelpDlg>([this] { Run(ID_APP_ABOUT); },
                                   [&](CHelpDlg& dlg) {
                                     version = dlg.findChild<QLabel*>("Version")->text();
                                     dlg.accept();
                                   }));
  EXPECT_FALSE(version.contains('\n'));
}

}  // namespace
}  // namespace numora::test
