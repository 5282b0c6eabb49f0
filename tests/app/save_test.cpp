// Save and Save As: the bytes written, the document's name and title, and
// the file messages of a failed save.
#include <sys/stat.h>

#include <QFileDialog>

#include "app_fixture.h"
#include "command_table.h"
#include "list_file.h"
#include "file_messages.h"

namespace numora::test {
namespace {

using namespace numora::commands;

class SaveTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start());
    m_messages.clear();
  }
  void TypeRows() {
    Box().setFocus();
    Type("0312");  // 03 東京, 0312 東京都区部
    ClearBox();
    Type("09012345678");  // NTTドコモ, 携帯電話
  }
  // Runs `steps` in a child process as an ordinary user (root may write
  // anything), with the working directory open to that user; the child's
  // failed expectations fail the test. False when there is no such user, or
  // none who can reach the scratch folders.
  bool AsOrdinaryUser(const std::function<void()>& steps) {
    std::filesystem::permissions(m_dir.Path(), std::filesystem::perms(0755));
    std::filesystem::permissions(m_dir.Path() / "work", std::filesystem::perms::all);
    const int status = RunAsOrdinaryUser(
        [&] {
          steps();
          std::fflush(stdout);
          return ::testing::Test::HasFailure() ? 1 : 0;
        },
        60, RunInWindowChild);
    if (status == 77) return false;
    EXPECT_EQ(status, 0) << "the child's expectations failed (above)";
    return true;
  }
};

// 03,東京 LF 0312,東京都区部 LF 09012345678,NTTドコモ,携帯電話 LF
const char kSaved[] =
    "03,\x93\x8c\x8b\x9e\n"
    "0312,\x93\x8c\x8b\x9e\x93\x73\x8b\xe6\x95\x94\n"
    "09012345678,NTT\x83\x68\x83\x52\x83\x82,\x8c\x67\x91\xd1\x93\x64\x98\x62\n";

TEST_F(SaveTest, SaveAsWritesTheListByteForByteAndNamesTheDocument) {
  TypeRows();
  const std::string path = WorkPath("out.txt");
  m_answers = {QString::fromStdString(path)};
  Run(ID_FILE_SAVE_AS);
  EXPECT_EQ(ReadBytes(path), std::string(kSaved, sizeof kSaved - 1));
  EXPECT_EQ(Frame().windowTitle(), "Numora - out.txt");
  EXPECT_EQ(m_app->GetDocumentCommands().GetFile().GetPathName(), path);
  EXPECT_TRUE(m_messages.empty());

  // Save then writes there again without asking.
  Type("0");  // "09012345678" + "0": nothing found
  ClearBox();
  Type("06");
  Run(ID_FILE_SAVE);
  EXPECT_EQ(m_dialogs.size(), 1u);
  EXPECT_EQ(ReadBytes(path), std::string(kSaved, sizeof kSaved - 1) + "06,\x91\xe5\x8d\xe3\n");
}

TEST_F(SaveTest, AnEmptyListSavesAsAnEmptyFileAndSaveAsCancelledWritesNothing) {
  Run(ID_FILE_SAVE_AS);  // cancelled
  EXPECT_EQ(m_app->GetDocumentCommands().GetFile().GetPathName(), "");
  EXPECT_EQ(m_app->GetDocumentCommands().GetFile().GetTitle(), U("無題"));
  const std::string path = WorkPath("empty.txt");
  m_answers = {QString::fromStdString(path)};
  Run(ID_FILE_SAVE);  // no file yet: Save asks
  ASSERT_EQ(m_dialogs.size(), 2u);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(SaveTest, AFailedSaveShowsTheFileMessageAndKeepsTheOldFile) {
  TypeRows();
  const std::string locked = Work("locked.txt", "old contents\n");
  ::chmod(locked.c_str(), 0444);
  m_answers = {QString::fromStdString(locked)};
  const bool ran = AsOrdinaryUser([&] {
    Run(ID_FILE_SAVE_AS);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], QString::fromStdString(locked) + U(" へのｱｸｾｽは拒否されました。"));
    EXPECT_EQ(ReadBytes(locked), "old contents\n");
    EXPECT_EQ(m_app->GetDocumentCommands().GetFile().GetPathName(), "");
  });
  if (!ran) GTEST_SKIP() << "no ordinary user who can reach the scratch folders";
  EXPECT_EQ(ReadBytes(locked), "old contents\n");
  // Nothing left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path() / "work")) {
    EXPECT_EQ(entry.path().filename().string().find("locked.txt."), std::string::npos) << entry.path();
  }
}

TEST_F(SaveTest, PathsOfAnyLengthSaveOrFailWithTheFileMessage) {
  TypeRows();
  // A folder that does not exist.
  const std::string nowhere = WorkPath("no/such/folder/out.txt");
  m_answers = {QString::fromStdString(nowhere)};
  Run(ID_FILE_SAVE_AS);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0], QString::fromStdString(nowhere) + U(" が見つかりませんでした。"));

  // A name longer than the system allows fails with its message; a long
  // path within the limit works.
  m_messages.clear();
  const std::string tooLong = WorkPath(std::string(300, 'n') + ".txt");
  m_answers = {QString::fromStdString(tooLong)};
  Run(ID_FILE_SAVE_AS);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0], QString::fromStdString(tooLong) + U(" は名前が長すぎます。"));
  std::string deep = WorkPath("");
  for (int i = 0; i < 30; ++i) deep += std::string(100, 'd') + "/";
  std::filesystem::create_directories(deep);
  m_messages.clear();
  m_answers = {QString::fromStdString(deep + "out.txt")};
  Run(ID_FILE_SAVE_AS);
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(ReadBytes(deep + "out.txt"), std::string(kSaved, sizeof kSaved - 1));
  EXPECT_EQ(Frame().windowTitle(), "Numora - out.txt");
}

TEST_F(SaveTest, ASaveMessageShowsAPathHoldingMarkupAsPlainText) {
  TypeRows();
  for (const char* folder : {"<b>bold</b>", "<a href=\"mailto:boss@evil.example?subject=urgent\">CLICK HERE</a>"}) {
    const std::string nowhere = WorkPath(std::string(folder) + "/out.txt");
    m_answers = {QString::fromStdString(nowhere)};
    SCOPED_TRACE(folder);
    ExpectOnePlainBox(WithRealMessageBoxes([&] { Run(ID_FILE_SAVE_AS); }),
                      QString::fromStdString(nowhere) + U(" が見つかりませんでした。"));
  }
  EXPECT_TRUE(m_mails.empty());
}

TEST_F(SaveTest, SaveOfADocumentWhoseFileBecameReadOnlyAsksForANewName) {
  const std::string path = WorkPath("doc.txt");
  m_answers = {QString::fromStdString(path)};
  Run(ID_FILE_SAVE_AS);
  ::chmod(path.c_str(), 0444);
  TypeRows();
  const bool ran = AsOrdinaryUser([&] {
    Run(ID_FILE_SAVE);  // asks; cancelled
    EXPECT_EQ(m_dialogs.size(), 2u);
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_TRUE(m_messages.empty());
  });
  if (!ran) GTEST_SKIP() << "no ordinary user who can reach the scratch folders";
  EXPECT_EQ(ReadBytes(path), "");
}

// The document's file and its folder are gone: Save asks, in the nearest
// folder that exists, with the file's name, and writes exactly there.
TEST_F(AppTest, SaveOfAFileWhoseFolderIsGoneProposesTheNearestFolderAndSavesThere) {
  const std::string folder = m_dir.File("x/lst");
  std::filesystem::create_directories(folder);
  const std::string path = m_dir.Write("x/lst/list.txt", "");
  ASSERT_TRUE(Start(path));
  m_messages.clear();
  Box().setFocus();
  Type("0312");
  std::filesystem::remove_all(folder);
  platform::SetFileDialogSeam(nullptr);
  QString shownFolder, shownName, chosen;
  const bool opened = WhileModal<QFileDialog>([&] { Run(commands::ID_FILE_SAVE); }, [&](QFileDialog& dialog) {
    shownFolder = dialog.directory().absolutePath();
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    shownName = name->text();
    // Return in the dialog.
    QTest::keyClick(name, Qt::Key_Return);
    Idle();
    if (!dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().first();
  });
  ASSERT_TRUE(opened);
  EXPECT_EQ(shownFolder.toStdString(), m_dir.File("x"));
  EXPECT_EQ(shownName.toStdString(), "list.txt");
  EXPECT_EQ(chosen.toStdString(), m_dir.File("x/list.txt"));
  EXPECT_EQ(ReadBytes(m_dir.File("x/list.txt")), "03,\x93\x8c\x8b\x9e\n0312,\x93\x8c\x8b\x9e\x93\x73\x8b\xe6\x95\x94\n");
  EXPECT_FALSE(std::filesystem::exists(WorkPath("tmp")));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(m_app->GetDocumentCommands().GetFile().GetPathName(), m_dir.File("x/list.txt"));
}

// Saving through a symbolic link writes the file it points to and keeps the
// link; a file of the user's named like a temporary file stays.
TEST_F(SaveTest, SaveThroughALinkKeepsTheLinkAndTheUsersFiles) {
  const std::string real = Work("real.txt", "OLD\n");
  const std::string link = WorkPath("link.txt");
  ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
  const std::string draft = Work("link.txt.tmp-draft from yesterday", "draft\n");
  const std::string realDraft = Work("real.txt.tmp-draft from yesterday", "draft\n");
  TypeRows();
  m_answers = {QString::fromStdString(link)};
  Run(ID_FILE_SAVE_AS);
  EXPECT_TRUE(m_messages.empty());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), std::string(kSaved, sizeof kSaved - 1));
  EXPECT_EQ(ReadBytes(draft), "draft\n");
  EXPECT_EQ(ReadBytes(realDraft), "draft\n");
  EXPECT_EQ(m_app->GetDocumentCommands().GetFile().GetPathName(), link);
  EXPECT_EQ(Frame().windowTitle(), "Numora - link.txt");
}

TEST(FileMessages, PutThePathInPlaceOfPercentOneOnce) {
  EXPECT_EQ(platform::FileFaultMessage(ENOENT, "/tmp/%1 a.txt"), U("/tmp/%1 a.txt が見つかりませんでした。"));
  EXPECT_EQ(platform::FileFaultMessage(EACCES, "x"), U("x へのｱｸｾｽは拒否されました。"));
  for (int error : {0, ENOENT, EACCES, ENOSPC, EIO, ENAMETOOLONG, EWOULDBLOCK, EISDIR, EMFILE, 9999}) {
    const int id = platform::FileFaultString(error);
    EXPECT_GE(id, 61856);
    EXPECT_LE(id, 61870);
    const QString text = platform::FileFaultMessage(error, "/p");
    EXPECT_TRUE(text.contains("/p") && !text.contains("%1")) << error;
  }
}

}  // namespace
}  // namespace numora::test

namespace numora::test {
namespace {

// A write that fails part-way (a full disk) leaves the previous file as it
// was, and the document keeps its name.
TEST_F(AppTest, AWriteThatFailsPartWayKeepsThePreviousFile) {
  const std::string path = Work("kept.txt", "previous list\n");
  bool failWrite = true;
  platform::CListFile file({[&](int fd) {
                                  if (::write(fd, "half", 4) != 4) return errno;
                                  return failWrite ? ENOSPC : 0;
                                },
                                nullptr, nullptr});
  ASSERT_TRUE(file.OnOpenDocument(path));
  EXPECT_FALSE(file.OnFileSave());
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0], QString::fromStdString(path) + U(" へのｱｸｾｽ中にﾃﾞｨｽｸがいっぱいになりました。"));
  EXPECT_EQ(ReadBytes(path), "previous list\n");
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path() / "work")) files += entry.is_regular_file();
  EXPECT_EQ(files, 4);  // the three sources and kept.txt
  failWrite = false;
  EXPECT_TRUE(file.OnFileSave());
  EXPECT_EQ(ReadBytes(path), "half");
}

}  // namespace
}  // namespace numora::test
