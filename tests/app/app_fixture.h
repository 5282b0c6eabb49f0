// A running application for the GUI tests: a scratch working directory with
// small dictionary sources written by the test, a private settings store,
// and the platform layer's seams answering dialogs, capturing message boxes
// and the mail handler.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "encoding.h"
#include "file_dialogs.h"
#include "mail_handler.h"
#include "main_frame.h"
#include "message_box.h"
#include "numora_app.h"
#include "numora_view.h"
#include "settings_store.h"
#include "test_support.h"

namespace numora::test {

inline std::string Sj(std::string_view utf8) {
  std::string out;
  if (!Utf8ToCp932(utf8, out)) ADD_FAILURE() << "not convertible: " << utf8;
  return out;
}

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Carrier "D" has a mail domain; carrier "X" has one that tries to add a
// header, carrier "N" none.
inline constexpr const char* kCarriers =
    "D,NTTドコモ,携帯電話,docomo.ne.jp\r\n"
    "X,悪い会社,携帯電話,x.jp?subject=hi\r\n"
    "N,無名,PHS,\r\n";
inline constexpr const char* kNtt = "03,東京\r\n0312,東京都区部\r\n06,大阪\r\n";
inline constexpr const char* kMobile = "0901,D\r\n0902,X\r\n0903,N\r\n0701,D\r\n";

// Lets go of whoever waits on one of `fifos` for a writer: if the step in
// hand has not ended within `seconds`, each FIFO is opened for writing and
// closed again, so that a reader stuck in it sees its end, and Rescued()
// tells the test. A window that would block on a FIFO then fails its test
// instead of hanging it.
class CFifoRescue {
 public:
  explicit CFifoRescue(std::vector<std::string> fifos, int seconds = 10) : m_fifos(std::move(fifos)) {
    m_thread = std::thread([this, seconds] {
      std::unique_lock lock(m_mutex);
      while (!m_bDone) {
        if (m_wake.wait_for(lock, std::chrono::seconds(seconds)) != std::cv_status::timeout) continue;
        for (const std::string& fifo : m_fifos) {
          const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (fd < 0) continue;
          m_bRescued = true;
          ::close(fd);
        }
      }
    });
  }
  ~CFifoRescue() {
    {
      std::lock_guard lock(m_mutex);
      m_bDone = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  bool Rescued() {
    std::lock_guard lock(m_mutex);
    return m_bRescued;
  }

 private:
  std::vector<std::string> m_fifos;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_bDone = false;
  bool m_bRescued = false;
  std::thread m_thread;
};

// RunInChild for a test that drives the window: Qt paints large areas with
// the help of its global thread pool, and a child process has none of its
// parent's threads, so the pool is emptied first (its threads end) and the
// child starts threads of its own when it paints.
inline int RunInWindowChild(const std::function<int()>& work, unsigned seconds = 60) {
  QThreadPool::globalInstance()->waitForDone();
  return RunInChild(work, seconds);
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oldDir = std::filesystem::current_path();
    std::filesystem::create_directories(m_dir.Path() / "work");
    std::filesystem::current_path(m_dir.Path() / "work");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(m_dir.File("config")));
    platform::SetSettingsFolder(QString::fromStdString(m_dir.File("config")));
    WriteSources();
    platform::SetMessageBoxSeam([this](const QString& text) { m_messages.push_back(text); });
    platform::SetMailHandlerSeam([this](const QUrl& url) { m_mails.push_back(url); });
    platform::SetFileDialogSeam([this](platform::FileDialogKind kind) {
      m_dialogs.push_back(kind);
      if (m_answers.empty()) return QString();
      const QString answer = m_answers.front();
      m_answers.pop_front();
      return answer;
    });
  }

  void TearDown() override {
    m_app.reset();
    platform::SetMessageBoxSeam(nullptr);
    platform::SetMailHandlerSeam(nullptr);
    platform::SetFileDialogSeam(nullptr);
    std::filesystem::current_path(m_oldDir);
  }

  virtual void WriteSources() {
    Work("carrier.txt", Sj(kCarriers));
    Work("ntt.txt", Sj(kNtt));
    Work("mobile.txt", Sj(kMobile));
  }

  std::string Work(std::string_view name, std::string_view bytes) {
    return m_dir.Write(std::string("work/") + std::string(name), bytes);
  }
  std::string WorkPath(std::string_view name) const { return m_dir.File(std::string("work/") + std::string(name)); }

  // Starts the application and lets the event loop run until the
  // dictionaries have loaded (or failed to). False when the program ends.
  bool Start(const std::string& fileName = {}) {
    m_app = std::make_unique<CNumoraApp>();
    if (!m_app->InitInstance(fileName)) return false;
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return m_app->GetStartState() != CNumoraApp::StartState::kLoading; }, 10000));
    Idle();
    return m_app->GetStartState() == CNumoraApp::StartState::kRunning;
  }
  // Ends the program as at exit: the settings store is written.
  void Stop() {
    if (m_app) m_app->ExitInstance();
    m_app.reset();
  }

  CMainFrame& Frame() { return *m_app->GetMainFrame(); }
  // Runs a command as its menu item does.
  void Run(int command) { Frame().GetAction(command)->trigger(); }
  QComboBox& Box() { return *Frame().GetNumberBox(); }
  CNumoraView& View() { return *Frame().GetView(); }
  CNumoraDoc& Doc() { return m_app->GetDocument(); }

  // Lets the event loop run until it is idle: the number box is polled and
  // pending rows are shown.
  static void Idle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }

  // Types `text` into the number box key by key, idle after each key.
  void Type(const QString& text) {
    for (const QChar c : text) {
      QTest::keyClick(&Box(), c.toLatin1());
      Idle();
    }
  }
  void ClearBox() {
    Box().lineEdit()->clear();
    Idle();
  }

  // Drops `files` onto the list, as a file manager does: the window must
  // take the drag before the drop.
  void Drop(const std::vector<std::string>& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file));
    mime.setUrls(urls);
    EXPECT_TRUE(DragAndDrop(mime));
  }

  // Drags `mime` onto the middle of the list and drops it there, whether or
  // not the window took the drag (a drop that gets through all the same);
  // returns whether it took it.
  bool DragAndDrop(const QMimeData& mime) {
    QWidget* target = View().viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted();
  }

  // Runs `open`, which shows a modal dialog and returns when it has ended,
  // and `drive` on that dialog while it is open (from the dialog's own event
  // loop). A dialog `drive` leaves open is closed as its close box would.
  // False when no dialog of type `Dialog` opened; any other modal window is
  // closed and reported.
  template <class Dialog>
  static bool WhileModal(const std::function<void()>& open, const std::function<void(Dialog&)>& drive) {
    bool opened = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      poll.stop();
      auto* dialog = dynamic_cast<Dialog*>(modal);
      if (dialog == nullptr) {
        ADD_FAILURE() << "an unexpected modal window: " << modal->windowTitle().toStdString();
        modal->close();
        return;
      }
      opened = true;
      // Activation comes asynchronously: keys and focus belong to the dialog
      // only once it is the active window. (QWindow counts a dialog active
      // while its owner is, so the application's own notion is asked.)
      EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }, 5000));
      drive(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    poll.start();
    open();
    poll.stop();
    return opened;
  }

  // A message box as it was really shown: its text as the label holds it and
  // the format the label draws it in.
  struct ShownBox {
    QString text;
    Qt::TextFormat format;
    bool richText;  // the label would draw markup
  };
  // That exactly one box was shown, with `text`, drawn as plain text: a path
  // that holds markup is shown as it is.
  static void ExpectOnePlainBox(const std::vector<ShownBox>& shown, const QString& text) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, text);
    EXPECT_EQ(shown[0].format, Qt::PlainText);
    EXPECT_FALSE(shown[0].richText);
  }
  // Runs `steps` with real message boxes instead of the seam; each box is
  // read and closed with OK as it appears.
  std::vector<ShownBox> WithRealMessageBoxes(const std::function<void()>& steps) {
    std::vector<ShownBox> shown;
    platform::SetMessageBoxSeam(nullptr);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      const QLabel* label = box->findChild<QLabel*>("qt_msgbox_label");
      if (label == nullptr) {
        ADD_FAILURE() << "a message box without its label";
      } else {
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        shown.push_back({label->text(), label->textFormat(), rich});
      }
      box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    steps();
    poll.stop();
    platform::SetMessageBoxSeam([this](const QString& text) { m_messages.push_back(text); });
    return shown;
  }

  std::vector<std::string> Numbers() {
    std::vector<std::string> numbers;
    for (int32_t i = 0; i < Doc().GetEntryCount(); ++i) numbers.push_back(Doc().GetEntry(i).m_strNumber);
    return numbers;
  }
  QStringList History() {
    QStringList items;
    for (int i = 0; i < Box().count(); ++i) items << Box().itemText(i);
    return items;
  }
  std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ScratchDir m_dir;
  std::filesystem::path m_oldDir;
  std::unique_ptr<CNumoraApp> m_app;
  std::vector<QString> m_messages;
  std::vector<QUrl> m_mails;
  std::vector<platform::FileDialogKind> m_dialogs;
  std::deque<QString> m_answers;
};

}  // namespace numora::test
