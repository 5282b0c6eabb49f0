/*
 * Small text files are written to a scratch directory, loaded into the carrier table and read back
 * as records and lookup answers. LoadText returns the number of lines while GetCount gives the
 * number of records, and the two differ when a line has fewer than three fields. A load replaces
 * what the table held, even if the file cannot be found. Lookups compare whole strings exactly and
 * answer from the first match.
 */
#include "carrier.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace numora {
namespace {

using test::ScratchDir;

TEST(Carrier, LoadTextMakesRecordsFromLinesOfThreeOrMoreFields) {
  ScratchDir dir;
  const std::string path = dir.Write("carrier.txt",
                                     "A,B,C,D\r\n"
                                     "E,F,G\r\n"
                                     "H,I,J,K,L\r\n"
                                     "\r\n"
                                     "only,two\r\n"
                                     "\"Q\", \"R\" ,\" S \",\"T\"\r\n");
  CCarrier table;
  EXPECT_EQ(table.LoadText(path), 6);  // lines, not records
  // This stops the test on a wrong count, since record(3) below needs four records.
  ASSERT_EQ(table.GetCount(), 4);
  const auto record = [&](int32_t i) {
    const CCarrierItem& r = table.GetAt(i);
    return std::vector<std::string>{r.m_strCode, r.m_strName, r.m_strData, r.m_strMailDomain};
  };
  EXPECT_EQ(record(0), (std::vector<std::string>{"A", "B", "C", "D"}));
  // A line of three fields leaves the mail domain empty.
  EXPECT_EQ(record(1), (std::vector<std::string>{"E", "F", "G", ""}));
  // The fifth field, L, is dropped.
  EXPECT_EQ(record(2), (std::vector<std::string>{"H", "I", "J", "K"}));
  // The second field starts and ends with a space, so its quotes and spaces stay. In the third the
  // quotes enclose the spaces, and both come off.
  EXPECT_EQ(record(3), (std::vector<std::string>{"Q", " \"R\" ", "S", "T"}));
}

TEST(Carrier, FilesWithoutRecords) {
  ScratchDir dir;
  CCarrier table;
  EXPECT_EQ(table.LoadText(dir.Write("blank.txt", "\r\n\r\n\r\n")), 3);
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.LoadText(dir.Write("two.txt", "a,b\r\nc,d\r\n")), 2);
  EXPECT_EQ(table.GetCount(), 0);
  // An empty file and a missing one both return 0, so the result does not tell them apart.
  EXPECT_EQ(table.LoadText(dir.Write("empty.txt", "")), 0);
  EXPECT_EQ(table.LoadText(dir.File("missing.txt")), 0);
}

TEST(Carrier, LoadTextReplacesTheTableEvenWhenTheFileIsMissing) {
  ScratchDir dir;
  CCarrier table;
  table.LoadText(dir.Write("carrier.txt", "A,B,C,D\n"));
  ASSERT_EQ(table.GetCount(), 1);
  table.LoadText(dir.Write("other.txt", "X,Y,Z\n"));
  ASSERT_EQ(table.GetCount(), 1);
  EXPECT_EQ(table.GetAt(0).m_strCode, "X");
  EXPECT_EQ(table.LoadText(dir.File("missing.txt")), 0);
  // The record X from the load before is gone, though nothing was read to take its place.
  EXPECT_EQ(table.GetCount(), 0);
}

TEST(Carrier, LookupsAnswerFromTheFirstExactMatch) {
  ScratchDir dir;
  CCarrier table;
  table.LoadText(dir.Write("carrier.txt",
                           "D,Docomo,mobile,docomo.ne.jp\n"
                           "D,Second,other,second.jp\n"
                           "AU,Docomo,dup-name,au.com\n"
                           ",NoCode,none\n"
                           "SB,\x83\x5C\x83\x74\x83\x67,mobile,softbank.ne.jp\n"));  // ソフト
  EXPECT_EQ(table.GetNameByCode("D"), "Docomo");
  EXPECT_EQ(table.GetDataByCode("D"), "mobile");
  EXPECT_EQ(table.GetNameByCode(""), "NoCode");  // an empty code matches the record with an empty code
  EXPECT_EQ(table.GetDataByCode("AU"), "dup-name");
  EXPECT_EQ(table.FindByName("Docomo"), 0);
  EXPECT_EQ(table.GetMailDomainByName("Docomo"), "docomo.ne.jp");
  // The second byte of the name's first character is 0x5C, the ASCII backslash, and must be
  // matched as an ordinary byte.
  EXPECT_EQ(table.FindByName("\x83\x5C\x83\x74\x83\x67"), 4);
  // This record exists but its line has no fourth field, so the answer looks the same as for an
  // unknown name.
  EXPECT_EQ(table.GetMailDomainByName("NoCode"), "");

  // No trimming and no folding: near misses find nothing.
  for (const char* miss : {"D ", " D", "d", "AU\t", "X"}) {
    EXPECT_EQ(table.GetNameByCode(miss), "") << miss;
    EXPECT_EQ(table.GetDataByCode(miss), "") << miss;
  }
  EXPECT_EQ(table.FindByName("docomo"), -1);
  EXPECT_EQ(table.FindByName("Docomo "), -1);
  EXPECT_EQ(table.GetMailDomainByName("Nobody"), "");
}

}  // namespace
}  // namespace numora
