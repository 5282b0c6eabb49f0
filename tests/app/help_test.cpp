// The version-and-help dialog, opened from the menu and driven while it runs
// modally: its texts, the help page below the current directory, back and
// forward, the resize rule, a missing page, and which links are followed,
// handed to the desktop or refused.
#include <sys/stat.h>

#include <cmath>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

#include <QtMath>

#include "app_fixture.h"
#include "dialog_frame.h"
#include "command_table.h"
#include "dictionary_file.h"
#include "help_dlg.h"
#include "ui_font.h"
#include "help_view.h"

namespace numora::test {
namespace {

using namespace numora::commands;
using platform::CHelpView;

// The first block is the h1, which Heading() reads to tell the pages apart. The link addresses
// must stay the same strings as those in the HelpLinks cases and in the ClickLink() calls, because
// a link is looked up by its address as written here. The links stand in paragraphs of their own,
// so a click in the middle of one cannot land on its neighbour.
constexpr const char* kFirstPage =
    "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>一</title></head><body>\n"
    "<h1>一ページ目</h1>\n"
    "<p><a href=\"second.html\">二ページ目へ</a></p>\n"
    "<p><a href=\"second.html#end\">二ページ目の最後へ</a></p>\n"
    "<p><a href=\"https://example.jp/page?q=1#top\">web</a></p>\n"
    "<p><a href=\"http://example.jp/\">plain web</a></p>\n"
    "<p><a href=\"mailto:support@example.jp\">mail</a></p>\n"
    "<p><a href=\"mailto:support@example.jp?attach=/etc/passwd\">attach</a></p>\n"
    "<p><a href=\"mailto:a@example.jp,b@example.jp\">two</a></p>\n"
    "<p><a href=\"https://bank.example@evil.example/\">user part</a></p>\n"
    "<p><a href=\"file:///etc/passwd\">file</a></p>\n"
    "<p><a href=\"javascript:alert(1)\">script</a></p>\n"
    "<p><a href=\"data:text/html,<h1>x</h1>\">data</a></p>\n"
    "<p><a href=\"ftp://example.jp/\">ftp</a></p>\n"
    "<p><a href=\"../outside.html\">outside</a></p>\n"
    "<p><a href=\"escape.html\">symlink</a></p>\n"
    "<p><img src=\"../outside.png\"></p>\n"
    "</body></html>\n";
// The link back to index.html makes the two pages a loop. The paragraph with the id "end" is the
// target of the first page's second.html#end link.
constexpr const char* kSecondPage =
    "<html><head><meta charset=\"utf-8\"></head><body><h1>二ページ目</h1>"
    "<p><a href=\"index.html\">目次へ</a></p><p id=\"end\">最後</p></body></html>\n";

// Starts the program for each test and opens the help dialog from the menu. The pages are written
// by the test body, after the start, so a test chooses between WriteHelp(), pages of its own and
// no help folder at all before it calls FromMenu().
class HelpTest : public AppTest {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a program
  // that did not start. The messages of the start itself are counted last; a test that compares
  // m_messages.size() with that count then shows that the help dialog added none.
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start());
    m_buildMessages = m_messages.size();
  }

  // Puts two pages inside the help folder and one beside it. The symlink's target is relative to
  // the folder the link is in, so help/escape.html leads to work/outside.html: its name is inside
  // the help folder, its content outside.
  void WriteHelp() {
    std::filesystem::create_directories(m_dir.Path() / "work" / "help");
    Work("help/index.html", kFirstPage);
    Work("help/second.html", kSecondPage);
    Work("outside.html", "<html><body><h1>outside</h1></body></html>");
    std::filesystem::create_symlink("../outside.html", m_dir.Path() / "work" / "help" / "escape.html");
  }

  // Triggers the same action as a click on the menu item and runs `drive` on the dialog while it
  // is open. Callers check the result as well, since the expectations inside `drive` count for
  // nothing if it was never called.
  bool FromMenu(const std::function<void(CHelpDlg&)>& drive) {
    return WhileModal<CHelpDlg>([this] { Frame().GetAction(ID_APP_ABOUT)->trigger(); }, drive);
  }

  // The absolute file URL of a page, to compare with the view's source(). It is built from the
  // work folder, so a page of the same name taken from another place does not match.
  QUrl Page(const char* name) {
    return QUrl::fromLocalFile(QString::fromStdString(WorkPath(std::string("help/") + name)));
  }

  // Clicks the first link to `href` in the page shown, as the user would.
  static void ClickLink(CHelpView& view, const QString& href) {
    // Looks through the text block by block. A fragment is a run of characters with one format, so
    // a link's text stands apart from the plain text around it and its middle is a sure place to
    // click.
    QTextDocument* doc = view.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // The address is compared as the page spells it, not resolved: "second.html" finds the
        // first page's link, its full file URL would not.
        if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != href) continue;
        QTextCursor cursor(doc);
        // For the link text "web", three characters long, this is one past its start, between the
        // first two letters and so inside the link. The view has to scroll there before the click,
        // because cursorRect() gives viewport coordinates and a position out of sight would put
        // the click outside the viewport.
        cursor.setPosition(fragment.position() + fragment.length() / 2);
        view.setTextCursor(cursor);
        view.ensureCursorVisible();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.cursorRect(cursor).center());
        Idle();
        // Leaves at once because a followed link loads another page into this document, after
        // which the block and the iterator no longer refer to anything valid.
        return;
      }
    }
    // Not fatal: the test goes on without a click, and its later expectations may fail as a
    // consequence of this one.
    ADD_FAILURE() << "no link to " << href.toStdString();
  }

  // Works as a heading because the test pages begin with their h1. On the missing-page text it
  // gives whatever the first line there is.
  static QString Heading(CHelpView& view) { return view.document()->firstBlock().text(); }

  static void Press(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    Idle();
  }

  // The number of messages the start had already caused, so tests need not know how many that is.
  size_t m_buildMessages = 0;
};

// The same check runs on the dialog opened from the menu and again from the toolbar button, so
// both ways must give an equal dialog. The main window's frame is measured beforehand, as the
// dialog's centre is compared with it.
TEST_F(HelpTest, OpensFromMenuAndToolbarWithItsTextsIconAndFocusOnOk) {
  WriteHelp();
  // Holds the default settings, whose two addresses are what the dialog is expected to show.
  const CFileSettings settings;
  const QRect main = Frame().frameGeometry();
  auto check = [&](CHelpDlg& dlg) {
    EXPECT_EQ(dlg.windowTitle(), U("Numora Ver1.21 ヘルプ"));
    EXPECT_TRUE(dlg.isModal());
    EXPECT_EQ(dlg.parentWidget(), &Frame());
    // Resizable, with no minimize, maximize or help button.
    EXPECT_NE(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_FALSE(dlg.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    // Centred across the main window (a dialog taller than the screen is
    // moved up to fit).
    EXPECT_LE(std::abs(dlg.frameGeometry().center().x() - main.center().x()), 2);
    QStringList labels;
    // The icon's label holds a pixmap and no text, so leaving out empty labels leaves the version
    // line and the two addresses.
    for (QLabel* label : dlg.findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) labels << label->text();
    }
    // No README and no import in the work folder: the data has no date to tell.
    EXPECT_EQ(labels,
              (QStringList{U("Numora Version 1.21"), QString::fromStdString(settings.m_strEmail),
                           QString::fromStdString(settings.m_strHomepage)}));
    const QLabel* icon = dlg.findChild<QLabel*>("Icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    // The images are compared pixel by pixel, since two QPixmap objects with the same picture need
    // not be the same object.
    EXPECT_EQ(icon->pixmap().toImage(), QApplication::windowIcon().pixmap(32, 32).toImage());
    EXPECT_EQ(dlg.GetOkButton()->text(), "OK");
    EXPECT_TRUE(dlg.GetOkButton()->isDefault());
    EXPECT_EQ(dlg.GetBackButton()->text(), U("戻る"));
    EXPECT_EQ(dlg.GetForwardButton()->text(), U("進む"));
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetOkButton());
    // The page below the current directory, not below the program.
    EXPECT_EQ(dlg.GetHelpView()->source(), Page("index.html"));
    EXPECT_EQ(Heading(*dlg.GetHelpView()), U("一ページ目"));
  };
  EXPECT_TRUE(FromMenu(check));
  QToolButton* button = nullptr;
  // The toolbar button is found by its action, the one the menu item uses, and not by its text or
  // place. The assertion after the loop stops the test before a null button would be clicked.
  for (QToolButton* b : Frame().GetToolBar()->findChildren<QToolButton*>()) {
    if (b->defaultAction() == Frame().GetAction(ID_APP_ABOUT)) button = b;
  }
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(WhileModal<CHelpDlg>([&] { QTest::mouseClick(button, Qt::LeftButton); }, check));
  EXPECT_EQ(m_messages.size(), m_buildMessages);
}

// One version everywhere: the help dialog's version line and caption say the
// version `numora --version`, `numora-cli --version` and the package say.
TEST_F(HelpTest, TheDialogSaysTheVersionTheProgramAndThePackageSay) {
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    // The space after the number makes the match end there: "Ver1.21 " is not found in a title
    // that says Ver1.210.
    EXPECT_TRUE(dlg.windowTitle().contains(U("Ver") + NUMORA_VERSION + " ")) << dlg.windowTitle().toStdString();
    EXPECT_EQ(dlg.findChild<QLabel*>("Version")->text(), U("Numora Version ") + NUMORA_VERSION);
  }));
}

// The version line gives the date of the data loaded: the sources' README's
// (the sample's source date), then an import's, which also gets its line.
TEST_F(HelpTest, TheVersionLineGivesTheDateOfTheDataLoaded) {
  // Written after the program has started, so the expected date shows that the README need not be
  // there at the start. Of its two dates the later, 2026-02-25, is expected, written 2026/2/25
  // without leading zeros.
  Work("README.md", "- a.txt last changed in 4d36f35 2025-08-13\n- b.txt last changed in 865d394 2026-02-25\n");
  QString version;
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) { version = dlg.findChild<QLabel*>("Version")->text(); }));
  EXPECT_EQ(version, U("Numora Version 1.21  2026/2/25 データ更新"));
  // The import's date, 2026-10-01, is later than the README's and takes its place on the version
  // line. The second line gives the same date in the file's own form. The dialog is opened anew
  // because each opening makes its own text.
  Work("designated.txt", "kind,090,2026-10-01\r\n");
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) { version = dlg.findChild<QLabel*>("Version")->text(); }));
  EXPECT_EQ(version, U("Numora Version 1.21  2026/10/1 データ更新\n公式データ: 2026-10-01 時点"));
}

// The path is index, second, back to index, forward to second. At both ends the button is pressed
// once more, and neither the page nor the open dialog may change.
TEST_F(HelpTest, BackAndForwardMoveThroughTheHistoryAndDoNothingAtItsEnds) {
  WriteHelp();
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    CHelpView& view = *dlg.GetHelpView();
    // Nowhere to go yet, either way.
    Press(dlg.GetBackButton());
    Press(dlg.GetForwardButton());
    EXPECT_EQ(view.source(), Page("index.html"));
    EXPECT_EQ(QApplication::activeModalWidget(), &dlg);

    // A followed link is the first step in the history. Forward still has nowhere to go, as only a
    // step back makes a forward one.
    ClickLink(view, "second.html");
    EXPECT_EQ(view.source(), Page("second.html"));
    EXPECT_EQ(Heading(view), U("二ページ目"));
    Press(dlg.GetForwardButton());
    EXPECT_EQ(view.source(), Page("second.html"));

    Press(dlg.GetBackButton());
    EXPECT_EQ(view.source(), Page("index.html"));
    EXPECT_EQ(Heading(view), U("一ページ目"));
    Press(dlg.GetBackButton());
    EXPECT_EQ(view.source(), Page("index.html"));

    Press(dlg.GetForwardButton());
    EXPECT_EQ(view.source(), Page("second.html"));
    Press(dlg.GetForwardButton());
    EXPECT_EQ(view.source(), Page("second.html"));
    EXPECT_EQ(QApplication::activeModalWidget(), &dlg);
  }));
  // The next opening starts a new history.
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    // The dialog before was left on the second page with a step back available; neither may carry
    // over.
    EXPECT_EQ(dlg.GetHelpView()->source(), Page("index.html"));
    EXPECT_FALSE(dlg.GetHelpView()->isBackwardAvailable());
  }));
  EXPECT_EQ(m_messages.size(), m_buildMessages);
}

TEST_F(HelpTest, TheDialogFitsTheScreenKeepsTheTemplatesArrangementAndTheViewFillsItAfterEveryResize) {
  WriteHelp();
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    CHelpView& view = *dlg.GetHelpView();
    // Dialog units depend on the font, so they are reckoned from the dialog's own font and the
    // expected pixels hold whatever font the desktop gives.
    const DialogUnits du(dlg.font());
    // The template's size where the screen has room for it, never more.
    const QRect screen = dlg.screen()->availableGeometry();
    // These are upper bounds because a small screen shrinks the dialog. The exact size is demanded
    // further down, and only where the screen is at least 48 pixels higher than the template.
    EXPECT_LE(dlg.width(), du.X(302));
    EXPECT_LE(dlg.height(), du.Y(315));
    EXPECT_TRUE(screen.contains(dlg.frameGeometry())) << dlg.frameGeometry().height() << " > " << screen.height();
    if (du.Y(315) + 48 <= screen.height()) {
      EXPECT_EQ(dlg.size(), QSize(du.X(302), du.Y(315)));
    }

    auto widget = [&](const char* name) { return dlg.findChild<QLabel*>(name)->geometry(); };
    // Reads the geometry afresh at each call, so the same rules are checked at the first size and
    // after each resize. QRect::right() and bottom() name the last pixel inside, hence the "- 1"
    // in the gaps: a button ending at pixel 49 and one starting at 56 are 6 pixels apart.
    const auto checkArrangement = [&] {
      const QRect ok = dlg.GetOkButton()->geometry();
      const QRect back = dlg.GetBackButton()->geometry();
      const QRect forward = dlg.GetForwardButton()->geometry();
      // The template's order: icon, version and OK across the top; back,
      // forward and the two addresses below; the view below those.
      EXPECT_LT(widget("Icon").right(), ok.left());
      EXPECT_EQ(ok.right(), dlg.width() - du.X(7) - 1);
      EXPECT_EQ(ok.top(), du.Y(7));
      EXPECT_EQ(back.left(), du.X(7));
      EXPECT_EQ(back.top() - ok.bottom() - 1, du.Y(10));
      EXPECT_EQ(forward.left() - back.right() - 1, du.X(6));
      EXPECT_EQ(forward.top(), back.top());
      EXPECT_EQ(widget("Email").left() - forward.right() - 1, du.X(12));
      EXPECT_LT(widget("Email").bottom(), widget("Homepage").top());
      EXPECT_GE(back.width(), du.X(26));
      EXPECT_GE(back.height(), du.Y(22));
      // The view fills the dialog below the buttons, to the template's margins.
      EXPECT_EQ(view.geometry().top() - back.bottom() - 1, du.Y(8));
      EXPECT_EQ(view.geometry().left(), du.X(7));
      EXPECT_EQ(view.geometry().right(), dlg.width() - du.X(7) - 1);
      EXPECT_EQ(view.geometry().bottom(), dlg.height() - du.Y(7) - 1);
    };
    checkArrangement();

    // The view takes up the whole change of the dialog, as the controls above it keep their size.
    // Both steps are measured from this first size: 100 and 100 larger, then 150 and 130 smaller,
    // which comes to 50 and 30 below the start.
    const QSize before = view.size();
    dlg.resize(dlg.width() + 100, dlg.height() + 100);
    Idle();
    EXPECT_EQ(view.size(), before + QSize(100, 100));
    checkArrangement();
    dlg.resize(dlg.width() - 150, dlg.height() - 130);
    Idle();
    EXPECT_EQ(view.size(), before - QSize(50, 30));
    checkArrangement();
    // Smaller than its controls need: the dialog stops at its least size.
    dlg.resize(10, 10);
    Idle();
    EXPECT_GE(dlg.width(), dlg.GetOkButton()->geometry().right());
    EXPECT_LE(view.geometry().bottom(), dlg.height());
  }));
}

// The help dialog's first size on work areas with a panel, at 100, 150 and
// 200 %: the whole frame, title bar included, fits the work area, however
// Qt rounded the work area and the frame to its own pixels.
TEST(FitWindowInto, TheWholeFrameFitsTheWorkAreaAtEveryScale) {
  struct Screen {
    int width, height, panel;  // device pixels
  };
  const Screen screens[] = {{1366, 768, 40}, {1920, 1080, 40}, {1920, 1080, 0}, {1366, 768, 0}};
  // The frame in device pixels: openbox's title bar and borders, and a
  // larger one.
  const QSize frames[] = {{2, 24}, {10, 38}};
  // Runs each screen with five scales, two frames and both ways of rounding, 80 cases in all. The
  // sizes start in device pixels, are turned into Qt's logical pixels for FitWindowInto(), and the
  // result is turned back to be compared with the real work area.
  for (const Screen& screen : screens) {
    for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0}) {
      for (const QSize& frameDevice : frames) {
        for (const bool roundUp : {false, true}) {
          // Stands for the two ways a logical size can come out. 728 device pixels at 1.5 are
          // 485.33 logical ones, given as 485 or 486; 486 would be 729 device pixels, one more
          // than there are, so a size that just fits the logical area can still be too large.
          const auto logical = [&](int device) {
            return roundUp ? qCeil(device / ratio) : qFloor(device / ratio);
          };
          const QSize workDevice(screen.width, screen.height - screen.panel);
          const QSize work(logical(workDevice.width()), logical(workDevice.height()));
          const QSize frame(logical(frameDevice.width()), logical(frameDevice.height()));
          // Much larger than any work area: 302 by 315 dialog units of a
          // large font.
          const QSize fitted = FitWindowInto(QSize(4000, 4000), frame, work, ratio);
          // Rounds up and adds the frame's true device size, the worst case for the fit. With a
          // height of 462 at 1.5 and a frame of 24, the window takes 693 + 24 = 717 device pixels.
          const int heightDevice = qCeil(fitted.height() * ratio) + frameDevice.height();
          const int widthDevice = qCeil(fitted.width() * ratio) + frameDevice.width();
          const std::string at = std::to_string(screen.width) + "x" + std::to_string(screen.height) + " panel " +
                                 std::to_string(screen.panel) + " at " + std::to_string(ratio) +
                                 (roundUp ? " rounded up" : " rounded down");
          // The upper limit is the device height itself. With the lower one that follows, the
          // height is held within a narrow band: at 1.5 on a 728 pixel work area it must come to
          // between 719 and 728, as 2 * 3 + 3 = 9 may be lost.
          EXPECT_LE(heightDevice, workDevice.height()) << at;
          EXPECT_LE(widthDevice, workDevice.width()) << at;
          // And it uses the room: no more than three device pixels and a
          // rounding are given away.
          EXPECT_GE(heightDevice, workDevice.height() - 2 * qCeil(2 * ratio) - 3) << at;
        }
      }
    }
  }
  // A window that fits keeps the size it asks for.
  EXPECT_EQ(FitWindowInto(QSize(453, 511), QSize(2, 24), QSize(1920, 1040), 1.0), QSize(453, 511));
  // Here the sizes are logical: 511 + 16 = 527 is well within 693, so the scale alone must not
  // shrink a window.
  EXPECT_EQ(FitWindowInto(QSize(453, 511), QSize(2, 16), QSize(1280, 693), 1.5), QSize(453, 511));
  // The 150 % case met on a desktop: 1040 device pixels of work area.
  EXPECT_LE(qCeil(FitWindowInto(QSize(600, 800), QSize(1, 16), QSize(1280, 694), 1.5).height() * 1.5) + 24, 1040);
}

// Gives the frame's new top left corner. The frame's size never changes, and a frame already
// inside stays where it is.
TEST(KeepFrameInside, AFrameOverTheEdgeMovesInAndAFrameTooLargeKeepsItsTitleBarOnTheArea) {
  const QRect work(0, 0, 1920, 1040);
  EXPECT_EQ(KeepFrameInside(QRect(100, 100, 500, 600), work), QPoint(100, 100));
  // The frame would end at 700 + 600 = 1300, below the area's 1040, so it moves up to 1040 - 600 =
  // 440. The left edge, which fits, is left alone.
  EXPECT_EQ(KeepFrameInside(QRect(100, 700, 500, 600), work), QPoint(100, 440));
  EXPECT_EQ(KeepFrameInside(QRect(-20, -5, 500, 600), work), QPoint(0, 0));
  EXPECT_EQ(KeepFrameInside(QRect(1800, 100, 500, 600), work), QPoint(1420, 100));
  // Lining up the bottom edges would put the top at 1040 - 1200 = -160. The top edge goes first,
  // so the frame starts at 0 and runs over at the bottom.
  EXPECT_EQ(KeepFrameInside(QRect(100, 100, 500, 1200), work), QPoint(100, 0));
  // The area starts at 40, below a panel at the top. The limit is the area's own corner, not the
  // screen's zero.
  EXPECT_EQ(KeepFrameInside(QRect(10, 10, 100, 100), QRect(0, 40, 1366, 728)), QPoint(10, 40));
}

TEST_F(HelpTest, AMissingPageShowsWhichFileWasSoughtAndWhereThePagesComeFromWithoutAMessage) {
  // WriteHelp() is not called, so there is no index.html to find. The text must give the full
  // path, and the history buttons must do nothing, with no page to move to.
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    EXPECT_TRUE(dlg.isVisible());
    const QString text = dlg.GetHelpView()->toPlainText();
    EXPECT_TRUE(text.contains(QString::fromStdString(WorkPath("help/index.html")))) << text.toStdString();
    EXPECT_TRUE(text.contains(U("ヘルプのページはプログラムに付いています"))) << text.toStdString();
    Press(dlg.GetBackButton());
    Press(dlg.GetForwardButton());
    EXPECT_EQ(QApplication::activeModalWidget(), &dlg);
  }));
  EXPECT_EQ(m_messages.size(), m_buildMessages);
}

// A data directory whose path holds markup: the text names it as it is.
class HelpInAMarkupFolder : public HelpTest {
 protected:
  // Calls AppTest::SetUp() and not HelpTest's, which would start the program before the current
  // directory has changed. The folder, the source files in it and the change of directory must all
  // be in place before Start().
  void SetUp() override {
    AppTest::SetUp();
    const std::filesystem::path work = m_dir.Path() / "work";
    // The slashes of the end tags separate folders in a path, so this is three folders, one in
    // another, and create_directories() has to make each. Joined again, the path reads as the
    // whole markup.
    m_folder = work / "<b>bold</b><a href=\"mailto:x@evil.example\">x</a>";
    std::filesystem::create_directories(m_folder);
    for (const char* name : {"carrier.txt", "ntt.txt", "mobile.txt"}) std::filesystem::copy(work / name, m_folder);
    std::filesystem::current_path(m_folder);
    ASSERT_TRUE(Start());
    m_buildMessages = m_messages.size();
  }
  std::filesystem::path m_folder;
};

TEST_F(HelpInAMarkupFolder, TheMissingPageTextShowsThePathAsText) {
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    const QString text = dlg.GetHelpView()->toPlainText();
    EXPECT_TRUE(text.contains(QString::fromStdString((m_folder / "help" / "index.html").string()))) << text.toStdString();
    // Had the path been taken as markup, the document would hold a link and toHtml() would write
    // it as "<a href". Taken as text, its angle bracket comes out escaped and does not match.
    EXPECT_FALSE(dlg.GetHelpView()->toHtml().contains("<a href"));
  }));
}

// Pages the view must not load or lay out: each shows the missing-page text
// in time, and the dialog goes on.
struct RefusedPage {
  // Also becomes the last part of the test's name, so it has to be unique and made of letters,
  // digits and underscores.
  const char* name;
  // Creates index.html, in whatever form, in the help folder it is given, which already exists by
  // then.
  std::function<void(const std::filesystem::path& help)> make;
};

// GoogleTest finds this by its name and uses it when it prints the parameter, which has no
// readable form of its own.
void PrintTo(const RefusedPage& c, std::ostream* os) { *os << c.name; }

// Nested(2, "<div>", "</div>") gives two opening tags, "deep" and two closing ones inside html and
// body. An empty `close` leaves the elements open. The word "deep" is what tests look for to tell
// whether the page was shown.
std::string Nested(int levels, const char* open, const char* close) {
  std::string page = "<html><body>";
  for (int i = 0; i < levels; ++i) page += open;
  page += "deep";
  for (int i = 0; i < levels; ++i) page += close;
  return page + "</body></html>";
}

// Writes by length and in binary, so zero bytes, as in a UTF-16 page, go through unchanged. The
// stream is a temporary and closes at the end of the statement, so the file is complete on return.
void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class RefusedPages : public HelpTest, public ::testing::WithParamInterface<RefusedPage> {};

// Opening a FIFO for reading normally waits until something opens it for writing, so a view that
// simply opened the page would hang the dialog. CFifoRescue is set up before the dialog opens, and
// at the end it must not have been needed.
TEST_P(RefusedPages, ShowTheMissingPageTextAndTheDialogGoesOn) {
  const std::filesystem::path help = m_dir.Path() / "work" / "help";
  std::filesystem::create_directories(help);
  GetParam().make(help);
  CFifoRescue rescue({(help / "index.html").string()});
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    const QString text = dlg.GetHelpView()->toPlainText();
    EXPECT_TRUE(text.contains(QString::fromStdString(WorkPath("help/index.html")))) << text.toStdString();
    EXPECT_TRUE(text.contains(U("ヘルプのページはプログラムに付いています")));
    EXPECT_FALSE(text.contains("deep"));
    EXPECT_EQ(QApplication::activeModalWidget(), &dlg);
  }));
  EXPECT_FALSE(rescue.Rescued()) << "the window waited on a FIFO";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RefusedPages,
    ::testing::Values(
        RefusedPage{"Fifo", [](const std::filesystem::path& help) { ::mkfifo((help / "index.html").c_str(), 0644); }},
        RefusedPage{"Folder", [](const std::filesystem::path& help) { std::filesystem::create_directory(help / "index.html"); }},
        RefusedPage{"NestedTables",
                    [](const std::filesystem::path& help) {
                      // Three elements a level make 9000 open elements at the deepest point, and
                      // 3000 tables one in another.
                      WriteFile(help / "index.html", Nested(3000, "<table><tr><td>", "</td></tr></table>"));
                    }},
        RefusedPage{"UnclosedNestedTables",
                    [](const std::filesystem::path& help) {
                      // The same depth without any end tags, so the depth must be told from the
                      // opening tags alone.
                      WriteFile(help / "index.html", Nested(3000, "<table><tr><td>", ""));
                    }},
        // Each table within a table doubles the time of the layout.
        RefusedPage{"TwentyFiveNestedTables",
                    [](const std::filesystem::path& help) {
                      WriteFile(help / "index.html", Nested(25, "<table><tr><td>", "</td></tr></table>"));
                    }},
        RefusedPage{"NestedDivsInUtf16",
                    [](const std::filesystem::path& help) {
                      // 500 levels of div, in an encoding where the tags are not found by looking
                      // for their ASCII bytes: the page has to be decoded before its depth can be
                      // counted.
                      const QString page = QString::fromStdString(Nested(500, "<div>", "</div>"));
                      QByteArray bytes("\xFF\xFE");
                      // Each UTF-16 unit is two bytes, hence the doubled size. The units are
                      // copied in the machine's byte order, which agrees with the FF FE mark
                      // before them on a little-endian machine.
                      bytes.append(reinterpret_cast<const char*>(page.utf16()), page.size() * 2);
                      WriteFile(help / "index.html", std::string_view(bytes.constData(), bytes.size()));
                    }},
        RefusedPage{"OverAMegabyte",
                    [](const std::filesystem::path& help) {
                      // The spaces alone are 1,048,576 bytes, so the tags around them take the
                      // page over that size. It is hardly nested at all, so its size is the one
                      // thing against it.
                      WriteFile(help / "index.html", "<html><body><p>deep</p>" + std::string(1 << 20, ' ') + "</body></html>");
                    }}),
    [](const ::testing::TestParamInfo<RefusedPage>& info) { return std::string(info.param.name); });

// A folder beside the help folder whose name begins with the same letters
// (help2 beside help) is outside it: none of its pages or pictures load.
TEST_F(HelpTest, AFolderBesideTheHelpFolderWithALongerNameIsOutsideIt) {
  WriteHelp();
  std::filesystem::create_directories(m_dir.Path() / "work" / "help2");
  Work("help2/page.html", "<html><body><h1>help2</h1></body></html>");
  Work("help2/logo.png", "not a picture either way");
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    CHelpView& view = *dlg.GetHelpView();
    // This resolves to work/help2/page.html, which as a plain string begins with work/help. The
    // folder test must compare whole path parts, for the relative address here and the absolute
    // one after it.
    EXPECT_TRUE(view.loadResource(QTextDocument::HtmlResource, QUrl("../help2/page.html")).isNull());
    EXPECT_TRUE(view.loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile(QString::fromStdString(
                                                                   WorkPath("help2/page.html"))))
                    .isNull());
    // The picture is asked for as a style sheet, so its raw bytes would come back if it were read.
    // As an image it would fail to decode anyway and prove nothing.
    EXPECT_EQ(view.loadResource(QTextDocument::StyleSheetResource, QUrl("../help2/logo.png")).toByteArray(), "");
    // The folder's own pages still load.
    EXPECT_FALSE(view.loadResource(QTextDocument::HtmlResource, QUrl("second.html")).isNull());
  }));
}

TEST_F(HelpTest, PicturesStyleSheetsAndLinkedPagesThatAreNoRegularFilesAreNotLoaded) {
  WriteHelp();
  const std::filesystem::path help = m_dir.Path() / "work" / "help";
  // A picture named by its absolute path, and one beside the current
  // directory, as Qt would read them itself.
  const std::string outside = WorkPath("outside.png");
  // The four pictures are one relative to the page, the same one by its absolute path, one outside
  // the folder by its absolute path, and cwd.png, which exists in the current directory but not
  // beside the page.
  Work("help/index.html",
       "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body><h1>目次</h1>"
       "<p><img src=\"logo.png\"><img src=\"" + help.string() + "/logo.png\"><img src=\"" + outside +
           "\"><img src=\"cwd.png\"></p><p><a href=\"fifo.html\">fifo</a></p></body></html>");
  // All are FIFOs, so an attempt to read one while the page is laid out would stall the dialog and
  // not merely give an empty picture.
  for (const char* name : {"style.css", "logo.png", "fifo.html"}) ::mkfifo((help / name).c_str(), 0644);
  ::mkfifo(outside.c_str(), 0644);
  ::mkfifo(WorkPath("cwd.png").c_str(), 0644);
  CFifoRescue rescue({(help / "style.css").string(), (help / "logo.png").string(), (help / "fifo.html").string(),
                      outside, WorkPath("cwd.png")});
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    CHelpView& view = *dlg.GetHelpView();
    EXPECT_EQ(Heading(view), U("目次"));
    // A picture that is not loaded is replaced by an image of one pixel, and a style sheet by
    // empty data.
    EXPECT_EQ(view.loadResource(QTextDocument::ImageResource, QUrl("logo.png")).value<QImage>().size(), QSize(1, 1));
    EXPECT_EQ(view.loadResource(QTextDocument::StyleSheetResource, QUrl("style.css")).toByteArray(), "");
    // A refused page still counts as a step: the missing-page text names fifo.html, and Back
    // returns to the index.
    ClickLink(view, "fifo.html");
    EXPECT_TRUE(view.toPlainText().contains(QString::fromStdString(WorkPath("help/fifo.html"))));
    Press(dlg.GetBackButton());
    EXPECT_EQ(Heading(view), U("目次"));
  }));
  EXPECT_FALSE(rescue.Rescued()) << "the window waited on a FIFO";
}

TEST_F(HelpTest, APageNestedAsDeepAsRealPagesShowsWhole) {
  std::filesystem::create_directories(m_dir.Path() / "work" / "help");
  // With html and body these are 26, 92 and 92 elements deep, the first with 8 tables one in
  // another. Each page overwrites index.html and is read by a newly opened dialog. The text is
  // trimmed because the lists and tables may add white space around it.
  for (const std::string& page : {Nested(8, "<table><tr><td>", "</td></tr></table>"),
                                   Nested(90, "<div>", "</div>"), Nested(45, "<ul><li>", "</li></ul>")}) {
    Work("help/index.html", page);
    EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) { EXPECT_EQ(dlg.GetHelpView()->toPlainText().trimmed(), "deep"); }));
  }
}

// The counts are the greatest depths reached, not totals: two lists one after the other count as
// one level of list, not two.
struct NestingCase {
  const char* html;
  int elements;
  int tables;
};

TEST(HelpViewNesting, CountsAsHtmlNestsWithImpliedEndsVoidElementsCommentsAndScripts) {
  // A new p ends the open one, and li, dt, dd, tr and td do likewise, so "<p>a<p>b" is 1 deep.
  // Void and self-closed elements add nothing, and stray end tags take nothing away. A ">" in a
  // quoted attribute does not end the tag, and tags inside comments and scripts do not count.
  const NestingCase cases[] = {
      {"", 0, 0},
      {"text < 3 and 4 > 2", 0, 0},
      {"<html><body><p>a</p></body></html>", 3, 0},
      {"<p>a<p>b<p>c<p>d", 1, 0},
      {"<ul><li>a<li>b<li>c</ul><ul><li>d</ul>", 2, 0},
      {"<dl><dt>a<dd>b<dt>c<dd>d</dl>", 2, 0},
      {"<table><tr><td>1<td>2<tr><th>3<td>4</table>", 3, 1},
      {"<table><tr><td><table><tr><td>x</table></table><table><tr><td>", 6, 2},
      {"<br><img src=\"a.png\"><hr/><meta charset=utf-8><span/>", 0, 0},
      {"<a title=\"1 > 0\" href='x>y'><b>x</b></a>", 2, 0},
      {"<!DOCTYPE html><!-- <div><div><div> --><div></div>", 1, 0},
      {"<script>if (a<b) { '<div><div>' }</script><div>", 1, 0},
      {"<div></span></span><div></div></div>", 2, 0},
      {"<DIV><Div>x</DIV><TABLE>", 2, 1},
  };
  for (const NestingCase& c : cases) {
    // The bounds of 100 lie far above the depths in the list, so counting never stops early here.
    const CHelpView::CNesting nesting = CHelpView::Nesting(QString::fromUtf8(c.html), {100, 100});
    EXPECT_EQ(nesting.elements, c.elements) << c.html;
    EXPECT_EQ(nesting.tables, c.tables) << c.html;
  }
  // Counting stops once above a bound.
  EXPECT_EQ(CHelpView::Nesting(QString::fromStdString(Nested(100000, "<div>", "")), {100, 8}).elements, 101);
  // The ninth table is the first above the bound of 8, so the count ends at 9 and not at 100. The
  // elements, 11 by then with html and body, are still below their own bound.
  EXPECT_EQ(CHelpView::Nesting(QString::fromStdString(Nested(100, "<table>", "")), {100, 8}).tables, 9);
}

// The dialog is opened anew for each way of closing it, since the one before is gone.
TEST_F(HelpTest, OkEscapeAndTheCloseBoxCloseIt) {
  WriteHelp();
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    Press(dlg.GetOkButton());
    EXPECT_FALSE(dlg.isVisible());
  }));
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    QTest::keyClick(&dlg, Qt::Key_Return);  // OK is the default button
    Idle();
    EXPECT_FALSE(dlg.isVisible());
  }));
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    // Sent to the button, which has the focus when the dialog opens; the button does not use the
    // key, so it passes on to the dialog.
    QTest::keyClick(dlg.GetOkButton(), Qt::Key_Escape);
    Idle();
    EXPECT_FALSE(dlg.isVisible());
  }));
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    EXPECT_TRUE(dlg.close());
    Idle();
    EXPECT_FALSE(dlg.isVisible());
  }));
}

struct LinkCase {
  const char* name;
  // Must be the same string as in kFirstPage, or ClickLink() finds no link and the case fails.
  const char* href;
  const char* handed;  // the URL handed to the desktop; null: none
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class HelpLinks : public HelpTest, public ::testing::WithParamInterface<LinkCase> {};

// Checks both sides of a click: the view must stay on its page in every case, and the desktop must
// get either exactly one address or none.
TEST_P(HelpLinks, WebAndMailGoToTheDesktopAndNothingElseLeavesTheHelpFolder) {
  const LinkCase& link = GetParam();
  WriteHelp();
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    CHelpView& view = *dlg.GetHelpView();
    ClickLink(view, link.href);
    // The view stays on its page and its history does not grow.
    EXPECT_EQ(view.source(), Page("index.html"));
    EXPECT_EQ(Heading(view), U("一ページ目"));
    EXPECT_FALSE(view.isBackwardAvailable());
    EXPECT_EQ(QApplication::activeModalWidget(), &dlg);
  }));
  if (link.handed == nullptr) {
    // m_mails.front() is evaluated only when the expectation fails, that is, when the list is not
    // empty.
    EXPECT_TRUE(m_mails.empty()) << m_mails.front().toString().toStdString();
  } else {
    // Despite its name the list also holds web addresses. The assertion is fatal because front()
    // needs an entry.
    ASSERT_EQ(m_mails.size(), 1u);
    EXPECT_EQ(m_mails.front().toString(QUrl::FullyEncoded), link.handed);
  }
  EXPECT_EQ(m_messages.size(), m_buildMessages);
}

// Web addresses and mail to one recipient are handed over unchanged. Refused are mail with an
// attachment or two recipients, a web address with a user part (its host is what follows the @),
// other schemes, and files outside the help folder, also when reached through the symlink.
INSTANTIATE_TEST_SUITE_P(
    Links, HelpLinks,
    ::testing::Values(
        LinkCase{"Https", "https://example.jp/page?q=1#top", "https://example.jp/page?q=1#top"},
        LinkCase{"Http", "http://example.jp/", "http://example.jp/"},
        LinkCase{"Mailto", "mailto:support@example.jp", "mailto:support@example.jp"},
        LinkCase{"MailtoWithAttachment", "mailto:support@example.jp?attach=/etc/passwd", nullptr},
        LinkCase{"MailtoTwoRecipients", "mailto:a@example.jp,b@example.jp", nullptr},
        LinkCase{"WebWithUserPart", "https://bank.example@evil.example/", nullptr},
        LinkCase{"FileOutside", "file:///etc/passwd", nullptr}, LinkCase{"JavaScript", "javascript:alert(1)", nullptr},
        LinkCase{"Data", "data:text/html,<h1>x</h1>", nullptr}, LinkCase{"Ftp", "ftp://example.jp/", nullptr},
        LinkCase{"RelativeOutside", "../outside.html", nullptr}, LinkCase{"SymlinkOutside", "escape.html", nullptr}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(HelpTest, ALinkIntoAPageOfTheFolderIsFollowedToItsAnchorAndNothingOutsideIsLoaded) {
  WriteHelp();
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    CHelpView& view = *dlg.GetHelpView();
    // The picture outside the folder was not loaded.
    EXPECT_EQ(view.loadResource(QTextDocument::ImageResource, QUrl("../outside.png")).value<QImage>().size(),
              QSize(1, 1));
    // WriteHelp() did write this page, so a null result means it was refused and not that it was
    // missing.
    EXPECT_TRUE(view.loadResource(QTextDocument::HtmlResource, QUrl("../outside.html")).isNull());
    EXPECT_TRUE(view.loadResource(QTextDocument::HtmlResource, QUrl("http://example.jp/")).isNull());
    EXPECT_FALSE(view.loadResource(QTextDocument::HtmlResource, QUrl("second.html")).isNull());
    ClickLink(view, "second.html#end");
    // The source keeps the "#end" it was followed with, so it is removed for the comparison with
    // the page and checked by itself.
    EXPECT_EQ(view.source().adjusted(QUrl::RemoveFragment), Page("second.html"));
    EXPECT_EQ(view.source().fragment(), "end");
    Press(dlg.GetBackButton());
    EXPECT_EQ(view.source(), Page("index.html"));
  }));
  EXPECT_TRUE(m_mails.empty());
}

TEST_F(HelpTest, TheShippedPagesShowInJapaneseAndLinkToEachOther) {
  // The test relies on there being no help folder yet, so WriteHelp() is not called and the copied
  // pages are the only ones.
  std::filesystem::copy(NUMORA_SAMPLE_DIR "/help", m_dir.Path() / "work" / "help",
                        std::filesystem::copy_options::recursive);
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    CHelpView& view = *dlg.GetHelpView();
    EXPECT_EQ(view.documentTitle(), U("Numora ヘルプ"));
    EXPECT_TRUE(view.toPlainText().contains(U("逆引き検索")));
    ClickLink(view, "list.html");
    EXPECT_EQ(view.source(), Page("list.html"));
    // U+FFFD is what a decoder puts in place of bytes it cannot read, so its absence shows the
    // page was decoded in its own encoding.
    EXPECT_FALSE(view.toPlainText().contains(QChar(0xFFFD)));
    Press(dlg.GetBackButton());
    EXPECT_EQ(view.source(), Page("index.html"));
    Press(dlg.GetForwardButton());
    EXPECT_EQ(view.source(), Page("list.html"));
  }));
  EXPECT_EQ(m_messages.size(), m_buildMessages);
}

// The relative luminance of a colour, and the contrast of two, as the web's
// accessibility guidelines reckon them.
double Luminance(const QColor& colour) {
  // Turns a stored colour value from 0 to 1 into linear light, with a straight line for the
  // darkest values. The weights add up to 1, so white comes to 1 and black to 0.
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}
double Contrast(const QColor& a, const QColor& b) {
  // The lighter of the two goes on top, so the order of the arguments does not matter. The result
  // runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// On a dark palette the shipped pages stay readable: wherever a page sets a
// background (the navigation lines), it sets the text colour too, links
// included, and the two contrast; elsewhere the text takes the palette's.
TEST_F(HelpTest, TheShippedPagesAreReadableOnADarkPalette) {
  std::filesystem::copy(NUMORA_SAMPLE_DIR "/help", m_dir.Path() / "work" / "help",
                        std::filesystem::copy_options::recursive);
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
  // A dark desktop gives every window its palette.
  const QPalette before = QApplication::palette();
  QApplication::setPalette(dark);
  // The palette belongs to the whole application, so it is put back when the test ends, by
  // whatever way it leaves. Otherwise later tests in the same process would run with the dark one.
  struct Restore {
    QPalette palette;
    ~Restore() { QApplication::setPalette(palette); }
  } restore{before};
  EXPECT_TRUE(FromMenu([&](CHelpDlg& dlg) {
    CHelpView& view = *dlg.GetHelpView();
    for (const char* page : {"index.html", "list.html", "data.html", "cli.html"}) {
      view.setSource(Page(page));
      Idle();
      int backgrounds = 0;
      for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        // Tells a background set by the page from one left to the palette. Without one of its own,
        // a block is judged against the palette's Base, the colour behind the view's text.
        const bool own = format.hasProperty(QTextFormat::BackgroundBrush);
        const QColor background = own ? format.background().color() : dark.color(QPalette::Base);
        backgrounds += own ? 1 : 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
          const QTextFragment fragment = it.fragment();
          // White space has no strokes to read, so its colour is of no account.
          if (fragment.text().trimmed().isEmpty()) continue;
          const QTextCharFormat chars = fragment.charFormat();
          if (own) {
            EXPECT_TRUE(chars.hasProperty(QTextFormat::ForegroundBrush))
                << page << ": \"" << fragment.text().toStdString() << "\" on a background of its own";
          }
          // The colour the text is drawn in: the page's own if it sets one, otherwise the
          // palette's for links or for text. Plain text here is 0xe0 grey on 0x1e grey, a contrast
          // of about 12.6, well above the 4.5 asked for.
          const QColor text = chars.hasProperty(QTextFormat::ForegroundBrush)
                                  ? chars.foreground().color()
                                  : (chars.isAnchor() ? dark.color(QPalette::Link) : dark.color(QPalette::Text));
          EXPECT_GE(Contrast(text, background), 4.5) << page << ": \"" << fragment.text().toStdString() << "\"";
        }
      }
      // Without this, a page where no block has a background would pass without the check on its
      // text colours ever having run.
      EXPECT_GE(backgrounds, 1) << page << ": the navigation line";
    }
  }));
}

}  // namespace
}  // namespace numora::test
