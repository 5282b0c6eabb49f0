// The number box: typing polled at every idle moment, the sorted history,
// the mobile-number completion into a mail-link row, and the mail link.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QMenu>

#include "app_fixture.h"
#include "row_icons.h"

namespace numora::test {
namespace {

class NumberBoxTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start());
    Frame().activateWindow();
    Box().setFocus();
    Idle();
  }

  // Types 06, selects it all and types 03 over it, so that the history holds
  // two items and the list has a row for each.
  void TypeOver06With03() {
    Type("06");
    QTest::keyClick(&Box(), Qt::Key_A, Qt::ControlModifier);
    Type("03");
  }

  // Clicks row `row` of the list at column `column` as the user sees it.
  void ClickRow(int row, int column = 0) {
    View().GetModel().ShowPendingRows();
    const QRect cell = View().visualRect(View().model()->index(row, column));
    QTest::mouseClick(View().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    Idle();
  }
};

TEST_F(NumberBoxTest, TypingDigitByDigitAddsTheRowsOfEveryKeyTyped) {
  Type("0312");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"03", "0312"}));
  EXPECT_EQ(Doc().GetEntry(0).m_strName, Sj("東京"));
  EXPECT_EQ(Doc().GetEntry(0).m_nKind, kindNamed);
  EXPECT_EQ(History(), (QStringList{"03", "0312"}));
  // The view shows the same rows in the same order.
  ASSERT_EQ(View().model()->rowCount(), 2);
  EXPECT_EQ(View().model()->index(1, 0).data().toString(), "0312");
  EXPECT_EQ(View().model()->index(1, 1).data().toString(), U("東京都区部"));
}

TEST_F(NumberBoxTest, TheHistoryIsSortedAndHoldsEachTextOnce) {
  Type("06");
  ClearBox();
  Type("0312");
  ClearBox();
  Type("03");  // found again (after 0312): rows again, but no second item
  EXPECT_EQ(History(), (QStringList{"03", "0312", "06"}));
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"06", "03", "0312", "03"}));
  // Deleting back to the last key found adds nothing.
  Type("9");
  QTest::keyClick(&Box(), Qt::Key_Backspace);
  Idle();
  EXPECT_EQ(Doc().GetEntryCount(), 4);
  EXPECT_EQ(Box().currentText(), "03");
}

TEST_F(NumberBoxTest, TypingInTheMiddleGoesOnWhereTheCursorWasWhenAKeyEntersTheHistory) {
  // An unknown text first, then a digit put before it makes a key: the text
  // enters the history while the cursor stands in the middle of the box.
  // Once into the empty history, once before an item already there.
  for (const bool historyEmpty : {true, false}) {
    ClearBox();
    if (!historyEmpty) {
      Type("06");
      ClearBox();
    }
    const int rows = Doc().GetEntryCount();
    Type("312");
    ASSERT_EQ(Doc().GetEntryCount(), rows);
    QTest::keyClick(&Box(), Qt::Key_Home);
    Type("0");
    ASSERT_EQ(Doc().GetEntryCount(), rows + 1);
    ASSERT_TRUE(History().contains("0312"));
    EXPECT_EQ(Box().lineEdit()->cursorPosition(), 1) << historyEmpty;
    Type("6");
    EXPECT_EQ(Box().currentText(), "06312") << historyEmpty;
    Box().clear();  // a fresh history for the next round
  }
}

// A character Shift-JIS lacks is looked up as "?", so the text that enters
// the history differs from the text typed; the first item of a history
// becomes the combo box's current item, which writes the item's text into
// the box. What was typed comes back, and the cursor with it.
class NumberBoxUnmappedTextTest : public NumberBoxTest {
 protected:
  void WriteSources() override {
    NumberBoxTest::WriteSources();
    Work("ntt.txt", Sj(kNtt) + "0312?,x\r\n");
  }
};

TEST_F(NumberBoxUnmappedTextTest, TheCursorStaysWhereItWasWhenTheHistoryItemDiffersFromTheText) {
  ASSERT_TRUE(History().isEmpty());
  Type("312");
  Box().lineEdit()->insert(QString::fromUtf8("\xC3\xA4"));  // ä
  Idle();
  QTest::keyClick(&Box(), Qt::Key_Home);
  Type("0");
  ASSERT_EQ(History(), QStringList{"0312?"});
  EXPECT_EQ(Box().currentText(), QString::fromUtf8("0312\xC3\xA4"));
  EXPECT_EQ(Box().lineEdit()->cursorPosition(), 1);
}

TEST_F(NumberBoxTest, ChoosingAHistoryItemLooksItUpAgain) {
  Type("06");
  ClearBox();
  Type("03");
  ASSERT_EQ(History(), (QStringList{"03", "06"}));
  const int rows = Doc().GetEntryCount();
  // Opens the drop-down list and clicks the item "06".
  Box().showPopup();
  Idle();
  QAbstractItemView* list = Box().view();
  const QRect item = list->visualRect(list->model()->index(1, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
  Idle();
  EXPECT_EQ(Box().currentText(), "06");
  ASSERT_EQ(Doc().GetEntryCount(), rows + 1);
  EXPECT_EQ(Doc().GetEntry(rows).m_strNumber, "06");
  EXPECT_EQ(History(), (QStringList{"03", "06"}));
}

TEST_F(NumberBoxTest, ArrowKeysInTheOpenListPutEachItemIntoTheBoxAndEachIsPolled) {
  Type("06");
  ClearBox();
  Type("0312");
  ClearBox();
  ASSERT_EQ(History(), (QStringList{"03", "0312", "06"}));
  const int rows = Doc().GetEntryCount();  // 06, 03, 0312
  Box().showPopup();
  Idle();
  QAbstractItemView* list = Box().view();
  // The mouse over an item changes nothing.
  QTest::mouseMove(list->viewport(), list->visualRect(list->model()->index(2, 0)).center());
  Idle();
  EXPECT_EQ(Box().currentText(), "");
  list->setCurrentIndex(list->model()->index(0, 0));
  QTest::keyClick(list, Qt::Key_Down);
  Idle();
  EXPECT_EQ(Box().currentText(), "0312");
  QTest::keyClick(list, Qt::Key_Down);
  Idle();
  EXPECT_EQ(Box().currentText(), "06");
  // Each text was polled: 0312 was the last key found and adds nothing, 06
  // adds its row.
  ASSERT_EQ(Doc().GetEntryCount(), rows + 1);
  EXPECT_EQ(Doc().GetEntry(rows).m_strNumber, "06");
}

TEST_F(NumberBoxTest, OpeningTheListAgainNeverChangesTheBox) {
  TypeOver06With03();
  ASSERT_EQ(History(), (QStringList{"03", "06"}));
  QAbstractItemView* list = Box().view();
  Box().showPopup();
  Idle();
  list->setCurrentIndex(list->model()->index(0, 0));
  Idle();
  QTest::keyClick(list, Qt::Key_Down);
  Idle();
  ASSERT_EQ(Box().currentText(), "06");
  const int rows = Doc().GetEntryCount();
  // Escape closes the list on its press; its release reaches the box.
  QTest::keyPress(list, Qt::Key_Escape);
  QTest::keyRelease(Box().lineEdit(), Qt::Key_Escape);
  Idle();
  ASSERT_FALSE(list->isVisible());
  for (int round = 0; round < 2; ++round) {
    Box().showPopup();
    Idle();
    EXPECT_EQ(Box().currentText(), "06");
    Box().hidePopup();
    Idle();
  }
  EXPECT_EQ(Box().currentText(), "06");
  EXPECT_EQ(Doc().GetEntryCount(), rows);
  // Enter on an item chooses it, and the next opening changes nothing.
  Box().showPopup();
  Idle();
  QTest::keyPress(list, Qt::Key_Up);
  QTest::keyRelease(list, Qt::Key_Up);
  Idle();
  EXPECT_EQ(Box().currentText(), "03");
  QTest::keyPress(list, Qt::Key_Return);
  Idle();
  Box().showPopup();
  Idle();
  EXPECT_EQ(Box().currentText(), "03");
  Box().hidePopup();
}

TEST_F(NumberBoxTest, TheListOpensOnTheItemTheBoxShowsAndDownMovesOnFromIt) {
  TypeOver06With03();
  ASSERT_EQ(History(), (QStringList{"03", "06"}));
  const int rows = Doc().GetEntryCount();
  QAbstractItemView* list = Box().view();
  Box().showPopup();
  Idle();
  EXPECT_EQ(list->currentIndex().row(), 0);
  QTest::keyClick(list, Qt::Key_Down);
  Idle();
  EXPECT_EQ(Box().currentText(), "06");
  ASSERT_EQ(Doc().GetEntryCount(), rows + 1);
  EXPECT_EQ(Doc().GetEntry(rows).m_strNumber, "06");
  Box().hidePopup();
  Idle();
  // A text the list does not hold leaves no item current: Down takes the first.
  QTest::keyClick(&Box(), Qt::Key_A, Qt::ControlModifier);
  Type("99");
  Box().showPopup();
  Idle();
  EXPECT_FALSE(list->currentIndex().isValid());
  QTest::keyClick(list, Qt::Key_Down);
  Idle();
  EXPECT_EQ(Box().currentText(), History().front());
  Box().hidePopup();
}

// F4 closes the open list. Like Escape it moves nothing: neither the list
// it closes nor the next opening, which makes the item last chosen current
// again, puts an item into the box.
TEST_F(NumberBoxTest, F4ClosesTheOpenListAndMovesNothing) {
  TypeOver06With03();
  ASSERT_EQ(History(), (QStringList{"03", "06"}));
  QAbstractItemView* list = Box().view();
  // 06 chosen from the list, so the list opens on it from now on.
  Box().showPopup();
  Idle();
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Return);
  Idle();
  ASSERT_EQ(Box().currentText(), "06");
  QTest::keyClick(&Box(), Qt::Key_A, Qt::ControlModifier);
  Type("99");
  const int rows = Doc().GetEntryCount();
  for (int round = 0; round < 2; ++round) {
    Box().showPopup();
    Idle();
    // F4 closes the list on its press; its release reaches the box.
    QTest::keyPress(list, Qt::Key_F4);
    QTest::keyRelease(Box().lineEdit(), Qt::Key_F4);
    Idle();
    EXPECT_FALSE(list->isVisible()) << round;
    EXPECT_EQ(Box().currentText(), "99") << round;
  }
  Box().showPopup();
  Idle();
  EXPECT_EQ(Box().currentText(), "99");
  Box().hidePopup();
  Idle();
  EXPECT_EQ(Box().currentText(), "99");
  EXPECT_EQ(Doc().GetEntryCount(), rows);
}

TEST_F(NumberBoxTest, EnterAndEscapeInTheBoxAddNothing) {
  Type("031");
  QTest::keyClick(&Box(), Qt::Key_Return);
  QTest::keyClick(&Box(), Qt::Key_Escape);
  Idle();
  EXPECT_EQ(History(), (QStringList{"03"}));
  EXPECT_EQ(Box().currentText(), "031");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"03"}));
}

TEST_F(NumberBoxTest, ElevenDigitsCompleteTheMobileRowIntoAMailLinkThatAClickOpens) {
  Type("09012345678");
  ASSERT_EQ(Numbers(), (std::vector<std::string>{"09012345678"}));
  const CResultEntry& row = Doc().GetEntry(0);
  EXPECT_EQ(row.m_nKind, kindMail);
  EXPECT_EQ(row.m_strMailDomain, "docomo.ne.jp");
  EXPECT_EQ(View().model()->index(0, 0).data().toString(), "09012345678");
  EXPECT_EQ(History(), (QStringList{"0901"}));
  // Changing the last digit moves the same row on.
  QTest::keyClick(&Box(), Qt::Key_Backspace);
  Idle();
  Type("9");
  ASSERT_EQ(Numbers(), (std::vector<std::string>{"09012345679"}));

  ClickRow(0);
  ASSERT_EQ(m_mails.size(), 1u);
  EXPECT_EQ(m_mails[0].toString(), "mailto:09012345679@docomo.ne.jp");
  // With the columns reordered, the click still takes the clicked row.
  View().horizontalHeader()->moveSection(0, 2);
  ClickRow(0, 1);
  ASSERT_EQ(m_mails.size(), 2u);
  EXPECT_EQ(m_mails[1].toString(), "mailto:09012345679@docomo.ne.jp");
}

TEST_F(NumberBoxTest, AClickOrEnterOnAMailRowOpensMailAndNothingElseDoes) {
  Type("03");
  ClearBox();
  Type("07012345678");
  ClearBox();
  ASSERT_EQ(Doc().GetEntry(1).m_nKind, kindMail);
  ClickRow(0);  // a desk telephone row
  EXPECT_TRUE(m_mails.empty());
  // Enter on a row that is no mail link opens nothing; moving onto the mail
  // row opens nothing either, Enter there does.
  View().setFocus();
  QTest::keyClick(&View(), Qt::Key_Return);
  QTest::keyClick(&View(), Qt::Key_Down);
  Idle();
  EXPECT_TRUE(m_mails.empty());
  QTest::keyClick(&View(), Qt::Key_Return);
  Idle();
  ASSERT_EQ(m_mails.size(), 1u);
  EXPECT_EQ(m_mails[0].toString(), "mailto:07012345678@docomo.ne.jp");
  QTest::keyClick(&View(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(m_mails.size(), 2u);
  ClickRow(1);
  ASSERT_EQ(m_mails.size(), 3u);
  EXPECT_EQ(m_mails[2].toString(), "mailto:07012345678@docomo.ne.jp");
}

// The row's context menu opens the mail of a mail-link row, with the checks
// of a click: its item is there for every row, enabled only where a click
// opens mail.
TEST_F(NumberBoxTest, TheRowsContextMenuOpensTheMailLink) {
  Type("03");
  ClearBox();
  Type("07012345678");
  ClearBox();
  Type("09021234567");  // carrier X: no plain host name
  ClearBox();
  View().GetModel().ShowPendingRows();
  View().setFocus();
  const auto menuOn = [&](int row) {
    View().setCurrentIndex(View().model()->index(row, 0));
    bool enabled = false;
    QTimer::singleShot(50, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      ASSERT_EQ(menu->actions().size(), 1);
      EXPECT_EQ(menu->actions().front()->text(), U("メールを作成(&M)"));
      enabled = menu->actions().front()->isEnabled();
      if (enabled) {
        menu->setActiveAction(menu->actions().front());
        QTest::keyClick(menu, Qt::Key_Return);
      } else {
        menu->close();
      }
    });
    // The menu key, as the keyboard opens it.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
    QApplication::sendEvent(View().viewport(), &event);
    Idle();
    return enabled;
  };
  EXPECT_FALSE(menuOn(0));
  EXPECT_TRUE(m_mails.empty());
  EXPECT_TRUE(menuOn(1));
  ASSERT_EQ(m_mails.size(), 1u);
  EXPECT_EQ(m_mails[0].toString(), "mailto:07012345678@docomo.ne.jp");
  EXPECT_FALSE(menuOn(2));
  EXPECT_EQ(m_mails.size(), 1u);
}

// The list has the keyboard focus at start and after each dialog: a digit
// typed there goes into the number box, and typing goes on there.
TEST_F(NumberBoxTest, ADigitTypedWhileTheListHasTheFocusGoesIntoTheBox) {
  ClearBox();
  View().setFocus();
  Idle();
  QTest::keyClick(&View(), Qt::Key_0);
  Idle();
  EXPECT_EQ(Box().currentText(), "0");
  EXPECT_TRUE(Box().lineEdit()->hasFocus());
  QTest::keyClicks(QApplication::focusWidget(), "3");
  Idle();
  EXPECT_EQ(Box().currentText(), "03");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"03"}));
  // Back in the list, a further digit goes on after the box's text; keys
  // that are no digits stay the list's.
  View().setFocus();
  QTest::keyClick(&View(), Qt::Key_A);
  EXPECT_TRUE(View().hasFocus());
  QTest::keyClick(&View(), Qt::Key_1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
  Idle();
  EXPECT_EQ(Box().currentText(), "0312");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"03", "0312"}));
  // With Ctrl held a digit is no typing.
  View().setFocus();
  QTest::keyClick(&View(), Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(Box().currentText(), "0312");
}

TEST_F(NumberBoxTest, AMailDomainThatIsNoPlainHostNameOpensNothing) {
  Type("09021234567");  // carrier X: "x.jp?subject=hi"
  ASSERT_EQ(Doc().GetEntry(0).m_nKind, kindMail);
  ClickRow(0);
  EXPECT_TRUE(m_mails.empty());
}

// The card shows only where a click opens mail: a row of carrier X shows
// the handset of its number, the row keeps its kind (what Save, Copy and
// the command-line tool write).
TEST_F(NumberBoxTest, TheMailCardShowsOnlyWhereAClickOpensMail) {
  Type("09021234567");  // carrier X: "x.jp?subject=hi"
  ClearBox();
  Type("09012345678");  // carrier D: "docomo.ne.jp"
  View().GetModel().ShowPendingRows();
  ASSERT_EQ(Doc().GetEntryCount(), 2);
  EXPECT_EQ(Doc().GetEntry(0).m_nKind, kindMail);
  const auto iconOf = [&](int row) {
    return View().model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey();
  };
  EXPECT_EQ(iconOf(0), RowIcon(kind090).cacheKey());
  EXPECT_EQ(iconOf(1), RowIcon(kindMail).cacheKey());
}

TEST(MailLink, IsBuiltOnlyFromDigitsAndAPlainHostName) {
  struct Case {
    const char* number;
    const char* domain;
    const char* url;  // null: refused
  };
  const Case cases[] = {
      {"09012345678", "docomo.ne.jp", "mailto:09012345678@docomo.ne.jp"},
      {"07012345678", "ezweb-2.ne.jp", "mailto:07012345678@ezweb-2.ne.jp"},
      {"09012345678", "x.jp?subject=hi", nullptr},
      {"09012345678", "x.jp,evil@y.jp", nullptr},
      {"09012345678", "x.jp&cc=evil@y.jp", nullptr},
      {"09012345678", "x.jp%0Abcc:evil@y.jp", nullptr},
      {"09012345678", "x .jp", nullptr},
      {"09012345678", "x..jp", nullptr},
      {"09012345678", ".x.jp", nullptr},
      {"09012345678", "", nullptr},
      {"0901234567?", "docomo.ne.jp", nullptr},
      {"090-1234-5678", "docomo.ne.jp", nullptr},
      {"", "docomo.ne.jp", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<QUrl> url = platform::MakeMailUrl(c.number, c.domain);
    if (c.url == nullptr) {
      EXPECT_FALSE(url.has_value()) << c.number << " @ " << c.domain;
    } else {
      ASSERT_TRUE(url.has_value()) << c.domain;
      EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), c.url);
      EXPECT_TRUE(url->query().isEmpty());
    }
  }
  // A full-width domain (bytes of a double-byte text) is refused too.
  EXPECT_FALSE(platform::MakeMailUrl("09012345678", "\x82\x60.jp").has_value());
}

// What an input method commits: the whole text at once, as the user sees it
// after conversion.
void Commit(QLineEdit* edit, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(edit, &commit);
}

TEST_F(NumberBoxTest, FullWidthDigitsAndHyphensAreLookedUpAndShownInAscii) {
  Commit(Box().lineEdit(), U("０３"));
  Idle();
  EXPECT_EQ(Box().currentText(), "03");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"03"}));
  EXPECT_EQ(History(), (QStringList{"03"}));
  // Typing on after the folded text, and the long-vowel and full-width
  // hyphens.
  Commit(Box().lineEdit(), U("１２"));
  Idle();
  EXPECT_EQ(Box().currentText(), "0312");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"03", "0312"}));
  ClearBox();
  Commit(Box().lineEdit(), U("０３ー１２－"));
  Idle();
  EXPECT_EQ(Box().currentText(), "03-12-");
  EXPECT_EQ(Box().lineEdit()->cursorPosition(), 6);
  // Text that is no number stays as typed.
  ClearBox();
  Commit(Box().lineEdit(), U("東京"));
  Idle();
  EXPECT_EQ(Box().currentText(), U("東京"));
}

TEST_F(NumberBoxTest, TheBoxAsksInputMethodsForANumberField) {
  const Qt::InputMethodHints hints = Box().lineEdit()->inputMethodHints();
  EXPECT_TRUE(hints.testFlag(Qt::ImhDialableCharactersOnly));
  EXPECT_TRUE(hints.testFlag(Qt::ImhPreferLatin));
  EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
  // Asked as input methods ask.
  EXPECT_TRUE(Box().lineEdit()->inputMethodQuery(Qt::ImHints).value<int>() & Qt::ImhDialableCharactersOnly);
}

}  // namespace
}  // namespace numora::test
