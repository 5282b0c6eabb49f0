// The reverse-search dialog, opened as the user opens it (menu, toolbar) and
// driven while it runs modally over the main window: the carrier list, the
// searches and their rows behind the dialog, Enter and Escape, and the
// number box that is not polled meanwhile.
#include <QAbstractItemView>
#include <QAction>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <QStatusBar>

#include "app_fixture.h"
#include "command_table.h"
#include "reverse_search_dlg.h"
#include "text_codec.h"
#include "ui_font.h"

namespace numora::test {
namespace {

using namespace numora::commands;

// Carriers in an order no sorting gives, a name twice, an empty name and a
// name whose last byte is no Shift-JIS.
const std::string kInvalidName = "Bad\x85\x40";

class ReverseSearchTest : public AppTest {
 protected:
  void WriteSources() override {
    Work("carrier.txt", Sj("D,NTTドコモ,携帯電話,docomo.ne.jp\r\n"
                           "E,,PHS,\r\n"
                           "A,ａｕ,携帯電話,ezweb.ne.jp\r\n"
                           "K,NTTドコモ,携帯電話(関西),\r\n") +
                            "Q," + kInvalidName + ",Pager,\r\n");
    Work("ntt.txt", Sj("03,東京都\r\n045,神奈川県横浜市\r\n0451,神奈川県横浜市\r\n0467,神奈川県藤沢市\r\n"));
    Work("mobile.txt", Sj("0901,D\r\n0701,D\r\n0902,K\r\n0903,A\r\n0905,E\r\n0906,Q\r\n"));
  }

  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start());
  }

  // Opens the dialog from the menu item and runs `drive` while it is open.
  bool FromMenu(const std::function<void(CReverseSearchDlg&)>& drive) {
    return WhileModal<CReverseSearchDlg>([this] { Frame().GetAction(ID_REVERSE_SEARCH)->trigger(); }, drive);
  }

  // Types `text` into the dialog's box as an input method commits it.
  static void TypeInto(CReverseSearchDlg& dlg, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(dlg.GetNameBox()->lineEdit(), &commit);
    Idle();
  }

  static void Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    Idle();
  }

  // Rows as "number|name|data", in the list's order.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < Doc().GetEntryCount(); ++i) {
      const CResultEntry entry = Doc().GetEntry(i);
      rows.push_back(entry.m_strNumber + "|" + entry.m_strName + "|" + entry.m_strData);
    }
    return rows;
  }
  std::string Row(std::string_view utf8) { return Sj(utf8); }
};

TEST_F(ReverseSearchTest, OpensFromTheMenuAndTheToolbarCentredFixedInSizeWithItsTexts) {
  const QRect main = Frame().frameGeometry();
  auto check = [&](CReverseSearchDlg& dlg) {
    EXPECT_EQ(dlg.windowTitle(), U("逆引き検索"));
    EXPECT_TRUE(dlg.isModal());
    EXPECT_EQ(dlg.parentWidget(), &Frame());
    // Not resizable.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowContextHelpButtonHint);
    // Centred over the main window, unless the screen's edge is in the way.
    const QRect screen = dlg.screen()->availableGeometry();
    if (screen.contains(QRect(main.center() - QPoint(dlg.width() / 2, dlg.height() / 2), dlg.frameGeometry().size()))) {
      EXPECT_LE((dlg.frameGeometry().center() - main.center()).manhattanLength(), 2);
    }
    EXPECT_EQ(dlg.GetSearchButton()->text(), U("検索"));
    EXPECT_EQ(dlg.GetCloseButton()->text(), U("終了"));
    EXPECT_FALSE(dlg.GetSearchButton()->isDefault());
    QStringList labels;
    for (QLabel* label : dlg.findChildren<QLabel*>()) labels << label->text();
    EXPECT_EQ(labels, QStringList{U("地域や、事業者名称から電話番号を検索することができます。\n"
                                    "下の三角のボタンをクリックすると携帯事業者の一覧を選択できます。\n"
                                    "「○県○市」のように入力してください。\n"
                                    "区がある場合は、○○市○区と入力してください。")});
    // The focus starts in the box, whose edit field is empty.
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetNameBox());
    EXPECT_EQ(dlg.GetNameBox()->currentText(), QString());
  };
  EXPECT_TRUE(FromMenu(check));

  QToolButton* button = nullptr;
  for (QToolButton* b : Frame().GetToolBar()->findChildren<QToolButton*>()) {
    if (b->defaultAction() == Frame().GetAction(ID_REVERSE_SEARCH)) button = b;
  }
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(WhileModal<CReverseSearchDlg>([&] { QTest::mouseClick(button, Qt::LeftButton); }, check));
}

TEST_F(ReverseSearchTest, TheGuidesLinesBreakWhereTheTemplateBreaksThemAndTheControlsKeepItsOrder) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    const QLabel* guide = dlg.findChild<QLabel*>();
    ASSERT_NE(guide, nullptr);
    const DialogUnits du(dlg.font());
    const QFontMetrics metrics(guide->font());
    const QStringList lines = guide->text().split('\n');
    ASSERT_EQ(lines.size(), 4);
    // Every line whole on one line of its own: nothing wraps, nothing is cut.
    EXPECT_FALSE(guide->wordWrap());
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), guide->contentsRect().width());
    EXPECT_GE(guide->contentsRect().height(), 4 * metrics.lineSpacing());
    EXPECT_TRUE(dlg.rect().contains(guide->geometry()));
    EXPECT_GE(guide->width(), du.X(210));
    // The guide, then the box, then the two buttons side by side.
    const QRect box = dlg.GetNameBox()->geometry();
    const QRect search = dlg.GetSearchButton()->geometry();
    const QRect close = dlg.GetCloseButton()->geometry();
    EXPECT_EQ(guide->geometry().topLeft(), QPoint(du.X(7), du.Y(5)));
    EXPECT_EQ(box.top() - guide->geometry().bottom() - 1, du.Y(14));
    EXPECT_GE(box.width(), du.X(205));
    EXPECT_GT(search.top(), box.bottom());
    EXPECT_EQ(search.top(), close.top());
    EXPECT_LT(search.right(), close.left());
    EXPECT_GE(search.width(), du.X(50));
    EXPECT_GE(search.height(), du.Y(20));
    // The template's gaps beside the buttons, in proportion (40 : 30 : 40).
    const int left = search.left() - du.X(7);
    const int middle = close.left() - search.right() - 1;
    EXPECT_NEAR(middle * 40.0 / 30.0, left, 3.0);
    EXPECT_TRUE(dlg.rect().contains(close));
  }));
}

TEST_F(ReverseSearchTest, CtrlROpensNothingWhereverTheFocusIs) {
  for (QWidget* target : {static_cast<QWidget*>(&View()), static_cast<QWidget*>(&Box())}) {
    target->setFocus();
    EXPECT_FALSE(WhileModal<CReverseSearchDlg>(
        [&] {
          QTest::keyClick(target, Qt::Key_R, Qt::ControlModifier);
          Idle();
        },
        [](CReverseSearchDlg&) {}));
  }
}

TEST_F(ReverseSearchTest, TheCarrierListIsTheTableInOrderWithTwinsAndTheEmptyName) {
  for (int opening = 0; opening < 2; ++opening) {
    EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
      QStringList items;
      for (int i = 0; i < dlg.GetNameBox()->count(); ++i) items << dlg.GetNameBox()->itemText(i);
      EXPECT_EQ(items,
                (QStringList{U("NTTドコモ"), QString(), U("ａｕ"), U("NTTドコモ"), platform::FromCp932(kInvalidName)}));
      // Each opening starts afresh: nothing typed last time is kept.
      EXPECT_EQ(dlg.GetNameBox()->currentText(), QString());
      TypeInto(dlg, U("東京都"));
    }));
  }
}

TEST_F(ReverseSearchTest, AChosenCarrierListsItsPrefixesBehindTheDialogWhichStaysOpen) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    // Picked from the open drop-down list with the mouse.
    QComboBox* box = dlg.GetNameBox();
    box->showPopup();
    Idle();
    QAbstractItemView* list = box->view();
    const QRect item = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    Idle();
    ASSERT_EQ(box->currentText(), U("ａｕ"));
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Rows(), (std::vector<std::string>{Row("0903|ａｕ|携帯電話")}));
    EXPECT_EQ(View().model()->rowCount(), 1);
    EXPECT_TRUE(dlg.isVisible());
    // The first of two carriers of the same name is the one searched.
    box->setCurrentIndex(3);
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Rows(), (std::vector<std::string>{Row("0903|ａｕ|携帯電話"), Row("0901|NTTドコモ|携帯電話"),
                                                Row("0701|NTTドコモ|携帯電話")}));
    EXPECT_EQ(View().model()->rowCount(), 3);
    EXPECT_EQ(box->currentText(), U("NTTドコモ"));
    EXPECT_EQ(box->count(), 5);
    EXPECT_TRUE(dlg.isVisible());
  }));
}

TEST_F(ReverseSearchTest, SearchingTwiceAddsTheRowsTwice) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    TypeInto(dlg, U("東京都"));
    Click(dlg.GetSearchButton());
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Rows(), (std::vector<std::string>{Row("03|東京都|"), Row("03|東京都|")}));
  }));
}

TEST_F(ReverseSearchTest, TheEmptyTextFindsTheCarrierWithTheEmptyName) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0905||PHS"}));
  }));
}

TEST_F(ReverseSearchTest, ARegionWithAWardAddedFallsBackToItsLongestLeadingKeyKeepingTheTypedText) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    TypeInto(dlg, U("神奈川県横浜市中区"));
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Rows(), (std::vector<std::string>{Row("045|神奈川県横浜市中区|"), Row("0451|神奈川県横浜市中区|")}));
    // Nothing leading is a key: no rows, no message.
    dlg.GetNameBox()->clearEditText();
    TypeInto(dlg, U("北海道"));
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Doc().GetEntryCount(), 2);
    EXPECT_EQ(m_messages.size(), 2u);  // the two build notices only
  }));
}

TEST_F(ReverseSearchTest, ATypedCarrierNameMatchesOnlyInItsOwnCase) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    // Letters in another case (half- and full-width) are another name:
    // searched as typed, they find nothing.
    for (const char* typed : {"nttドコモ", "Nttドコモ", "ＡＵ", "Ａｕ"}) {
      dlg.GetNameBox()->clearEditText();
      TypeInto(dlg, U(typed));
      Click(dlg.GetSearchButton());
      EXPECT_EQ(Doc().GetEntryCount(), 0) << typed;
    }
    // The name as the table spells it finds the carrier's prefixes.
    dlg.GetNameBox()->clearEditText();
    TypeInto(dlg, U("ａｕ"));
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Rows(), (std::vector<std::string>{Row("0903|ａｕ|携帯電話")}));
    dlg.GetNameBox()->clearEditText();
    TypeInto(dlg, U("NTTドコモ"));
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Rows(), (std::vector<std::string>{Row("0903|ａｕ|携帯電話"), Row("0901|NTTドコモ|携帯電話"),
                                                Row("0701|NTTドコモ|携帯電話")}));
  }));
}

TEST_F(ReverseSearchTest, ANameThatIsNoValidShiftJisIsSearchedWithTheTablesOwnBytes) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    dlg.GetNameBox()->setCurrentIndex(4);
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0906|" + kInvalidName + "|Pager"}));
  }));
}

// A carrier chosen from the list and then edited in the box: the edited
// text is what is searched, not the chosen item's bytes.
TEST_F(ReverseSearchTest, AChosenNameEditedInTheBoxSearchesTheEditedText) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    QComboBox* box = dlg.GetNameBox();
    box->setCurrentIndex(2);  // ａｕ
    ASSERT_EQ(box->currentIndex(), 2);
    box->lineEdit()->selectAll();
    TypeInto(dlg, U("東京都"));
    ASSERT_EQ(box->currentText(), U("東京都"));
    Click(dlg.GetSearchButton());
    // 03, 東京都 (93 8C 8B 9E 93 73), no data.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"03|\x93\x8C\x8B\x9E\x93\x73|"}));
    // The chosen item with a character added is no name and no region.
    box->setCurrentIndex(4);
    box->lineEdit()->end(false);
    TypeInto(dlg, U("X"));
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Doc().GetEntryCount(), 1);
  }));
}

TEST_F(ReverseSearchTest, EnterSearchesAndStaysUnlessTheFocusIsOnCloseEscapeAndTheCloseBoxEnd) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    TypeInto(dlg, U("東京都"));
    QTest::keyClick(dlg.GetNameBox()->lineEdit(), Qt::Key_Return);
    Idle();
    EXPECT_EQ(Doc().GetEntryCount(), 1);
    QTest::keyClick(dlg.GetNameBox()->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    Idle();
    EXPECT_EQ(Doc().GetEntryCount(), 2);
    // Enter on "検索" searches too.
    dlg.GetSearchButton()->setFocus();
    QTest::keyClick(dlg.GetSearchButton(), Qt::Key_Return);
    Idle();
    EXPECT_EQ(Doc().GetEntryCount(), 3);
    EXPECT_TRUE(dlg.isVisible());
    // Enter on "終了" presses it; the tab order is box, "検索", "終了".
    dlg.GetNameBox()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dlg.GetSearchButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dlg.GetCloseButton());
    QTest::keyClick(dlg.GetCloseButton(), Qt::Key_Return);
    Idle();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }));
  EXPECT_EQ(Doc().GetEntryCount(), 3);

  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    TypeInto(dlg, U("東京都"));
    QTest::keyClick(dlg.GetNameBox()->lineEdit(), Qt::Key_Escape);
    Idle();
    EXPECT_FALSE(dlg.isVisible());
  }));
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    Click(dlg.GetCloseButton());
    EXPECT_FALSE(dlg.isVisible());
  }));
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    EXPECT_TRUE(dlg.close());  // the close box
    Idle();
    EXPECT_FALSE(dlg.isVisible());
  }));
  EXPECT_EQ(Doc().GetEntryCount(), 3);
}

TEST_F(ReverseSearchTest, TheNumberBoxIsNotPolledWhileTheDialogIsOpen) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    Box().lineEdit()->setText("03");
    Idle();
    QTest::keyClick(dlg.GetNameBox()->lineEdit(), Qt::Key_A);
    Idle();
    EXPECT_EQ(Doc().GetEntryCount(), 0);
    EXPECT_EQ(Box().count(), 0);
  }));
  Idle();
  QTest::mouseMove(&View());
  Idle();
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"03"}));
  EXPECT_EQ(History(), QStringList{"03"});
}

class ReverseSearchWithoutCarriers : public ReverseSearchTest {
 protected:
  void WriteSources() override {
    Work("carrier.txt", "only,two\r\n\r\n");
    Work("ntt.txt", Sj("03,東京都\r\n"));
    Work("mobile.txt", "0901,D\r\n");
  }
};

TEST_F(ReverseSearchWithoutCarriers, TheListIsEmptyAndTypedTextsAreStillSearched) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    EXPECT_EQ(dlg.GetNameBox()->count(), 0);
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Doc().GetEntryCount(), 0);
    TypeInto(dlg, U("東京都"));
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Rows(), (std::vector<std::string>{Row("03|東京都|")}));
  }));
}

// A search that finds nothing says so in the status bar; the next one that
// finds rows takes the words away.
TEST_F(ReverseSearchTest, ASearchThatFindsNothingSaysSoInTheStatusBar) {
  EXPECT_TRUE(FromMenu([&](CReverseSearchDlg& dlg) {
    TypeInto(dlg, U("存在しない町"));
    Click(dlg.GetSearchButton());
    EXPECT_EQ(Doc().GetEntryCount(), 0);
    EXPECT_EQ(Frame().statusBar()->currentMessage(), U("見つかりませんでした"));
    dlg.GetNameBox()->lineEdit()->clear();
    TypeInto(dlg, U("東京都"));
    Click(dlg.GetSearchButton());
    EXPECT_GT(Doc().GetEntryCount(), 0);
    EXPECT_EQ(Frame().statusBar()->currentMessage(), QString());
  }));
}

}  // namespace
}  // namespace numora::test
