// The result list: classification, appending, changing in place from the
// bottom, clearing, rearranging, and the notices each sends.
#include <gtest/gtest.h>

#include "lookup/lookup_fixture.h"

namespace numora::test {
namespace {

struct ClassifyCase {
  const char* what;
  std::string number;
  std::string name;  // UTF-8
  // The kind the entry holds before the call; it survives when the entry has a number but no name.
  int32_t startKind;
  int32_t kind;
  std::string domain;
};

// The mail domain depends on the name alone, so even 0312 gets au.com. The kind needs both number
// and name: 090 or 070 in front gives its own kind, raised to kindMail only at exactly eleven
// bytes and with a domain; other named numbers become kindNamed. An empty number gives kindNone,
// and a number without a name keeps the kind it had.
TEST(ClassifyEntry, KindsAndMailDomain) {
  const Dictionaries dicts(kCarriers, kPairs);
  const CNumoraDoc doc(&dicts.forward.m_Carrier);
  const ClassifyCase cases[] = {
      {"11-byte 090 of a carrier with a domain", "09012345678", "au", kindNone, kindMail, "au.com"},
      {"11-byte 090 with a region as name", "09012345678", "東京", kindNone, kind090, ""},
      {"11-byte 090 of a carrier without domain", "09012345678", "ピッチ", kindNone, kind090, ""},
      {"7-byte 090 with a carrier name", "0901234", "au", kindNone, kind090, "au.com"},
      {"11-byte 070 with a domain", "07012345678", "ドコモ", kindNone, kindMail, "docomo.ne.jp"},
      {"10-byte 070", "0701234567", "ドコモ", kindNone, kind070, "docomo.ne.jp"},
      {"12-byte 070", "070123456789", "ドコモ", kindNone, kind070, "docomo.ne.jp"},
      {"continuation row", "", "東京", kindNone, kindNone, ""},
      {"number without name", "0312", "", kindNone, kindNone, ""},
      {"03 with a name", "0312345678", "東京", kindNone, kindNamed, ""},
      {"carrier name on a fixed number", "0312", "au", kindNone, kindNamed, "au.com"},
      {"shorter than three bytes", "09", "au", kindNone, kindNamed, "au.com"},
      {"a lone 0 without name keeps its kind", "0", "", kindNone, kindNone, ""},
      {"previous kind 4, new number without name stays 4", "0312", "", kindMail, kindMail, ""},
      {"previous kind 4, new 10-byte 090", "0901234567", "au", kindMail, kind090, "au.com"},
      {"name equal to a carrier name only up to a space", "09012345678", "au ", kindNone, kind090, ""},
  };
  for (const ClassifyCase& c : cases) {
    CResultEntry e;
    e.m_strNumber = c.number;
    e.m_strName = Sj(c.name);
    // A leftover domain shows that the field is rewritten in every case, to empty when the name is
    // no carrier's.
    e.m_strMailDomain = "stale";
    e.m_nKind = c.startKind;
    EXPECT_EQ(doc.ClassifyEntry(e), c.kind) << c.what;
    EXPECT_EQ(e.m_nKind, c.kind) << c.what;
    EXPECT_EQ(e.m_strMailDomain, c.domain) << c.what;
  }
}

// Mail domains come from the carrier table. Without one, an eleven-byte 090 number named au has no
// domain and stops at kind090.
TEST(ClassifyEntry, WithoutCarrierTableNoRowIsAMailLink) {
  const CNumoraDoc doc;
  CResultEntry e{"09012345678", "au", "", "", kindNone};
  EXPECT_EQ(doc.ClassifyEntry(e), kind090);
}

// AddEntry returns the new row count, while the notice carries the zero-based index: the second
// call returns 2 and reports row 1. The row in the notice is already classified.
TEST(NumoraDoc, AddEntryClassifiesAppendsAndNotifies) {
  const Dictionaries dicts(kCarriers, kPairs);
  CNumoraDoc doc(&dicts.forward.m_Carrier);
  RecordingObserver observer(doc);
  doc.AddObserver(&observer);
  EXPECT_EQ(doc.AddEntry("03", Sj("東京"), ""), 1);
  EXPECT_EQ(doc.AddEntry("09012345678", "au", Sj("携帯電話")), 2);
  ASSERT_EQ(doc.GetEntryCount(), 2);
  EXPECT_EQ(doc.GetEntry(1).m_strMailDomain, "au.com");
  ASSERT_EQ(observer.notices.size(), 2u);
  EXPECT_EQ(observer.notices[0], (Notice{hintAppend, doc.GetEntry(0), 0}));
  EXPECT_EQ(observer.notices[1], (Notice{hintAppend, doc.GetEntry(1), 1}));
  EXPECT_EQ(observer.notices[1].entry.m_nKind, kindMail);
}

// Rows before the update: numbers as listed; the update and what must follow.
struct UpdateCase {
  const char* what;
  std::vector<std::string> numbers;
  std::string oldNumber;
  bool changed;
  // Stays -1 where nothing changes, and is then not used as an index.
  int32_t index;  // of the changed row
};

// The old number has to match a row's whole number, so 0901 does not find 09012. With 09012 in
// rows 0 and 2, row 2 changes. An empty old number follows the same rule and finds the lowest row
// whose number is empty.
TEST(NumoraDoc, UpdateEntrySearchesFromTheBottom) {
  const Dictionaries dicts(kCarriers, kPairs);
  const UpdateCase cases[] = {
      {"two rows with the number: the lower changes", {"09012", "03", "09012", "045"}, "09012", true, 2},
      {"the match is the first row", {"09012", "03"}, "09012", true, 0},
      {"empty old number: the lowest continuation row", {"09012", "", "", "03"}, "", true, 2},
      {"empty old number without continuation rows", {"09012", "03"}, "", false, -1},
      {"no row has the number", {"09012", "03"}, "0901", false, -1},
      {"empty list", {}, "09012", false, -1},
  };
  for (const UpdateCase& c : cases) {
    CNumoraDoc doc(&dicts.forward.m_Carrier);
    // Every row is named au, so the new eleven-byte number must turn whichever row it reaches into
    // a mail link. The observer is added after these rows, which keeps their append notices out of
    // the count.
    for (const std::string& n : c.numbers) doc.AddEntry(n, "au", "data");
    RecordingObserver observer(doc);
    doc.AddObserver(&observer);
    const std::vector<CResultEntry> before = Entries(doc);

    EXPECT_EQ(doc.UpdateEntry(c.oldNumber, "09012345678"), c.changed) << c.what;
    // A failed update leaves every row as it was and sends no notice.
    if (!c.changed) {
      EXPECT_EQ(Entries(doc), before) << c.what;
      EXPECT_TRUE(observer.notices.empty()) << c.what;
      continue;
    }
    // Only number, domain and kind may differ from before; name and data have to stay. A
    // continuation row thus goes from kindNone to kindMail.
    std::vector<CResultEntry> expected = before;
    expected[c.index].m_strNumber = "09012345678";
    expected[c.index].m_strMailDomain = "au.com";
    expected[c.index].m_nKind = kindMail;
    EXPECT_EQ(Entries(doc), expected) << c.what;
    ASSERT_EQ(observer.notices.size(), 1u) << c.what;
    EXPECT_EQ(observer.notices[0], (Notice{hintReplace, expected[c.index], c.index})) << c.what;
  }
}

TEST(NumoraDoc, ClearSendsItsNoticeEvenWhenEmpty) {
  CNumoraDoc doc;
  RecordingObserver observer(doc);
  doc.AddObserver(&observer);

  doc.OnClearList();
  doc.AddEntry("03", "x", "");
  doc.AddEntry("045", "y", "");
  doc.OnClearList();
  EXPECT_EQ(doc.GetEntryCount(), 0);
  // Four notices: the clear of the empty list, two appends and the second clear.
  ASSERT_EQ(observer.notices.size(), 4u);
  EXPECT_EQ(observer.notices[0].hint, hintClear);
  EXPECT_EQ(observer.notices[3].hint, hintClear);

  // Appending after a clear starts again at the top; an update finds row 0.
  doc.AddEntry("09012", "au", "");
  EXPECT_TRUE(doc.UpdateEntry("09012", "09012345678"));
  EXPECT_EQ(observer.notices.back().index, 0);
}

// Rows before (numbers "0"… as listed), the order passed, and what follows.
struct RearrangeCase {
  const char* what;
  std::vector<std::string> numbers;
  // Each element is a row's old index, and its position is the new one: {3, 1} puts old row 3 on
  // top and old row 1 below it. Rows not named are dropped.
  std::vector<int32_t> order;
  bool done;
  std::vector<std::string> after;  // numbers, top to bottom
};

// Records each hintRearrange with the order it carries.
class OrderObserver : public CEntryObserver {
 public:
  void OnEntryNotice(int32_t hint, const CEntryNotice* notice) override {
    hints.push_back(hint);
    // A notice may come without details, so the pointer is tested first. The order is copied into
    // a vector of the observer's own, to be compared after the call has returned.
    if (notice != nullptr) {
      counts.push_back(notice->m_nIndex);
      orders.emplace_back(notice->m_order.begin(), notice->m_order.end());
    }
  }
  std::vector<int32_t> hints;
  std::vector<int32_t> counts;
  std::vector<std::vector<int32_t>> orders;
};

// An order is taken whole or not at all: one index that is negative, past the end or repeated
// makes the call return false, with rows untouched and nobody notified. An empty order is valid
// and drops every row.
TEST(NumoraDoc, RearrangeKeepsTheNamedRowsInTheGivenOrderAndSaysSo) {
  const Dictionaries dicts(kCarriers, kPairs);
  const RearrangeCase cases[] = {
      {"reversed", {"01", "02", "03"}, {2, 1, 0}, true, {"03", "02", "01"}},
      {"unchanged", {"01", "02", "03"}, {0, 1, 2}, true, {"01", "02", "03"}},
      {"filtered", {"01", "02", "03", "04"}, {3, 1}, true, {"04", "02"}},
      {"every row gone", {"01", "02"}, {}, true, {}},
      {"an empty list stays empty", {}, {}, true, {}},
      {"an index past the end", {"01", "02"}, {1, 2}, false, {"01", "02"}},
      {"a negative index", {"01", "02"}, {-1, 0}, false, {"01", "02"}},
      {"an index twice", {"01", "02"}, {1, 1}, false, {"01", "02"}},
  };
  for (const RearrangeCase& c : cases) {
    CNumoraDoc doc(&dicts.forward.m_Carrier);
    // The data repeats the number, so a row whose fields were mixed with another's during the move
    // is noticed below.
    for (const std::string& n : c.numbers) doc.AddEntry(n, "au", "data " + n);
    OrderObserver observer;
    doc.AddObserver(&observer);

    EXPECT_EQ(doc.RearrangeEntries(c.order), c.done) << c.what;
    std::vector<std::string> numbers;
    for (const CResultEntry& e : Entries(doc)) {
      numbers.push_back(e.m_strNumber);
      // Each row moves whole: its data, name and class with its number.
      EXPECT_EQ(e.m_strData, "data " + e.m_strNumber) << c.what;
      EXPECT_EQ(e.m_strName, "au") << c.what;
      EXPECT_EQ(e.m_strMailDomain, "au.com") << c.what;
      EXPECT_EQ(e.m_nKind, kindNamed) << c.what;
    }
    EXPECT_EQ(numbers, c.after) << c.what;
    if (!c.done) {
      EXPECT_TRUE(observer.hints.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(observer.hints, std::vector<int32_t>{hintRearrange}) << c.what;
    // For this hint the notice's index field holds the number of rows left, not a position.
    EXPECT_EQ(observer.counts, std::vector<int32_t>{static_cast<int32_t>(c.after.size())}) << c.what;
    EXPECT_EQ(observer.orders, std::vector<std::vector<int32_t>>{c.order}) << c.what;
  }
}

// The rows x, y, z become z, y, x. Both x and z have number 09011, and the search from the bottom
// now meets x at row 2 first, leaving z at row 0 unchanged.
TEST(NumoraDoc, AfterARearrangementTheListGrowsChangesAndRollsBackAsAnyOther) {
  CNumoraDoc doc;
  doc.AddEntry("09011", "x", "a");
  doc.AddEntry("03", "y", "b");
  doc.AddEntry("09011", "z", "c");
  const CNumoraDoc::CEntryMark before = doc.MarkRows();
  ASSERT_TRUE(doc.RearrangeEntries(std::vector<int32_t>{2, 1, 0}));
  // The bottom-most row with the number is now the first one added.
  EXPECT_TRUE(doc.UpdateEntry("09011", "09012345678"));
  EXPECT_EQ(doc.GetEntry(2).m_strNumber, "09012345678");
  EXPECT_EQ(doc.GetEntry(2).m_strName, "x");
  EXPECT_EQ(doc.GetEntry(0).m_strNumber, "09011");
  doc.AddEntry("045", "w", "d");
  EXPECT_EQ(doc.GetEntry(3).m_strData, "d");
  // A mark from before the rearrangement counts rows that are elsewhere now:
  // rolling back to it leaves the list as it is.
  doc.RollBack(before);
  EXPECT_EQ(doc.GetEntryCount(), 4);
  // A mark taken after the rearrangement works as usual: the fifth row is removed and the four
  // before it stay.
  const CNumoraDoc::CEntryMark after = doc.MarkRows();
  doc.AddEntry("06", "v", "e");
  doc.RollBack(after);
  ASSERT_EQ(doc.GetEntryCount(), 4);
  EXPECT_EQ(doc.GetEntry(0).m_strName, "z");
  EXPECT_EQ(doc.GetEntry(1).m_strName, "y");
  EXPECT_EQ(doc.GetEntry(3).m_strName, "w");
}

// Rows of many megabytes, over many of the store's largest blocks, read back
// byte for byte, also after a roll-back through them.
TEST(NumoraDoc, RowsOfManyMegabytesReadBackWholeAndRollBack) {
  CNumoraDoc doc;
  // Lengths run from 3000 to 3006 bytes and letters from a to z, so neighbouring rows differ in
  // both: row 27 is 3006 times b. A read from the wrong place would not compare equal.
  const auto dataOf = [](int i) { return std::string(3000 + i % 7, static_cast<char>('a' + i % 26)); };
  // insert returns a reference to the temporary string, but the lambda's deduced return type is a
  // plain std::string, so the caller gets its own copy.
  const auto numberOf = [](int i) { return std::to_string(300000 + i).insert(0, 1, '0'); };
  for (int i = 0; i < 4000; ++i) doc.AddEntry(numberOf(i), std::to_string(i % 50).insert(0, 1, 'n'), dataOf(i));
  const CNumoraDoc::CEntryMark mark = doc.MarkRows();
  for (int i = 4000; i < 7000; ++i) doc.AddEntry(numberOf(i), "m", dataOf(i));
  ASSERT_EQ(doc.GetEntryCount(), 7000);
  // The first and last rows, and 3999 and 4000 on either side of the mark.
  for (const int i : {0, 1, 2999, 3999, 4000, 6999}) {
    EXPECT_EQ(doc.GetEntry(i).m_strNumber, numberOf(i)) << i;
    EXPECT_TRUE(doc.GetEntry(i).m_strData == dataOf(i)) << i;
  }
  doc.RollBack(mark);
  ASSERT_EQ(doc.GetEntryCount(), 4000);
  // Appends where the dropped rows began. The checks below then show that the new row did not
  // overwrite the last one kept, and that name n48, from 3998 % 50, can still be read.
  doc.AddEntry("045", "w", "after");
  EXPECT_EQ(doc.GetEntry(3999).m_strData, dataOf(3999));
  EXPECT_EQ(doc.GetEntry(4000).m_strData, "after");
  EXPECT_EQ(doc.GetEntry(3998).m_strName, "n48");
}

// Adding a twice registers it once: it hears of the first row a single time, and one removal is
// enough to silence it. The other observer goes on receiving notices.
TEST(NumoraDoc, RemovedObserverHearsNothing) {
  CNumoraDoc doc;
  RecordingObserver a(doc), b(doc);
  doc.AddObserver(&a);
  doc.AddObserver(&b);
  doc.AddObserver(&a);  // once only
  doc.AddEntry("03", "x", "");
  doc.RemoveObserver(&a);
  doc.AddEntry("045", "y", "");
  EXPECT_EQ(a.notices.size(), 1u);
  EXPECT_EQ(b.notices.size(), 2u);
}

}  // namespace
}  // namespace numora::test
