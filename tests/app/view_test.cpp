// The result list view: rows always the list's entries in the list's order,
// whatever the notices and however they are coalesced; icons by kind; the
// hot row; columns.
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include "app_fixture.h"
#include "row_icons.h"

namespace numora::test {
namespace {

class ViewTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start());
  }
  // Every row of the view against the entry at the same index.
  void ExpectViewMatchesList() {
    ASSERT_EQ(View().model()->rowCount(), Doc().GetEntryCount());
    for (int i = 0; i < Doc().GetEntryCount(); ++i) {
      const auto& entry = Doc().GetEntry(i);
      EXPECT_EQ(View().model()->index(i, 0).data().toString().toStdString(), entry.m_strNumber) << i;
      EXPECT_EQ(View().model()->index(i, 2).data().toString().toStdString(), entry.m_strData) << i;
    }
  }
};

TEST_F(ViewTest, ColumnsHeadersAndSelectionAreThoseOfTheReportList) {
  EXPECT_EQ(View().model()->headerData(0, Qt::Horizontal).toString(), U("番号"));
  EXPECT_EQ(View().model()->headerData(1, Qt::Horizontal).toString(), U("キャリア名 / 地域"));
  EXPECT_EQ(View().model()->headerData(2, Qt::Horizontal).toString(), U("地域 / データ"));
  // The widths the list was drawn with are the least (a larger font widens
  // them, below).
  EXPECT_GE(View().columnWidth(0), 100);
  EXPECT_GE(View().columnWidth(1), 200);
  EXPECT_GE(View().columnWidth(2), 400);
  EXPECT_TRUE(View().horizontalHeader()->sectionsMovable());
  EXPECT_EQ(View().selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(View().selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(ViewTest, AnElevenDigitNumberAndItsIconShowWholeAtEveryFontSize) {
  Frame().GetLookup().PrefixLookup("09012345678");
  Frame().GetLookup().PrefixLookup("0312345678");
  View().GetModel().ShowPendingRows();
  ASSERT_EQ(View().model()->rowCount(), 2);
  const QFont original = View().font();
  for (const int points : {9, 12, 16, 24}) {
    QFont font = original;
    font.setPointSize(points);
    View().setFont(font);
    QStyleOptionViewItem option;
    option.initFrom(&View());
    option.font = View().font();
    option.decorationSize = View().iconSize();
    for (int row = 0; row < 2; ++row) {
      const QModelIndex index = View().model()->index(row, 0);
      // What the cell needs for its icon and whole text, measured as the
      // style measures it when it draws.
      const QSize needed = View().itemDelegate()->sizeHint(option, index);
      EXPECT_LE(needed.width(), View().columnWidth(0)) << points << " pt, row " << row;
      EXPECT_LE(QFontMetrics(font).height(), View().rowHeight(row)) << points << " pt";
    }
    EXPECT_GE(View().columnWidth(0), 100);
  }
  View().setFont(original);
}

// A desktop that sets a larger font DPI (120 to 192) rather than a scale
// factor gives the 9-point font 15 to 24 pixels, whose advances are
// fractional. Each written form shows whole: the room the style leaves its
// text in the cell, less the margins it draws the text within, holds the
// text as laid out.
TEST_F(ViewTest, WrittenFormsShowWholeAtFontDpisAboveNinetySix) {
  // Written forms of the width of 090-1234-5678, each of one digit; 03 is a
  // key, so each is a row that shows it whole.
  std::vector<std::string> numbers = {"030-1234-5678"};
  for (char digit = '0'; digit <= '9'; ++digit) numbers.push_back("03" + std::string(1, digit) + "-" +
                                                                   std::string(4, digit) + "-" + std::string(4, digit));
  for (const std::string& number : numbers) Frame().GetLookup().PrefixLookup(number);
  View().GetModel().ShowPendingRows();
  ASSERT_EQ(View().model()->rowCount(), static_cast<int>(numbers.size()));
  const QFont original = View().font();
  for (const int dpi : {96, 108, 120, 132, 144, 168, 192}) {
    for (const double points : {9.0, 10.0, 11.0}) {
      QFont font = original;
      font.setPointSizeF(points * dpi / 96.0);
      View().setFont(font);
      QStyleOptionViewItem option;
      option.initFrom(&View());
      option.font = View().font();
      option.decorationSize = View().iconSize();
      option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
      option.decorationPosition = QStyleOptionViewItem::Left;
      option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
      for (int row = 0; row < View().model()->rowCount(); ++row) {
        const QModelIndex index = View().model()->index(row, 0);
        option.text = index.data().toString();
        option.icon = index.data(Qt::DecorationRole).value<QIcon>();
        option.rect = QRect(0, 0, View().columnWidth(0), View().rowHeight(row));
        const QRect textRect = View().style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &View());
        const int margin = View().style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &View()) + 1;
        QTextLayout layout(option.text, option.font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        EXPECT_LE(line.naturalTextWidth(), textRect.width() - 2 * margin)
            << option.text.toStdString() << " at " << points << " pt, " << dpi << " dpi";
      }
    }
  }
  View().setFont(original);
}

TEST_F(ViewTest, BytesThatAreNoCharacterShowAsTheCommandLineToolShowsThem) {
  struct Case {
    std::string bytes;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"03\x82", u"03\uFFFD"},                          // a trailing lone lead byte stays visible
      {"a\x80" "b\xA0" "c\xFD" "d\xFF", u"a\uFFFDb\uFFFDc\uFFFDd\uFFFD"},  // no character
      {"\x82\x30", u"\uFFFD0"},                        // a lead byte without its second byte
      {"\x93\x8c\x8b\x9e\x82", u"東京\uFFFD"},
      {"\xb1\xb2", u"ｱｲ"},                             // half-width katakana
  };
  for (const Case& c : cases) Frame().GetLookup().PrefixLookup("0312345678", c.bytes);
  View().GetModel().ShowPendingRows();
  ASSERT_EQ(View().model()->rowCount(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < View().model()->rowCount(); ++i) {
    const QString shown = View().model()->index(i, 2).data().toString();
    EXPECT_EQ(shown, QString::fromUtf16(cases[i].shown)) << i;
    // The same text the core gives the command-line tool.
    EXPECT_EQ(shown.toStdString(), Cp932ToUtf8(cases[i].bytes)) << i;
    // The list keeps the bytes themselves.
    EXPECT_EQ(Doc().GetEntry(i).m_strData, cases[i].bytes);
  }
}

TEST_F(ViewTest, ABurstOfAppendsEntersTheTableInOrderAndScrollsToTheEnd) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += (i % 2 ? "03" : "06") + std::to_string(10000000 + i) + "\n";
  const std::string file = Work("many.txt", text);
  View().resize(400, 200);
  View().verticalScrollBar()->setValue(0);
  Frame().OnDropFiles({file});
  Idle();
  ExpectViewMatchesList();
  EXPECT_EQ(View().model()->rowCount(), 3000);
  EXPECT_EQ(View().verticalScrollBar()->value(), View().verticalScrollBar()->maximum());
  EXPECT_EQ(View().model()->index(2999, 0).data().toString(), "0310002999");
}

TEST_F(ViewTest, AReplaceKeepsTheOrderClearsTheRowsSelectionAndPendingRowsAreShownFirst) {
  Doc().AddEntry("03", Sj("東京"), "");
  Doc().AddEntry("0901", Sj("NTTドコモ"), "");
  Doc().AddEntry("06", Sj("大阪"), "");
  Idle();
  View().selectRow(1);
  ASSERT_TRUE(View().selectionModel()->isRowSelected(1, {}));
  Doc().AddEntry("0312", Sj("東京都区部"), "");  // pending when the replace comes
  ASSERT_TRUE(Doc().UpdateEntry("0901", "09012345678"));
  EXPECT_FALSE(View().GetModel().HasPendingRows());
  EXPECT_FALSE(View().selectionModel()->isRowSelected(1, {}));
  ExpectViewMatchesList();
  EXPECT_EQ(View().model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
            RowIcon(kindMail).cacheKey());

  Doc().AddEntry("0701", Sj("NTTドコモ"), "");  // pending when the clear comes
  Doc().OnClearList();
  EXPECT_EQ(View().model()->rowCount(), 0);
  Doc().AddEntry("06", Sj("大阪"), "");
  Idle();
  ExpectViewMatchesList();
}

TEST_F(ViewTest, EveryKindHasItsOwnIconAndAContinuationRowShowsAnEmptyOne) {
  Doc().AddEntry("03", Sj("東京"), "");
  Doc().AddEntry("", Sj("東京"), "");
  Doc().AddEntry("0901234", Sj("NTTドコモ"), "");
  Doc().AddEntry("0701234", Sj("NTTドコモ"), "");
  Doc().AddEntry("09012345678", Sj("NTTドコモ"), "");
  // A fixed-line number that only begins like a 070 one.
  Doc().AddEntry("0751234567", Sj("京都"), "");
  Idle();
  const int kinds[] = {kindNamed, kindNone, kind090, kind070, kindMail, kindNamed};
  for (int row = 0; row < 6; ++row) {
    const QIcon icon = View().model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(icon.cacheKey(), RowIcon(kinds[row]).cacheKey()) << row;
  }
  const QImage empty = RowIcon(kindNone).pixmap(16, 16).toImage();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) EXPECT_EQ(qAlpha(empty.pixel(x, y)), 0);
  }
  for (int kind = 1; kind < 5; ++kind) {
    EXPECT_NE(RowIcon(kind).pixmap(16, 16).toImage(), RowIcon(0).pixmap(16, 16).toImage());
  }
  EXPECT_EQ(View().model()->index(1, 0).data().toString(), "");
}

TEST_F(ViewTest, RowsInARowWithDataOfTheSameLengthEachShowTheirOwn) {
  // 携帯電話 and 衛星電話: eight bytes each, different bytes.
  Doc().AddEntry("0901", Sj("NTTドコモ"), Sj("携帯電話"));
  Doc().AddEntry("0904", Sj("衛星"), Sj("衛星電話"));
  Doc().AddEntry("0905", Sj("衛星"), Sj("衛星電話"));
  Doc().AddEntry("0906", Sj("NTTドコモ"), Sj("携帯電話"));
  Idle();
  ASSERT_EQ(View().model()->rowCount(), 4);
  const char* expected[] = {"携帯電話", "衛星電話", "衛星電話", "携帯電話"};
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(View().model()->index(row, 2).data().toString(), U(expected[row])) << row;
    EXPECT_EQ(Doc().GetEntry(row).m_strData, Sj(expected[row])) << row;
  }
}

TEST_F(ViewTest, TheRowUnderTheMouseIsHotWithTheHandCursor) {
  Doc().AddEntry("03", Sj("東京"), "");
  Doc().AddEntry("06", Sj("大阪"), "");
  Idle();
  Frame().show();
  const QRect second = View().visualRect(View().model()->index(1, 1));
  QTest::mouseMove(View().viewport(), second.center());
  Idle();
  EXPECT_EQ(View().GetHotRow(), 1);
  EXPECT_EQ(View().viewport()->cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
}  // namespace numora::test
