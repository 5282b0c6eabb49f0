// Start-up: the order of its steps, its messages, its failures and their
// exit status, the command line and the settings store.
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QWindow>

#include "app_fixture.h"
#include "command_line.h"
#include "command_table.h"
#include "dictionary_file.h"

extern char** environ;

namespace numora::test {
namespace {

// A data directory as an installation seeds it: the dictionary files built
// from the sample, carrier.txt put aside in sources/.
class InstalledDataTest : public AppTest {
 protected:
  void WriteSources() override {
    std::filesystem::copy(NUMORA_DATA_TEMPLATE_DIR, m_dir.Path() / "work",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
};

TEST_F(InstalledDataTest, StartsWithoutAMessageUntilCarrierTxtIsCopiedIn) {
  ASSERT_FALSE(std::filesystem::exists(WorkPath("carrier.txt")));
  ASSERT_TRUE(std::filesystem::exists(WorkPath("sources/carrier.txt")));
  ASSERT_TRUE(Start());
  EXPECT_TRUE(m_messages.empty());
  EXPECT_GT(m_app->m_dbForward.m_Map.GetCount(), 1000u);
  EXPECT_GT(m_app->m_dbReverse.m_Carrier.GetCount(), 0);
  Frame().GetLookup().PrefixLookup("09012345678");
  ASSERT_EQ(Doc().GetEntryCount(), 1);
  EXPECT_EQ(Doc().GetEntry(0).m_nKind, kindMail);
  Stop();

  // Copying the carrier table in rebuilds both dictionaries, with their
  // messages.
  std::filesystem::copy_file(WorkPath("sources/carrier.txt"), WorkPath("carrier.txt"));
  ASSERT_TRUE(Start());
  ASSERT_EQ(m_messages.size(), 2u);
  EXPECT_EQ(m_messages[0], U("Carrier.txtを見つけたので辞書ファイルを作成します。"));
}

TEST_F(AppTest, StartsWithTheBuildMessagesOverTheVisibleWindowAndTitleNumora) {
  // The window must be on the screen when the first message shows.
  bool visibleAtFirstMessage = false;
  platform::SetMessageBoxSeam([&](const QString& text) {
    if (m_messages.empty()) {
      const CMainFrame& frame = *m_app->GetMainFrame();
      visibleAtFirstMessage = frame.isVisible() && frame.windowHandle() != nullptr && frame.windowHandle()->isExposed();
    }
    m_messages.push_back(text);
  });
  ASSERT_TRUE(Start());
  EXPECT_TRUE(visibleAtFirstMessage);
  ASSERT_EQ(m_messages.size(), 2u);
  EXPECT_EQ(m_messages[0], U("Carrier.txtを見つけたので辞書ファイルを作成します。"));
  EXPECT_EQ(m_messages[1], U("逆引き辞書を作成します"));
  EXPECT_EQ(Frame().windowTitle(), "Numora");
  EXPECT_EQ(m_app->GetDocumentCommands().GetFile().GetTitle(), U("無題"));
  EXPECT_TRUE(std::filesystem::exists(WorkPath("database.dat")));
  EXPECT_TRUE(std::filesystem::exists(WorkPath("reverse.dat")));
  EXPECT_EQ(Doc().GetEntryCount(), 0);
  // No maximize button; the list fills the window.
  EXPECT_FALSE(Frame().windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(Frame().windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(Frame().centralWidget(), &View());
}

// While the dictionaries load the status bar says so, and it says ready
// only once they are: in every paint of its message pane, at every message
// shown meanwhile, and afterwards; a start that fails never says ready.
struct LoadingCase {
  const char* name;
  bool build;             // carrier.txt present: build; absent: load the files
  const char* removed;    // a source removed before the start, or nullptr
  std::size_t messages;   // shown over the window
  bool ready;
};

void PrintTo(const LoadingCase& c, std::ostream* os) { *os << c.name; }

class StartupLoading : public AppTest, public ::testing::WithParamInterface<LoadingCase> {
 protected:
  // The message pane as it shows: a prompt covers the pane's own text.
  QString PaneText() {
    QStatusBar* bar = Frame().statusBar();
    return bar->currentMessage().isEmpty() ? bar->findChild<QLabel*>()->text() : bar->currentMessage();
  }
};

TEST_P(StartupLoading, TheStatusBarSaysTheDictionariesAreLoadingUntilTheyAreReady) {
  const LoadingCase& c = GetParam();
  if (!c.build) {
    ASSERT_TRUE(Start());
    Stop();
    std::filesystem::remove(WorkPath("carrier.txt"));
  }
  if (c.removed != nullptr) std::filesystem::remove(WorkPath(c.removed));
  m_messages.clear();
  const QString loading = U("辞書を読み込んでいます…");
  const QString ready = U("ﾚﾃﾞｨ");

  // What the pane shows each time it is painted.
  std::vector<QString> painted;
  class PaintWatch : public QObject {
   public:
    explicit PaintWatch(std::function<void(QObject*)> onPaint) : m_onPaint(std::move(onPaint)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) m_onPaint(watched);
      return false;
    }
    std::function<void(QObject*)> m_onPaint;
  } watch([&](QObject* watched) {
    if (m_app == nullptr || m_app->GetMainFrame() == nullptr) return;
    if (watched == Frame().statusBar()->findChild<QLabel*>()) painted.push_back(PaneText());
  });
  qApp->installEventFilter(&watch);
  std::vector<QString> atMessages;
  platform::SetMessageBoxSeam([&](const QString& text) {
    atMessages.push_back(m_app->GetMainFrame() != nullptr ? PaneText() : QString());
    m_messages.push_back(text);
  });

  m_app = std::make_unique<CNumoraApp>();
  ASSERT_TRUE(m_app->InitInstance({}));
  EXPECT_EQ(PaneText(), loading);  // from before the first paint
  ASSERT_TRUE(QTest::qWaitFor([this] { return m_app->GetStartState() != CNumoraApp::StartState::kLoading; }, 10000));
  const std::vector<QString> paintedWhileLoading = painted;
  Idle();
  qApp->removeEventFilter(&watch);

  EXPECT_FALSE(paintedWhileLoading.empty());  // the window was painted before the load
  for (const QString& text : paintedWhileLoading) EXPECT_EQ(text, loading);
  // A failed start's own message too shows over the window still loading.
  EXPECT_EQ(atMessages.size(), c.messages);
  for (std::size_t i = 0; i < atMessages.size(); ++i) EXPECT_EQ(atMessages[i], loading) << i;
  if (!c.ready) {
    EXPECT_EQ(m_app->GetStartState(), CNumoraApp::StartState::kFailed);
    EXPECT_EQ(m_app->GetMainFrame(), nullptr);
    return;
  }
  EXPECT_EQ(m_app->GetStartState(), CNumoraApp::StartState::kRunning);
  EXPECT_EQ(PaneText(), ready);
  ASSERT_GT(painted.size(), paintedWhileLoading.size());  // painted again once ready
  EXPECT_EQ(painted.back(), ready);
}

INSTANTIATE_TEST_SUITE_P(
    Dictionaries, StartupLoading,
    ::testing::Values(LoadingCase{"Built", true, nullptr, 2, true},
                      LoadingCase{"LoadedFromTheFiles", false, nullptr, 0, true},
                      LoadingCase{"BuildFails", true, "ntt.txt", 2, false},
                      LoadingCase{"ReverseFileMissing", false, "reverse.dat", 1, false}),
    [](const ::testing::TestParamInfo<LoadingCase>& info) { return std::string(info.param.name); });

TEST_F(AppTest, LaterStartsLoadTheDictionaryFilesWithoutMessages) {
  ASSERT_TRUE(Start());
  Stop();
  std::filesystem::remove(WorkPath("carrier.txt"));
  m_messages.clear();
  ASSERT_TRUE(Start());
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(m_app->m_dbForward.m_Carrier.GetCount(), 3);
  EXPECT_NE(m_app->m_dbReverse.Lookup(Sj("東京")), nullptr);
}

struct FailureCase {
  const char* name;
  bool keepCarrier;        // carrier.txt present: build; absent: load the files
  const char* damage;      // the file removed or cut short
  bool cutShort;
  const char* lastMessage;
  bool forwardReady;       // the failure is the reverse dictionary's
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public AppTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, ShowsItsMessageAndEndsWithNonZeroStatus) {
  const FailureCase& c = GetParam();
  // A first start writes good dictionary files.
  ASSERT_TRUE(Start());
  Stop();
  if (!c.keepCarrier) std::filesystem::remove(WorkPath("carrier.txt"));
  if (c.cutShort) {
    const std::string bytes = ReadBytes(WorkPath(c.damage));
    Work(c.damage, bytes.substr(0, bytes.size() / 2));
  } else {
    std::filesystem::remove(WorkPath(c.damage));
  }
  m_messages.clear();

  EXPECT_FALSE(Start());
  ASSERT_FALSE(m_messages.empty());
  EXPECT_EQ(m_messages.back(), U(c.lastMessage));
  EXPECT_EQ(m_app->GetMainFrame(), nullptr);  // no window stays
  if (c.forwardReady) {
    EXPECT_GT(m_app->m_dbForward.m_Map.GetCount(), 0u);  // loaded, then discarded with the program
  } else {
    // The reverse dictionary was never started.
    EXPECT_EQ(m_app->m_dbReverse.m_Map.GetCount(), 0u);
    EXPECT_EQ(m_app->m_dbReverse.m_Carrier.GetCount(), 0);
  }
  m_app.reset();

  // The program's exit status.
  m_messages.clear();
  EXPECT_EQ(RunNumora(*qApp, {}), 1);
  EXPECT_EQ(m_messages.back(), U(c.lastMessage));
}

INSTANTIATE_TEST_SUITE_P(
    Dictionaries, StartupFailure,
    ::testing::Values(
        FailureCase{"NttMissing", true, "ntt.txt", false, "辞書ファイルの読み込みに失敗したので起動できません。", false},
        FailureCase{"ForwardFileMissing", false, "database.dat", false,
                    "辞書ファイルの読み込みに失敗したので起動できません。", false},
        FailureCase{"ForwardFileCutShort", false, "database.dat", true,
                    "辞書ファイルの読み込みに失敗したので起動できません。", false},
        FailureCase{"ReverseFileMissing", false, "reverse.dat", false,
                    "逆引き辞書ファイルの読み込みに失敗したので起動できません。", true},
        FailureCase{"ReverseFileCutShort", false, "reverse.dat", true,
                    "逆引き辞書ファイルの読み込みに失敗したので起動できません。", true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A process that may start no more threads (at its limit of processes)
// could not paint the window, for Qt paints large areas with a thread of its
// own: the start ends at once, before the window and the dictionaries, and
// says why on stderr instead of waiting for ever in its first paint.
TEST_F(AppTest, AStartThatCannotStartAThreadToPaintWithEndsAtOnceAndSaysWhy) {
  const std::string said = m_dir.File("stderr.txt");
  const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(err, 0);
  const int status = RunAsOrdinaryUser(
      [&] {
        ::dup2(err, 2);
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) return 77;
        // A user the limit does not bind (one with the right to exceed it)
        // cannot show this.
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) == 0) {
          ::pthread_join(thread, nullptr);
          return 77;
        }
        EXPECT_FALSE(Start());
        EXPECT_EQ(m_app->GetMainFrame(), nullptr);
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(m_app->m_dbForward.m_Carrier.GetCount(), 0);
        std::fflush(stdout);
        return ::testing::Test::HasFailure() ? 1 : 0;
      },
      60, RunInWindowChild);
  ::close(err);
  if (status == 77) GTEST_SKIP() << "no ordinary user whose threads a limit on processes binds";
  EXPECT_EQ(status, 0) << "1: expectations failed (above); other: the child died";
  const std::string warning = ReadBytes(said);
  EXPECT_NE(warning.find("numora: no thread can be started to paint the window with"), std::string::npos) << warning;
  EXPECT_FALSE(std::filesystem::exists(WorkPath("database.dat")));
}

TEST_F(AppTest, AFileOnTheCommandLineBecomesTheDocumentAndTheListStaysEmpty) {
  const std::string file = Work("list.txt", "0312345678\n");
  ASSERT_TRUE(Start(file));
  EXPECT_EQ(Doc().GetEntryCount(), 0);
  EXPECT_EQ(Frame().windowTitle(), "Numora");
  EXPECT_EQ(m_app->GetDocumentCommands().GetFile().GetPathName(), file);
  EXPECT_EQ(m_app->GetDocumentCommands().GetFile().GetTitle(), "list.txt");
}

TEST_F(AppTest, AMissingFileOnTheCommandLineEndsBeforeTheDictionariesAreTouched) {
  const std::string missing = WorkPath("no such file.txt");
  EXPECT_FALSE(Start(missing));
  ASSERT_EQ(m_messages.size(), 1u);  // no build message: the dictionaries were never started
  EXPECT_EQ(m_messages[0], QString::fromStdString(missing) + U(" が見つかりませんでした。"));
  EXPECT_EQ(m_app->m_dbForward.m_Carrier.GetCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(WorkPath("database.dat")));
  EXPECT_EQ(m_app->GetMainFrame(), nullptr);
}

// Paths that hold markup: a message box shows them as they are, never a
// bold word or a link that hands an address of the path's choosing to the
// desktop.
const char* const kMarkupFolders[] = {
    "<b>bold</b> <h1><font color=red>WARNING</font></h1>",
    "<a href=\"mailto:boss@evil.example?subject=urgent&body=send the list\">CLICK HERE</a>",
};

TEST_F(AppTest, AStartUpMessageShowsAPathHoldingMarkupAsPlainText) {
  for (const char* folder : kMarkupFolders) {
    const std::string missing = WorkPath(std::string(folder) + "/list.txt");
    SCOPED_TRACE(folder);
    ExpectOnePlainBox(WithRealMessageBoxes([&] { EXPECT_FALSE(Start(missing)); }),
                      QString::fromStdString(missing) + U(" が見つかりませんでした。"));
  }
  EXPECT_TRUE(m_mails.empty());
}

TEST_F(AppTest, SaveAsPutsTheFileAtTheTopOfTheRecentFilesKeptAcrossARestart) {
  ASSERT_TRUE(Start());
  m_answers = {QString::fromStdString(WorkPath("a.txt"))};
  Run(commands::ID_FILE_SAVE_AS);
  m_answers = {QString::fromStdString(WorkPath("b.txt"))};
  Run(commands::ID_FILE_SAVE_AS);
  Stop();

  QSettings store(QSettings::IniFormat, QSettings::UserScope, "Local AppWizard-Generated Applications", "Numora");
  EXPECT_EQ(store.value("Recent File List/File1").toString().toStdString(), WorkPath("b.txt"));
  EXPECT_EQ(store.value("Recent File List/File2").toString().toStdString(), WorkPath("a.txt"));
  EXPECT_FALSE(store.contains("Recent File List/File3"));
  EXPECT_FALSE(store.contains("Settings/PreviewPages"));  // 0 is never written

  ASSERT_TRUE(Start());
  ASSERT_EQ(m_app->GetRecentFiles().GetPaths().size(), 2u);
  EXPECT_EQ(m_app->GetRecentFiles().GetPaths()[0], WorkPath("b.txt"));
}

// The list holds four files, the latest first: a file saved again moves up
// instead of standing twice, the oldest falls off, and all four come back
// after a restart.
TEST_F(AppTest, TheRecentFilesHoldFourEachOnceAndAllFourComeBack) {
  ASSERT_TRUE(Start());
  const auto saveAs = [&](const char* name) {
    m_answers = {QString::fromStdString(WorkPath(name))};
    Run(commands::ID_FILE_SAVE_AS);
  };
  for (const char* name : {"a.txt", "b.txt", "c.txt", "b.txt", "d.txt"}) saveAs(name);
  const std::vector<std::string> expected = {WorkPath("d.txt"), WorkPath("b.txt"), WorkPath("c.txt"),
                                             WorkPath("a.txt")};
  EXPECT_EQ(m_app->GetRecentFiles().GetPaths(), expected);
  Stop();

  QSettings store(QSettings::IniFormat, QSettings::UserScope, "Local AppWizard-Generated Applications", "Numora");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(store.value(QString("Recent File List/File%1").arg(i + 1)).toString().toStdString(), expected[i]) << i;
  }
  EXPECT_FALSE(store.contains("Recent File List/File5"));

  ASSERT_TRUE(Start());
  EXPECT_EQ(m_app->GetRecentFiles().GetPaths(), expected);
  saveAs("e.txt");
  EXPECT_EQ(m_app->GetRecentFiles().GetPaths(),
            (std::vector<std::string>{WorkPath("e.txt"), WorkPath("d.txt"), WorkPath("b.txt"), WorkPath("c.txt")}));
}

// A settings file that is no regular file is neither read nor written: a
// FIFO would block the start until someone writes to it. The window starts
// all the same, and stderr says why the settings are not kept.
TEST_F(AppTest, ASettingsFileThatIsNoRegularFileIsIgnoredWithAWarning) {
  const std::filesystem::path folder = m_dir.Path() / "config" / "Local AppWizard-Generated Applications";
  std::filesystem::create_directories(folder);
  const std::string fifo = (folder / "Numora.ini").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string said = m_dir.File("stderr.txt");
  const int saved = ::dup(2);
  const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(err, 2);
  ::close(err);
  {
    CFifoRescue rescue({fifo});
    EXPECT_TRUE(Start());
    m_answers = {QString::fromStdString(WorkPath("a.txt"))};
    Run(commands::ID_FILE_SAVE_AS);  // a recent file to write
    Stop();
    EXPECT_FALSE(rescue.Rescued()) << "the window waited on the FIFO";
  }
  ::dup2(saved, 2);
  ::close(saved);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  const std::string warning = ReadBytes(said);
  EXPECT_NE(warning.find(fifo), std::string::npos) << warning;
  EXPECT_NE(warning.find("not a regular file"), std::string::npos) << warning;
}

TEST(CommandLine, ReadsOptionsAndMakesTheFileNameAbsolute) {
  const std::string here = std::filesystem::current_path().string();
  CCommandLine line = ParseCommandLine({"list.txt"});
  EXPECT_EQ(line.strFileName, here + "/list.txt");
  line = ParseCommandLine({"--data-dir", "/tmp/d", "-platform", "offscreen", "/x/y.txt"});
  EXPECT_EQ(line.strDataDir, "/tmp/d");
  EXPECT_EQ(line.strFileName, "/x/y.txt");
  EXPECT_TRUE(line.strError.empty());
  EXPECT_FALSE(ParseCommandLine({"--data-dir"}).strError.empty());
  EXPECT_FALSE(ParseCommandLine({"--bogus"}).strError.empty());
  EXPECT_FALSE(ParseCommandLine({"a", "b"}).strError.empty());
  EXPECT_EQ(ParseCommandLine({"--", "--odd name"}).strFileName, here + "/--odd name");
  EXPECT_TRUE(ParseCommandLine({"--help"}).bHelp);
  EXPECT_TRUE(ParseCommandLine({"--version"}).bVersion);
  EXPECT_NE(UsageText().find("--user-data"), std::string::npos);
  EXPECT_NE(UsageText().find("--data-dir"), std::string::npos);
}

// Runs the built program with `args` and without any display; its exit
// status and what it printed.
std::pair<int, std::string> RunWithoutDisplay(const std::vector<std::string>& args) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    if (var.rfind("DISPLAY=", 0) == 0 || var.rfind("WAYLAND_DISPLAY=", 0) == 0 || var.rfind("QT_QPA_PLATFORM=", 0) == 0)
      continue;
    env.push_back(var);
  }
  std::vector<char*> envp;
  for (std::string& var : env) envp.push_back(var.data());
  envp.push_back(nullptr);
  std::vector<std::string> all = {NUMORA_APP_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe(fds) != 0) return {-1, {}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  if (rc != 0) return {-1, out};
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Program, HelpAndVersionNeedNoDisplayAndWithoutOneItSaysSoInOneLine) {
  auto [helpStatus, help] = RunWithoutDisplay({"--help"});
  EXPECT_EQ(helpStatus, 0);
  EXPECT_NE(help.find("--data-dir DIR"), std::string::npos);
  EXPECT_NE(help.find("--user-data"), std::string::npos);
  auto [versionStatus, version] = RunWithoutDisplay({"--version"});
  EXPECT_EQ(versionStatus, 0);
  EXPECT_EQ(version.rfind("numora ", 0), 0u);
  EXPECT_EQ(version, std::string("numora ") + NUMORA_VERSION + "\n");
  auto [status, said] = RunWithoutDisplay({});
  EXPECT_EQ(status, 2);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("display"), std::string::npos);
  EXPECT_NE(said.find("numora-cli"), std::string::npos);
}

}  // namespace
}  // namespace numora::test
