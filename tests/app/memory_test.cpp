// Memory that runs out in the middle of a command: the command ends with its
// message, the list holds what it held before (the rows the command had
// added are gone, from the list and from the view), and the window goes on.
// At start-up the message ends the program. Each case runs in a child
// process whose address space is limited, so that allocations fail as they
// would on a machine without the memory.
#include <fcntl.h>

#include <algorithm>

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStatusBar>

#include "app_fixture.h"
#include "command_table.h"
#include "line_splitter.h"
#include "text_codec.h"

namespace numora::test {
namespace {

using namespace numora::commands;

// A file that says it holds 100 GB and takes no room on the disk.
std::string SparseFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, off_t{100} << 30), 0);
  ::close(fd);
  return path;
}

// AddressSanitizer reserves far more address space than any limit these
// tests set, so under it they cannot run.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

class MemoryTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
    ASSERT_TRUE(Start());
    Frame().activateWindow();
    Box().setFocus();
    Type("0312");  // 03 東京, 0312 東京都区部
    ClearBox();
    Idle();
    m_before = Rows();
    ASSERT_EQ(m_before.count, 2);
    m_messages.clear();
  }

  // Runs `steps` in a child process that may use `more` bytes of address
  // space beyond what it holds; the child's failed expectations fail the
  // test.
  void WithLittleMemory(std::size_t more, const std::function<void()>& steps) {
    const int status = RunInWindowChild(
        [&] {
          if (!LimitAddressSpace(more)) return 77;
          try {
            steps();
          } catch (const std::exception& e) {
            ADD_FAILURE() << "the test itself ran out of room: " << e.what();
          }
          std::fflush(stdout);
          return ::testing::Test::HasFailure() ? 1 : 0;
        },
        120);
    if (status == 77) GTEST_SKIP() << "the address space cannot be limited";
    EXPECT_EQ(status, 0) << "1: expectations failed (above); other: the child died";
  }

  // The rows as a fingerprint (count and hash of "number|name|data" each),
  // from the list and from the view: no copy of a large list is needed,
  // where memory is short.
  struct Fingerprint {
    int count = 0;
    uint64_t hash = 14695981039346656037u;
    void Add(std::string_view bytes) {
      for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
      hash = (hash ^ 0xFF) * 1099511628211u;
    }
    bool operator==(const Fingerprint&) const = default;
  };
  Fingerprint Rows() {
    Fingerprint rows;
    for (int32_t i = 0; i < Doc().GetEntryCount(); ++i) {
      const CEntryView entry = Doc().GetEntryView(i);
      rows.Add(entry.m_strNumber);
      rows.Add(entry.m_strName);
      rows.Add(entry.m_strData);
      ++rows.count;
    }
    return rows;
  }
  Fingerprint ViewRows() {
    View().GetModel().ShowPendingRows();
    Fingerprint rows;
    QAbstractItemModel* model = View().model();
    for (int i = 0; i < model->rowCount(); ++i) {
      for (int column = 0; column < 3; ++column) rows.Add(platform::ToCp932(model->index(i, column).data().toString()));
      ++rows.count;
    }
    return rows;
  }

  // The command ended with the message alone, the list and the view hold
  // what they held before, and the window still takes keys.
  void ExpectTheCommandEndedAndTheWindowGoesOn(const Fingerprint& before, bool typeAfter = true) {
    EXPECT_EQ(m_messages, (std::vector<QString>{U("メモリが不足しています。")}));
    EXPECT_EQ(Rows().count, before.count);
    EXPECT_TRUE(Rows() == before);
    EXPECT_TRUE(ViewRows() == before);
    // A long list paints its scroll bar with the help of threads, which a
    // child this short of memory cannot start.
    if (!typeAfter) return;
    Box().setFocus();
    ClearBox();
    Type("06");
    ASSERT_EQ(Doc().GetEntryCount(), before.count + 1);
    EXPECT_EQ(Doc().GetEntry(Doc().GetEntryCount() - 1).m_strNumber, "06");
    EXPECT_EQ(View().model()->rowCount(), Doc().GetEntryCount());
  }

  void ExpectProgressThenTheMessage(const std::string& file);

  Fingerprint m_before;
};

TEST_F(MemoryTest, OpeningAHugeFileEndsWithTheMessageAndKeepsTheList) {
  const std::string huge = SparseFile(WorkPath("huge.txt"));
  WithLittleMemory(64 << 20, [&] {
    m_answers = {QString::fromStdString(huge)};
    Frame().GetAction(ID_FILE_OPEN)->trigger();
    ExpectTheCommandEndedAndTheWindowGoesOn(m_before);
  });
}

TEST_F(MemoryTest, DroppingFilesTakesBackTheRowsOfTheFilesBeforeTheHugeOne) {
  const std::string small = Work("small.txt", "0612345678\n0312345678\n");
  const std::string huge = SparseFile(WorkPath("huge.txt"));
  WithLittleMemory(64 << 20, [&] {
    Drop({small, huge});
    ExpectTheCommandEndedAndTheWindowGoesOn(m_before);
    // A drop that fits works as ever.
    m_messages.clear();
    Drop({small});
    Idle();
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(View().model()->rowCount(), Doc().GetEntryCount());
    EXPECT_EQ(Doc().GetEntry(Doc().GetEntryCount() - 1).m_strNumber, "0312345678");
  });
}

// A sparse file of `size` bytes: NUL bytes without a line end.
std::string EndlessLine(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
  return path;
}

// Dropping and opening a file of one line that outgrows what the reading may
// hold: the status bar tells how far the reading has come, rising, before the
// command ends with the message; then the idle text again.
void MemoryTest::ExpectProgressThenTheMessage(const std::string& file) {
  QStatusBar* bar = Frame().statusBar();
  const QString reading = QFileInfo(QString::fromStdString(file)).fileName() + U(" を読み込んでいます… ");
  std::vector<int> percents;  // as shown while no message had been
  const QMetaObject::Connection watch =
      QObject::connect(bar, &QStatusBar::messageChanged, [&](const QString& message) {
        if (message.isEmpty() || !m_messages.empty()) return;
        EXPECT_TRUE(message.startsWith(reading)) << message.toStdString();
        percents.push_back(message.section(' ', -1).chopped(1).toInt());
      });
  for (const bool drop : {false, true}) {
    percents.clear();
    m_messages.clear();
    if (drop) {
      Drop({file});
    } else {
      m_answers = {QString::fromStdString(file)};
      Frame().GetAction(ID_FILE_OPEN)->trigger();
    }
    EXPECT_GE(percents.size(), 3u) << drop;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << drop;
    if (!percents.empty()) {
      EXPECT_GT(percents.back(), percents.front()) << drop;
    }
    EXPECT_TRUE(bar->currentMessage().isEmpty()) << drop;
    ExpectTheCommandEndedAndTheWindowGoesOn(m_before, drop);  // keys typed after the last
  }
  QObject::disconnect(watch);
}

TEST_F(MemoryTest, AFileOfOneEndlessLineShowsHowFarItHasComeUntilMemoryRunsOut) {
  // The line outgrows the memory left when about a tenth of the file is read.
  const std::string endless = EndlessLine(WorkPath("endless.txt"), off_t{256} << 20);
  WithLittleMemory(64 << 20, [&] { ExpectProgressThenTheMessage(endless); });
}

TEST_F(MemoryTest, AnEndlessLineEndsWithTheMessageLongBeforeItFillsTheMemory) {
  // Without a limit on the address space the system would hand out memory
  // until it had to kill a process; the line's own bound ends it instead.
  // Here a small bound stands for a quarter of the physical memory.
  const std::string endless = EndlessLine(WorkPath("endless.txt"), off_t{4} << 30);
  SetLongestPendingLine(std::size_t{200} << 20);
  ExpectProgressThenTheMessage(endless);
  SetLongestPendingLine(0);
}

TEST_F(MemoryTest, PastingATextLargerThanTheMemoryLeftEndsWithTheMessage) {
  // Placed before the limit: the clipboard holds it already.
  QApplication::clipboard()->setText(QString(48 << 20, QChar('0')));
  WithLittleMemory(16 << 20, [&] {
    QTest::keyClick(&View(), Qt::Key_V, Qt::ControlModifier);
    Idle();
    ExpectTheCommandEndedAndTheWindowGoesOn(m_before);
  });
}

TEST_F(MemoryTest, OpenAgainAndAgainHarvestsTheListedRowsUntilMemoryRunsOutThenKeepsThem) {
  // One line of 300 numbers: each Open harvests every listed row's line
  // again, 300 numbers a row, so the rows grow 300-fold with each Open.
  std::string line;
  for (int i = 0; i < 300; ++i) line += "03,";
  const std::string longLine = Work("long.txt", line + "\n");
  const std::string empty = Work("empty.txt", "");
  m_answers = {QString::fromStdString(longLine), QString::fromStdString(empty)};
  Frame().GetAction(ID_FILE_OPEN)->trigger();
  Frame().GetAction(ID_FILE_OPEN)->trigger();
  Idle();
  ASSERT_TRUE(m_messages.empty());
  const Fingerprint before = Rows();
  ASSERT_GT(before.count, 300 * 300);
  // The third Open would hold 90,000 lines of 900 bytes before its rows.
  WithLittleMemory(24 << 20, [&] {
    m_answers = {QString::fromStdString(empty)};
    Frame().GetAction(ID_FILE_OPEN)->trigger();
    ExpectTheCommandEndedAndTheWindowGoesOn(before, false);
  });
}

TEST_F(AppTest, AStartThatRunsOutOfMemoryShowsTheMessageAndEnds) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
  SparseFile(WorkPath("ntt.txt"));
  const int status = RunInWindowChild(
      [&] {
        if (!LimitAddressSpace(64 << 20)) return 77;
        EXPECT_FALSE(Start());
        EXPECT_EQ(m_messages.back(), U("メモリが不足しています。"));
        EXPECT_EQ(m_app->GetMainFrame(), nullptr);
        m_app.reset();
        m_messages.clear();
        EXPECT_EQ(RunNumora(*qApp, {}), 1);
        EXPECT_EQ(m_messages.back(), U("メモリが不足しています。"));
        std::fflush(stdout);
        return ::testing::Test::HasFailure() ? 1 : 0;
      },
      120);
  if (status == 77) GTEST_SKIP() << "the address space cannot be limited";
  EXPECT_EQ(status, 0) << "1: expectations failed (above); other: the child died";
}

// The same with the message boxes Qt really draws: the window and each box
// are painted while memory is short, on any number of processors, and the
// start still ends with its message instead of waiting for a thread that
// could not start.
TEST_F(AppTest, AStartThatRunsOutOfMemoryPaintsItsMessageBoxesAndEnds) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
  SparseFile(WorkPath("ntt.txt"));
  const int status = RunInWindowChild(
      [&] {
        if (!LimitAddressSpace(64 << 20)) return 77;
        const std::vector<ShownBox> shown = WithRealMessageBoxes([&] { EXPECT_FALSE(Start()); });
        EXPECT_TRUE(m_messages.empty());
        EXPECT_FALSE(shown.empty());
        if (!shown.empty()) {
          EXPECT_EQ(shown.front().text, U("Carrier.txtを見つけたので辞書ファイルを作成します。"));
          EXPECT_EQ(shown.back().text, U("メモリが不足しています。"));
        }
        EXPECT_EQ(m_app->GetMainFrame(), nullptr);
        std::fflush(stdout);
        return ::testing::Test::HasFailure() ? 1 : 0;
      },
      120);
  if (status == 77) GTEST_SKIP() << "the address space cannot be limited";
  EXPECT_EQ(status, 0) << "1: expectations failed (above); other: the child died";
}

}  // namespace
}  // namespace numora::test
