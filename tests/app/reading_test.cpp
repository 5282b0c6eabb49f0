// Files read into the window on threads of their own: the rows of Open and
// drop are those of the harvest on the window's thread alone, they come
// into the view while the file is read, the window paints meanwhile and
// takes no command, drop, key or close until the reading ends.
#include <QKeyEvent>
#include <QMimeData>
#include <QStatusBar>
#include <algorithm>
#include <map>

#include "app_fixture.h"
#include "command_table.h"
#include "harvest_engine.h"
#include "lookup/engine_settings.h"
#include "line_splitter.h"
#include "main_frame.h"

namespace numora::test {
namespace {

using namespace numora::commands;

class ReadingTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start());
    m_messages.clear();
  }
  void TearDown() override {
    SetDefaultHarvestSettings(m_defaults);
    SetWorkerStartsFail(false);
    SetLongestPendingLine(0);
    AppTest::TearDown();
  }

  void Open(const std::string& path) {
    m_answers = {QString::fromStdString(path)};
    Run(ID_FILE_OPEN);
  }
  // The list's rows, and the view's, which must be the same.
  std::vector<std::string> ListRows() {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < Doc().GetEntryCount(); ++i) {
      const CEntryView e = Doc().GetEntryView(i);
      rows.push_back(std::string(e.m_strNumber) + "|" + std::string(e.m_strName) + "|" + std::string(e.m_strData));
    }
    Idle();
    View().GetModel().ShowPendingRows();
    EXPECT_EQ(View().model()->rowCount(), Doc().GetEntryCount());
    return rows;
  }
  // A file of `lines` lines: names, several numbers, continuation rows,
  // quoted fields, none at all; in UTF-8 one line in 500 has a character
  // Shift-JIS lacks and stays as its bytes.
  std::string Book(const char* name, int lines, bool utf8) {
    std::string bytes;
    for (int i = 0; i < lines; ++i) {
      const std::string digits = std::to_string(100000 + i * 37 % 900000);
      std::string line;
      switch (i % 5) {
        case 0: line = "山田" + std::to_string(i) + ",0312" + digits; break;
        case 1: line = "06" + digits + ",x,0901"; break;
        case 2: line = "\"0312\",\" 06 \",070" + digits; break;
        case 3: line = "顔,なし"; break;
        default: line = ""; break;
      }
      if (utf8 && i % 500 == 7) line = "顔😀,0612" + digits;
      bytes += (utf8 ? line : Sj(line)) + "\r\n";
    }
    return Work(name, bytes);
  }
  // Over the size that shows progress, and read for a good part of a second
  // (rows all the way): a number on every other line.
  std::string LargeFile(const char* name) {
    std::string bytes;
    const std::string filler(40, 'x');
    for (int i = 0; bytes.size() < static_cast<std::size_t>(kProgressInputSize) + (8 << 20); ++i) {
      bytes += i % 2 == 0 ? "0312" + std::to_string(100000 + i % 900000) + ",row\n" : filler + "\n";
    }
    return Work(name, bytes);
  }
  // Runs `during` once, from the event loop the reading runs, while files
  // are read.
  void WhileReading(const std::function<void()>& during) {
    m_during = during;
    m_duringTimer.setInterval(0);
    QObject::connect(&m_duringTimer, &QTimer::timeout, [this] {
      if (!Frame().IsReading() || !m_during) return;
      const std::function<void()> during = std::move(m_during);
      m_during = nullptr;
      during();
    });
    m_duringTimer.start();
  }

  const HarvestEngineSettings m_defaults = DefaultHarvestSettings();
  QTimer m_duringTimer;
  std::function<void()> m_during;
};

enum class Threads { kDefault, kSmallBatches, kNone };

// What the window shows after an Open or a drop, with threads of every kind
// and without: the same rows, in the same order.
TEST_F(ReadingTest, OpenAndDropGiveTheRowsOfTheHarvestOnTheWindowsThreadAlone) {
  const std::string cp932 = Book("cp932.csv", 3000, false);
  const std::string utf8 = Book("utf8.csv", 3000, true);
  const std::string small = Book("small.csv", 40, false);
  std::map<Threads, std::vector<std::vector<std::string>>> seen;
  for (const Threads threads : {Threads::kNone, Threads::kDefault, Threads::kSmallBatches}) {
    HarvestEngineSettings settings = m_defaults;
    if (threads == Threads::kSmallBatches) settings = EveryPathSettings(m_defaults);
    SetDefaultHarvestSettings(settings);
    SetWorkerStartsFail(threads == Threads::kNone);
    std::vector<std::vector<std::string>>& rows = seen[threads];
    Run(ID_FILE_NEW);
    Open(cp932);
    rows.push_back(ListRows());
    Run(ID_FILE_NEW);
    Open(utf8);
    rows.push_back(ListRows());
    Run(ID_FILE_NEW);
    Drop({cp932, WorkPath("missing.csv"), utf8, small});
    rows.push_back(ListRows());
    // The rows held before an Open are harvested again after the file.
    Run(ID_FILE_NEW);
    Drop({small});
    Open(small);
    rows.push_back(ListRows());
  }
  EXPECT_TRUE(m_messages.empty());
  ASSERT_EQ(seen[Threads::kNone].size(), 4u);
  EXPECT_GT(seen[Threads::kNone][0].size(), 2000u);
  EXPECT_NE(std::find(seen[Threads::kNone][1].begin(), seen[Threads::kNone][1].end(),
                      "0612100259|" + Sj("大阪") + "|顔😀,0612100259"),
            seen[Threads::kNone][1].end());
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(seen[Threads::kDefault][i] == seen[Threads::kNone][i]) << i;
    EXPECT_TRUE(seen[Threads::kSmallBatches][i] == seen[Threads::kNone][i]) << i;
  }
}

// While a large file is read the rows come into the view, the view paints
// and the status bar tells how far the reading has come.
TEST_F(ReadingTest, RowsComeIntoTheViewAndArePaintedWhileALargeFileIsRead) {
  const std::string file = LargeFile("large.txt");
  struct Sample {
    int rows;
    QString message;
  };
  std::vector<Sample> samples;  // whenever rows come into the view
  QObject::connect(View().model(), &QAbstractItemModel::rowsInserted, [&] {
    if (Frame().IsReading()) samples.push_back({View().model()->rowCount(), Frame().statusBar()->currentMessage()});
  });
  int paints = 0;
  class PaintCounter : public QObject {
   public:
    explicit PaintCounter(int& paints, CMainFrame& frame) : m_paints(paints), m_frame(frame) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint && m_frame.IsReading()) ++m_paints;
      return false;
    }
    int& m_paints;
    CMainFrame& m_frame;
  } counter(paints, Frame());
  View().viewport()->installEventFilter(&counter);
  for (const bool drop : {false, true}) {
    Run(ID_FILE_NEW);
    Idle();
    samples.clear();
    paints = 0;
    if (drop) {
      Drop({file});
    } else {
      Open(file);
    }
    const int rows = Doc().GetEntryCount();
    ASSERT_GT(rows, 100000);
    ASSERT_FALSE(samples.empty()) << drop;
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [&](const Sample& s) { return s.rows > 0 && s.rows < rows; }))
        << drop;
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) {
      return s.message.startsWith(U("large.txt を読み込んでいます… "));
    })) << drop;
    EXPECT_GT(paints, 0) << drop;
    EXPECT_TRUE(Frame().statusBar()->currentMessage().isEmpty());
  }
  View().viewport()->removeEventFilter(&counter);
  EXPECT_TRUE(m_messages.empty());
}

// While files are read the window starts nothing else: a drop is refused,
// a command does nothing, the window stays open, a key waits until the
// reading ends, and so does the poll of the number box (the row of what was
// typed just before comes after the file's).
TEST_F(ReadingTest, DuringAReadNoDropCommandKeyCloseOrPollIsTaken) {
  const std::string file = LargeFile("large.txt");
  const std::string other = Work("other.txt", "0699999999,other\n");
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop);
    Run(ID_FILE_NEW);
    Box().setFocus();
    ClearBox();
    // Its poll would come in the middle of the reading.
    if (!drop) Box().lineEdit()->setText("06");
    bool ran = false;
    std::size_t dialogs = 0;
    WhileReading([&] {
      ran = true;
      dialogs = m_dialogs.size();
      QMimeData mime;
      mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
      EXPECT_FALSE(DragAndDrop(mime));
      Frame().OnDropFiles({other});  // as a drop that got through would
      Run(ID_FILE_NEW);
      m_answers = {QString::fromStdString(other)};
      Run(ID_FILE_OPEN);
      EXPECT_EQ(m_dialogs.size(), dialogs);
      EXPECT_FALSE(Frame().close());
      if (drop) {
        QCoreApplication::postEvent(Box().lineEdit(), new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7"));
      }
    });
    if (drop) {
      Drop({file});
    } else {
      m_answers = {QString::fromStdString(file)};
      Run(ID_FILE_OPEN);
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_EQ(Box().currentText(), drop ? "" : "06");  // the key waits
    Idle();
    EXPECT_EQ(Box().currentText(), drop ? "7" : "06");
    const std::vector<std::string> numbers = Numbers();
    ASSERT_GT(numbers.size(), 1000u);
    EXPECT_EQ(numbers.front(), "0312100000");
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "0699999999"), 0);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "06"), drop ? 0 : 1);
    if (!drop) {
      EXPECT_EQ(numbers.back(), "06");
    }
    EXPECT_TRUE(m_messages.empty());
  }
  // Once the reading has ended, a drop is taken as ever.
  Drop({other});
  EXPECT_EQ(Numbers().back(), "0699999999");
}

// Memory that runs out part-way through the reading (an endless line stands
// for it): the command ends with its message, the list and the view hold
// what they held before, and the window goes on.
TEST_F(ReadingTest, AFailurePartWayEndsWithTheMessageAndTheListAsBefore) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "0312" + std::to_string(100000 + i) + ",x\n";
  const std::string file = Work("endless.txt", bytes + "06" + std::string(3 << 20, '5'));
  SetLongestPendingLine(1 << 20);
  Type("0312");
  ClearBox();
  const std::vector<std::string> before = ListRows();
  ASSERT_EQ(before.size(), 2u);
  for (const bool drop : {false, true}) {
    m_messages.clear();
    if (drop) {
      Drop({file});
    } else {
      Open(file);
    }
    EXPECT_EQ(m_messages, (std::vector<QString>{U("メモリが不足しています。")})) << drop;
    EXPECT_EQ(ListRows(), before) << drop;
  }
  Box().setFocus();
  Type("06");
  EXPECT_EQ(Numbers().back(), "06");
}

// With no thread to start (the engine's seam), the window reads on its own
// thread as before: the same progress and rows, and no thread started.
TEST_F(ReadingTest, WithoutThreadsTheWindowReadsOnItsOwnThread) {
  const std::string file = LargeFile("large.txt");
  std::vector<QString> shown;
  QObject::connect(Frame().statusBar(), &QStatusBar::messageChanged,
                   [&](const QString& message) { shown.push_back(message); });
  Open(file);
  const std::vector<std::string> threaded = ListRows();
  const std::vector<QString> threadedShown = shown;
  SetWorkerStartsFail(true);
  const int64_t starts = HarvestWorkerStarts();
  Run(ID_FILE_NEW);
  shown.clear();
  Open(file);
  EXPECT_EQ(HarvestWorkerStarts(), starts);
  EXPECT_TRUE(ListRows() == threaded);
  EXPECT_GE(shown.size(), 10u);
  EXPECT_EQ(shown, threadedShown);
}

}  // namespace
}  // namespace numora::test
