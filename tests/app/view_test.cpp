// The result list view: rows always the list's entries in the list's order,
// whatever the notices and however they are coalesced; icons by kind; the
// hot row; columns.
#include <QHeaderView>
#include <cmath>
#include <QtMath>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include "app_fixture.h"
#include "command_table.h"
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

// The row and toolbar pictures are drawn for the screen's device pixel
// ratio: at 150 % and 200 % a 16-pixel icon has 24 and 32 pixels of its
// own, not 16 enlarged.
TEST(RowIcons, AreDrawnForEveryDevicePixelRatio) {
  for (const qreal ratio : {1.0, 1.5, 2.0}) {
    for (int kind = 1; kind <= 4; ++kind) {
      const QPixmap pixmap = RowIcon(kind).pixmap(QSize(16, 16), ratio);
      EXPECT_EQ(pixmap.size(), QSize(qRound(16 * ratio), qRound(16 * ratio))) << kind << " at " << ratio;
      EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio) << kind;
    }
    const QPixmap button = ToolbarImage(commands::ID_FILE_SAVE).pixmap(QSize(16, 15), ratio);
    EXPECT_EQ(button.size(), QSize(qCeil(16 * ratio), qCeil(15 * ratio))) << ratio;
  }
  // Drawn, not scaled: at 200 % the picture has detail no 16-pixel picture
  // enlarged has (a pixel unlike its three neighbours of the same 2x2 cell).
  const QImage big = RowIcon(kind090).pixmap(QSize(16, 16), 2.0).toImage();
  bool detail = false;
  for (int y = 0; y + 1 < big.height() && !detail; y += 2) {
    for (int x = 0; x + 1 < big.width() && !detail; x += 2) {
      detail = big.pixel(x, y) != big.pixel(x + 1, y) || big.pixel(x, y) != big.pixel(x, y + 1);
    }
  }
  EXPECT_TRUE(detail);
}

// On a dark palette the outline of each picture stays visible: the pixels at
// its edge contrast with the dark background, the dark blue 090 handset's
// included.
TEST(RowIcons, OutlinesStayVisibleOnADarkPalette) {
  const QColor dark(0x1e, 0x1e, 0x1e);
  const auto luminance = [](QColor c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double background = luminance(dark);
  std::vector<QIcon> icons;
  for (int kind = 1; kind <= 4; ++kind) icons.push_back(RowIcon(kind));
  for (const int command : {commands::ID_FILE_NEW, commands::ID_FILE_SAVE, commands::ID_EDIT_COPY}) {
    icons.push_back(ToolbarImage(command));
  }
  for (std::size_t n = 0; n < icons.size(); ++n) {
    const QSize size(16, n < 4 ? 16 : 15);  // row icons, toolbar images
    const QImage alone = icons[n].pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(alone.size(), size) << n;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(dark);
    {
      QPainter p(&image);
      p.drawImage(0, 0, alone);
    }
    int edge = 0, visible = 0;
    for (int y = 0; y < 16 && y < alone.height(); ++y) {
      for (int x = 0; x < 16 && x < alone.width(); ++x) {
        if (qAlpha(alone.pixel(x, y)) == 0) continue;
        bool atEdge = false;
        for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
          const int nx = x + dx, ny = y + dy;
          // Against the background beside it (a picture's own square ends
          // where the next cell begins).
          atEdge = atEdge || (nx >= 0 && ny >= 0 && nx < alone.width() && ny < alone.height() &&
                              qAlpha(alone.pixel(nx, ny)) == 0);
        }
        if (!atEdge) continue;
        ++edge;
        const double l = luminance(QColor(image.pixel(x, y)));
        if ((std::max(l, background) + 0.05) / (std::min(l, background) + 0.05) >= 2.0) ++visible;
      }
    }
    // A rim that fills the whole square leaves no edge inside it.
    EXPECT_GE(visible * 10, edge * 8) << "picture " << n << ": " << visible << " of " << edge;
  }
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

// The view's rows from the top, as it draws them: the row at the top of the
// viewport first.
static QString TopShownNumber(CNumoraView& view) {
  return view.indexAt(QPoint(2, 2)).siblingAtColumn(0).data().toString();
}

TEST_F(ViewTest, RearrangedRowsShowInTheirNewOrderAndTheSelectedRowGoesWithItsRow) {
  View().resize(400, 200);
  for (int i = 0; i < 100; ++i) Doc().AddEntry("03" + std::to_string(1000 + i), Sj("東京"), "");
  Idle();
  ASSERT_EQ(View().model()->rowCount(), 100);
  View().setFocus();
  View().setCurrentIndex(View().model()->index(10, 0));
  ASSERT_TRUE(View().selectionModel()->isRowSelected(10, {}));
  View().scrollToTop();
  // Reversed, with two rows appended just before and not shown yet.
  Doc().AddEntry("0310100", Sj("東京"), "");
  Doc().AddEntry("0310101", Sj("東京"), "");
  std::vector<int32_t> reversed;
  for (int32_t i = Doc().GetEntryCount(); i-- > 0;) reversed.push_back(i);
  ASSERT_TRUE(Doc().RearrangeEntries(reversed));
  EXPECT_FALSE(View().GetModel().HasPendingRows());
  ExpectViewMatchesList();
  EXPECT_EQ(View().model()->index(0, 0).data().toString(), "0310101");
  // Row 10 (031010) is now row 91, still the one selected and current, and
  // scrolled into view.
  EXPECT_EQ(View().currentIndex().row(), 91);
  EXPECT_TRUE(View().selectionModel()->isRowSelected(91, {}));
  EXPECT_EQ(View().selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(View().selectionModel()->selectedRows()[0].data().toString(), "031010");
  EXPECT_TRUE(View().viewport()->rect().intersects(View().visualRect(View().currentIndex())));

  // Without a current row the view stays where it is and shows the rows now
  // there.
  View().selectionModel()->clear();
  View().verticalScrollBar()->setValue(View().verticalScrollBar()->maximum() / 2);
  const int standing = View().verticalScrollBar()->value();
  ASSERT_TRUE(Doc().RearrangeEntries(reversed));
  EXPECT_EQ(View().verticalScrollBar()->value(), standing);
  ExpectViewMatchesList();
  const int top = View().indexAt(QPoint(2, 2)).row();
  EXPECT_GT(top, 0);
  EXPECT_EQ(TopShownNumber(View()), QString::fromStdString(Doc().GetEntry(top).m_strNumber));

  // Filtered down to three rows: the table is read afresh, nothing stays
  // selected, and the view shows them from the top.
  View().setCurrentIndex(View().model()->index(50, 0));
  ASSERT_TRUE(Doc().RearrangeEntries(std::vector<int32_t>{101, 0, 50}));
  Idle();  // the view lays itself out again when the loop next runs
  ExpectViewMatchesList();
  ASSERT_EQ(View().model()->rowCount(), 3);
  EXPECT_TRUE(View().selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(View().verticalScrollBar()->value(), 0);
  EXPECT_EQ(TopShownNumber(View()), "0310101");
  EXPECT_EQ(View().model()->index(1, 0).data().toString(), "031000");
  EXPECT_EQ(View().model()->index(2, 0).data().toString(), "031050");
  // And the list goes on growing below them.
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
