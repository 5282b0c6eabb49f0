// The carrier table's indexed lookups against the plain first-match scan of
// the records, over tables with repeated codes and names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carrier.h"
#include "test_support.h"

namespace numora {
namespace {

using test::RandomTexts;
using test::ScratchDir;

// The rule itself: the first record from the top whose field is equal.
int32_t ScanFor(const CCarrier& table, std::string CCarrierItem::*field, std::string_view text) {
  // The pointer to member lets one loop serve codes and names alike. Counting up from 0 makes the
  // lowest position win among repeats, and -1 stands for no match.
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    if (table.GetAt(i).*field == text) return i;
  }
  return -1;
}

// Every lookup of every text in `queries` answers as the scan does.
void ExpectLookupsAsScan(const CCarrier& table, const std::vector<std::string>& queries, const std::string& what) {
  for (const std::string& q : queries) {
    const int32_t byCode = ScanFor(table, &CCarrierItem::m_strCode, q);
    const int32_t byName = ScanFor(table, &CCarrierItem::m_strName, q);
    // A miss must give an empty string, which is also what a record with an empty field gives.
    // Only FindByName tells the two apart, by -1 against a position.
    const std::string none;
    EXPECT_EQ(table.GetNameByCode(q), byCode < 0 ? none : table.GetAt(byCode).m_strName) << what << " [" << q << "]";
    EXPECT_EQ(table.GetDataByCode(q), byCode < 0 ? none : table.GetAt(byCode).m_strData) << what << " [" << q << "]";
    EXPECT_EQ(table.FindByName(q), byName) << what << " [" << q << "]";
    EXPECT_EQ(table.GetMailDomainByName(q), byName < 0 ? none : table.GetAt(byName).m_strMailDomain)
        << what << " [" << q << "]";
  }
}

// The arguments come in the order of the fields in a line of the text file: code, name, data, mail
// domain.
CCarrierItem Item(std::string code, std::string name, std::string data, std::string domain) {
  CCarrierItem item;
  item.m_strCode = std::move(code);
  item.m_strName = std::move(name);
  item.m_strData = std::move(data);
  item.m_strMailDomain = std::move(domain);
  return item;
}

// Every code and name of the table, each with a near miss beside it.
std::vector<std::string> QueriesFor(const CCarrier& table) {
  std::vector<std::string> queries = {"", " ", "missing"};
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    // The braces copy both strings into a list that lives as long as the loop. "Docomo" gives the
    // queries "Docomo", "Docomo " and "Docom".
    for (const std::string& text : {table.GetAt(i).m_strCode, table.GetAt(i).m_strName}) {
      queries.push_back(text);
      queries.push_back(text + " ");
      // An empty text has nothing to cut off, and size() - 1 would wrap round to the largest size.
      if (!text.empty()) queries.push_back(text.substr(0, text.size() - 1));
    }
  }
  return queries;
}

// Adds texts the table no longer holds, which QueriesFor cannot supply because it reads the
// current records.
std::vector<std::string> With(std::vector<std::string> queries, std::initializer_list<std::string> more) {
  queries.insert(queries.end(), more);
  return queries;
}

TEST(CarrierIndex, HandMadeTablesWithRepeatsAnswerAsTheScan) {
  // The explicit length keeps the zero byte and the L; without it the string would end after N.
  const std::string nul("N\0L", 3);
  const std::string sofuto = "\x83\x5C\x83\x74\x83\x67";  // ソフト
  // In the table with repeats, "D" stands at positions 0, 1 and 4 and must answer from 0. The name
  // "Docomo" stands at 0, 2 and 4, so FindByName must give 0 although the record at 2 has another
  // code.
  const struct {
    const char* what;
    std::vector<CCarrierItem> items;
  } cases[] = {
      {"empty table", {}},
      {"one record", {Item("D", "Docomo", "mobile", "docomo.ne.jp")}},
      {"repeated codes and names",
       {Item("D", "Docomo", "mobile", "docomo.ne.jp"), Item("D", "Second", "other", "second.jp"),
        Item("AU", "Docomo", "dup-name", "au.com"), Item("AU", "au", "third", "au2.com"),
        Item("D", "Docomo", "last", "last.jp")}},
      {"empty code and empty name, twice",
       {Item("", "NoCode", "none", ""), Item("X", "", "noname", "x.jp"), Item("", "", "both", "b.jp"),
        Item("", "NoCode", "again", "again.jp")}},
      {"a code that is another record's name", {Item("A", "B", "1", "a.jp"), Item("B", "A", "2", "b.jp")}},
      {"zero bytes and double-byte text",
       {Item(nul, sofuto, "x", "s.jp"), Item(sofuto, nul, "y", "t.jp"), Item(nul, nul, "z", "u.jp"),
        Item("\x83", "\x83\x5C", "lone lead", "v.jp")}},
  };
  for (const auto& c : cases) {
    CCarrier table;
    for (const CCarrierItem& item : c.items) table.Add(item);
    ExpectLookupsAsScan(table, QueriesFor(table), c.what);
  }
}

TEST(CarrierIndex, RandomTablesAnswerAsTheScan) {
  RandomTexts random(9);
  // A small alphabet and short texts give many repeats, a lead byte and a
  // zero byte among them.
  const std::string alphabet("ab\x82\0", 4);
  for (int round = 0; round < 40; ++round) {
    CCarrier table;
    // Round 0 tests an empty table and round 39 one of 273 records.
    const int count = round * 7;  // crosses several index sizes
    for (int i = 0; i < count; ++i) {
      // Data and domain carry the record's number, so an answer taken from a later repeat differs
      // from the expected one.
      table.Add(Item(random.Next(alphabet, 4), random.Next(alphabet, 4), std::string("data").append(std::to_string(i)),
                     std::string("d").append(std::to_string(i))));
    }
    std::vector<std::string> queries = QueriesFor(table);
    // These texts are drawn apart from the records, so they may hit or miss.
    for (int i = 0; i < 50; ++i) queries.push_back(random.Next(alphabet, 5));
    ExpectLookupsAsScan(table, queries, "round " + std::to_string(round));
  }
}

TEST(CarrierIndex, FollowsTheTableThroughLoadsCopiesAndDirectChanges) {
  ScratchDir dir;
  CCarrier table;
  table.LoadText(dir.Write("carrier.txt",
                           "D,Docomo,mobile,docomo.ne.jp\n"
                           "D,Second,other,second.jp\n"
                           "AU,Docomo,dup-name,au.com\n"));
  ExpectLookupsAsScan(table, QueriesFor(table), "loaded");

  table.LoadText(dir.Write("other.txt", "X,Y,Z\nD,Docomo2,m,d2.jp\n"));
  // "AU" and "Docomo" were in the first file but are not in the second, so a position kept from
  // before the load would show here.
  ExpectLookupsAsScan(table, With(QueriesFor(table), {"AU", "Docomo"}), "replaced by a load");

  // The copy is made before the original is emptied, so its answers must not depend on the
  // original's records.
  CCarrier copy = table;
  table.RemoveAll();
  ExpectLookupsAsScan(copy, QueriesFor(copy), "a copy keeps its own index");
  // The texts are given by hand because an emptied table has no codes or names to draw queries
  // from.
  ExpectLookupsAsScan(table, {"X", "Y", "D", ""}, "emptied");
  const CCarrier moved = std::move(copy);
  ExpectLookupsAsScan(moved, QueriesFor(moved), "moved");

  // Records pushed past the table's operations are still found, by the scan,
  // and an Add afterwards brings the index up to date.
  table.Add(Item("A", "First", "1", "a.jp"));
  table.m_Items.push_back(Item("B", "First", "2", "b.jp"));
  table.m_Items.push_back(Item("A", "Second", "3", "c.jp"));
  // "A" is now at 0 and 2, and "First" at 0 and 1. "B" is only at 1, in a record that never went
  // through Add.
  ExpectLookupsAsScan(table, QueriesFor(table), "pushed directly");
  // This second "B" lands at position 3, but the lookup must still answer from 1, so Add has to
  // take in the earlier pushed records too, in order.
  table.Add(Item("B", "Third", "4", "d.jp"));
  ExpectLookupsAsScan(table, QueriesFor(table), "caught up by Add");
  table.m_Items.clear();
  ExpectLookupsAsScan(table, {"A", "B", "First"}, "cleared directly");
  // The table is now shorter than before the clear, and the new record reuses position 0, where
  // "A" used to be. The old codes must miss.
  table.Add(Item("C", "Fourth", "5", "e.jp"));
  ExpectLookupsAsScan(table, With(QueriesFor(table), {"A", "B"}), "rebuilt after a direct clear");
}

}  // namespace
}  // namespace numora
