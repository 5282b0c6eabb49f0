// Files people bring to the window (Open, drop): their encoding decided as
// `numora-cli harvest --input-encoding auto` decides it, Japanese kept
// through the list, the saved file and the clipboard; and the progress a
// large file shows in the status bar while it is read.
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>

#include "app_fixture.h"
#include "file_drop.h"
#include "command_table.h"
#include "main_frame.h"

namespace numora::test {
namespace {

using namespace numora::commands;

class InputFilesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start());
    m_messages.clear();
  }
  // Through the Open dialog, as the user chooses the file.
  void Open(const std::string& path) {
    m_answers = {QString::fromStdString(path)};
    Frame().GetAction(ID_FILE_OPEN)->trigger();
  }
  std::vector<QString> DataColumn() {
    Idle();
    View().GetModel().ShowPendingRows();
    std::vector<QString> data;
    for (int i = 0; i < View().model()->rowCount(); ++i) data.push_back(View().model()->index(i, 2).data().toString());
    return data;
  }
};

// A file manager hands the name as the URL's bytes; a name that is no
// UTF-8 is read all the same, by the bytes it has on disk.
TEST_F(InputFilesTest, ADroppedFileWhoseNameIsNoUtf8IsReadByItsBytes) {
  const std::string file = m_dir.Write("bad\xFF\xFEname.txt", "0312\n");
  const std::string folder = m_dir.Path().string();
  QMimeData mime;
  mime.setData("text/uri-list", QByteArray::fromStdString("file://" + folder + "/bad%FF%FEname.txt\r\n"));
  ASSERT_TRUE(DragAndDrop(mime));
  Idle();
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"0312"}));
  EXPECT_TRUE(m_messages.empty());
}

TEST(DroppedFileNames, TheUrlsBytesAreThePath) {
  struct Case {
    const char* uri;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"file:///tmp/d/bad%FF%FEname.txt", {"/tmp/d/bad\xFF\xFEname.txt"}},
      {"file:///tmp/d/%E6%9D%B1%E4%BA%AC.txt", {"/tmp/d/\xE6\x9D\xB1\xE4\xBA\xAC.txt"}},
      {"file:///tmp/d/a%20b%25.txt", {"/tmp/d/a b%.txt"}},
      {"file:///tmp/a.txt\r\nhttp://example.jp/b.txt\r\nfile:///tmp/c.txt", {"/tmp/a.txt", "/tmp/c.txt"}},
      {"file://server/share/x.txt", {"//server/share/x.txt"}},
      {"file://localhost/tmp/x.txt", {"/tmp/x.txt"}},
  };
  for (const Case& c : cases) {
    QMimeData mime;
    mime.setData("text/uri-list", QByteArray(c.uri) + "\r\n");
    EXPECT_EQ(platform::DroppedFileNames(&mime), c.names) << c.uri;
  }
}

// 山田,0312345678 in each encoding a file may come in.
TEST_F(InputFilesTest, OpenAndDropReadUtf8AndUtf16AsTheCommandLineToolDoes) {
  const std::string line = "山田,0312345678";
  std::string utf16le = "\xFF\xFE";
  std::string utf16be = "\xFE\xFF";
  for (const char16_t c : std::u16string(u"山田,0312345678\r\n")) {
    utf16le += static_cast<char>(c & 0xFF);
    utf16le += static_cast<char>(c >> 8);
    utf16be += static_cast<char>(c >> 8);
    utf16be += static_cast<char>(c & 0xFF);
  }
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cp932.csv", Sj(line) + "\r\n"},
      {"utf8.csv", line + "\n"},
      {"utf8-bom.csv", "\xEF\xBB\xBF" + line + "\r\n"},
      {"ascii-first.csv", "0612345678\n" + line + "\n"},  // the first non-ASCII line decides
      {"utf16le.csv", utf16le},
      {"utf16be.csv", utf16be},
  };
  for (const auto& c : cases) {
    const std::string file = Work(c.name, c.bytes);
    for (const bool drop : {false, true}) {
      Run(ID_FILE_NEW);
      if (drop) {
        Drop({file});
      } else {
        Open(file);
      }
      const std::vector<QString> data = DataColumn();
      ASSERT_FALSE(data.empty()) << c.name << drop;
      EXPECT_EQ(data.back(), U("山田,0312345678")) << c.name << drop;
      EXPECT_EQ(Doc().GetEntry(Doc().GetEntryCount() - 1).m_strData, Sj(line)) << c.name << drop;
    }
  }
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(InputFilesTest, AUtf8CsvKeepsItsJapaneseThroughTheListTheSavedFileAndTheClipboard) {
  Open(Work("book.csv",
            "名前,電話\n"
            "山田,0312345678\n"
            "顔😀,0612345678\n"));  // a character Shift-JIS lacks: that line is kept as its bytes
  Idle();
  ASSERT_EQ(Numbers(), (std::vector<std::string>{"0312345678", "0612345678"}));
  EXPECT_EQ(Doc().GetEntry(0).m_strData, Sj("山田,0312345678"));
  EXPECT_EQ(Doc().GetEntry(1).m_strData, "顔😀,0612345678");
  // The saved list is Shift-JIS, as always.
  const std::string saved = WorkPath("saved.txt");
  m_answers = {QString::fromStdString(saved)};
  Run(ID_FILE_SAVE_AS);
  EXPECT_EQ(ReadBytes(saved), Sj("0312345678,東京都区部,山田,0312345678\n0612345678,大阪,") + "顔😀,0612345678\n");
  // The clipboard gets the Japanese back.
  QApplication::clipboard()->clear();
  Run(ID_EDIT_COPY);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(U("0312345678,東京都区部,山田,0312345678\n\r")))
      << QApplication::clipboard()->text().toStdString();
}

TEST_F(InputFilesTest, ALargeFileShowsHowFarItHasComeAndTheStatusBarIsReadyAfter) {
  // Over 16 MB: lines without numbers, a number at the start and at the end.
  std::string bytes = "0312345678,first\n";
  const std::string filler(99, 'x');
  while (bytes.size() < static_cast<std::size_t>(kProgressInputSize) + (1 << 20)) bytes += filler + "\n";
  bytes += "0612345678,last\n";
  const std::string file = Work("large 100%2.txt", bytes);  // a name that looks like a placeholder
  QStatusBar* bar = Frame().statusBar();
  QLabel* ready = bar->findChild<QLabel*>();
  ASSERT_EQ(ready->text(), U("ﾚﾃﾞｨ"));
  struct Seen {
    QString message;
    int boxTextLength;  // the number box's text when the message was shown
  };
  std::vector<Seen> shown;
  int paints = 0;
  QObject::connect(bar, &QStatusBar::messageChanged,
                   [&](const QString& message) { shown.push_back({message, static_cast<int>(Box().currentText().size())}); });
  class PaintCounter : public QObject {
   public:
    explicit PaintCounter(int& paints) : m_paints(paints) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++m_paints;
      return false;
    }
    int& m_paints;
  } counter(paints);
  bar->installEventFilter(&counter);

  for (const bool drop : {false, true}) {
    shown.clear();
    paints = 0;
    // A key waits in the queue: no input is taken while the file is read.
    Box().setFocus();
    ClearBox();
    QCoreApplication::postEvent(Box().lineEdit(), new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
    if (drop) {
      Drop({file});
    } else {
      Open(file);
    }
    ASSERT_GE(shown.size(), 10u) << drop;
    int last = -1;
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
      const QString& message = shown[i].message;
      ASSERT_TRUE(message.startsWith(U("large 100%2.txt を読み込んでいます… "))) << message.toStdString();
      ASSERT_TRUE(message.endsWith('%')) << message.toStdString();
      const int percent = message.section(' ', -1).chopped(1).toInt();
      EXPECT_GT(percent, last);
      EXPECT_LT(percent, 100);
      last = percent;
      EXPECT_EQ(shown[i].boxTextLength, 0);
    }
    EXPECT_GT(last, 90);
    // Each step painted as it was shown.
    EXPECT_GE(paints, static_cast<int>(shown.size()) - 1) << drop;
    // The idle text again.
    EXPECT_EQ(shown.back().message, QString());
    EXPECT_TRUE(bar->currentMessage().isEmpty());
    Idle();
    EXPECT_FALSE(ready->isHidden());
    EXPECT_EQ(Box().currentText(), "5");  // the key, taken after the work
  }
  bar->removeEventFilter(&counter);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"0312345678", "0612345678", "0312345678", "0612345678"}));

  // A small file says nothing.
  shown.clear();
  Open(Work("small.txt", "0312345678\n"));
  EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace numora::test
