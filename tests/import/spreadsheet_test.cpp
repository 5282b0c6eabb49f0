// The spreadsheet readers: the cells of the committed fixtures, CSV in both
// encodings, and files that are damaged or larger than the bounds.
#include "spreadsheet.h"

#include <gtest/gtest.h>

#include "import_support.h"

namespace numora::allocation {
namespace {

using test::Fixture;
using test::ReadFileBytes;
using test::ScratchDir;
using test::Sj;

// A cell outside the sheet reads as an empty string, so a short row fails an expectation instead
// of indexing past the end. An expected "" therefore cannot tell an empty cell from an absent one.
const std::string& CellAt(const CSheet& sheet, std::size_t row, std::size_t column) {
  static const std::string empty;
  if (row >= sheet.m_Rows.size() || column >= sheet.m_Rows[row].size()) return empty;
  return sheet.m_Rows[row][column];
}

TEST(SpreadsheetFormat, IsFoundFromTheFirstBytes) {
  EXPECT_EQ(FormatOfBytes(test::Hex("D0CF11E0A1B11AE1 00")), SheetFormat::kXls);
  EXPECT_EQ(FormatOfBytes(test::Hex("504B0304 1400")), SheetFormat::kXlsx);
  EXPECT_EQ(FormatOfBytes("a,b\r\n"), SheetFormat::kCsv);
  EXPECT_EQ(FormatOfBytes(test::Hex("D0CF11E0")), SheetFormat::kCsv);  // too short to be the signature
}

TEST(SpreadsheetXlsx, ReadsTitleRowsSharedStringsAndNumberCells) {
  const CSheetResult r = ReadSheetFile(Fixture("070.xlsx"), "");
  ASSERT_TRUE(r.m_bOk) << r.m_strError;
  EXPECT_EQ(r.m_Sheet.m_strName, "Sheet1");
  EXPECT_EQ(CellAt(r.m_Sheet, 0, 0), Sj("070番号の指定状況"));
  EXPECT_EQ(CellAt(r.m_Sheet, 1, 0), Sj("（令和８年１０月１日現在）"));
  EXPECT_TRUE(r.m_Sheet.m_Rows[2].empty());  // the empty row between title and header
  EXPECT_EQ(CellAt(r.m_Sheet, 3, 0), Sj("番号"));
  EXPECT_EQ(CellAt(r.m_Sheet, 3, 10), "9");
  EXPECT_EQ(CellAt(r.m_Sheet, 4, 0), "07010");
  EXPECT_EQ(CellAt(r.m_Sheet, 4, 1), Sj("株式会社NTTドコモ"));
  EXPECT_EQ(CellAt(r.m_Sheet, 4, 4), "");                    // an empty cell
  EXPECT_EQ(CellAt(r.m_Sheet, 5, 0), "7011");                // a number cell, its 0 lost
  EXPECT_EQ(CellAt(r.m_Sheet, 5, 10), Sj("沖縄セルラー電話株式会社"));
}

TEST(SpreadsheetXls, ReadsTheNamedSheetWithNumberCells) {
  const CSheetResult r = ReadSheetFile(Fixture("fixed-01.xls"), "公開データ");
  ASSERT_TRUE(r.m_bOk) << r.m_strError;
  EXPECT_EQ(r.m_Sheet.m_strName, Sj("公開データ"));
  EXPECT_EQ(CellAt(r.m_Sheet, 0, 0), Sj("(令和８年１０月１日現在)"));
  EXPECT_EQ(CellAt(r.m_Sheet, 1, 0), Sj("番号区画コード"));
  EXPECT_EQ(CellAt(r.m_Sheet, 2, 0), "1");      // 001 as a number
  EXPECT_EQ(CellAt(r.m_Sheet, 2, 1), "11200");  // 011200 as a number
  // The leading zero survives here and is lost one row above, so a caller has to accept both
  // widths in one column.
  EXPECT_EQ(CellAt(r.m_Sheet, 3, 1), "011201");
  EXPECT_EQ(CellAt(r.m_Sheet, 3, 5), Sj("未使用"));
}

TEST(SpreadsheetCsv, ReadsUtf8WithItsMarkAndCp932AndQuotedFields) {
  // The literal is split after the mark because a hex escape takes in every hex digit that
  // follows, and the field a would become part of \xBF.
  const std::string utf8 = "\xEF\xBB\xBF" "a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",,番号\r\n";
  const CSheetResult u = ReadCsv(utf8);
  ASSERT_TRUE(u.m_bOk) << u.m_strError;
  // Of the three line feeds in the input, one lies inside quotes and the last only ends its row,
  // which leaves two rows.
  ASSERT_EQ(u.m_Sheet.m_Rows.size(), 2u);
  EXPECT_EQ(u.m_Sheet.m_Rows[0], (std::vector<std::string>{"a", "b,c", "say \"hi\""}));
  EXPECT_EQ(u.m_Sheet.m_Rows[1], (std::vector<std::string>{"two\nlines", "", Sj("番号")}));

  const CSheetResult s = ReadCsv(Sj("番号,ソフトバンク\n"));  // ソ ends in 0x5C, a backslash byte
  ASSERT_TRUE(s.m_bOk) << s.m_strError;
  EXPECT_EQ(s.m_Sheet.m_Rows[0], (std::vector<std::string>{Sj("番号"), Sj("ソフトバンク")}));
}

TEST(SpreadsheetBounds, RefuseWhatIsLargerThanTheyAllow) {
  struct Case {
    const char* what;
    CSheetLimits limits;
    const char* file;
    const char* error;
  };
  CSheetLimits member;
  member.m_nMemberBytes = 512;
  CSheetLimits cells;
  cells.m_nCells = 20;
  CSheetLimits rows;
  rows.m_nRows = 3;
  CSheetLimits cell;
  cell.m_nCellBytes = 8;
  CSheetLimits file;
  file.m_nFileBytes = 1024;
  const Case cases[] = {
      {"bytes of a member", member, "090.xlsx", "expands to more than"},
      {"cells", cells, "090.xlsx", "cells"},
      {"rows", rows, "090.xlsx", "rows"},
      {"a cell's bytes", cell, "090.xlsx", "a cell holds more than 8 bytes"},
      {"cells of an xls", cells, "fixed-01.xls", "cells"},
      {"rows of an xls", rows, "fixed-01.xls", "rows"},
      {"a file's bytes", file, "fixed-01.xls", "larger than"},
  };
  for (const Case& c : cases) {
    const CSheetResult r = ReadSheetFile(Fixture(c.file), "", c.limits);
    EXPECT_FALSE(r.m_bOk) << c.what;
    EXPECT_NE(r.m_strError.find(c.error), std::string::npos) << c.what << ": " << r.m_strError;
  }
  CSheetLimits small;
  // The bound is inclusive and counts one cell, not the row: 16 bytes pass although the line with
  // its "a," is 18 bytes long, and 17 are refused.
  small.m_nCellBytes = 16;
  EXPECT_FALSE(ReadCsv("a," + std::string(17, 'x') + "\n", small).m_bOk);
  EXPECT_TRUE(ReadCsv("a," + std::string(16, 'x') + "\n", small).m_bOk);
}

TEST(SpreadsheetDamage, TruncatedOrCorruptFilesGiveAnError) {
  ScratchDir dir;
  for (const char* name : {"090.xlsx", "fixed-01.xls"}) {
    const std::string bytes = ReadFileBytes(Fixture(name));
    // Eight bytes are the xls signature and nothing else. Cutting 30 from the end of a zip takes
    // away its 22-byte end record, provided no archive comment follows it.
    for (const std::size_t keep : {std::size_t{8}, bytes.size() / 2, bytes.size() - 30}) {
      const std::string path = dir.Write("cut", bytes.substr(0, keep));
      const CSheetResult r = ReadSheetFile(path, "");
      EXPECT_FALSE(r.m_bOk) << name << " cut to " << keep;
      EXPECT_FALSE(r.m_strError.empty());
    }
    // Every 97th byte turned over: an error or a sheet, never a crash.
    std::string flipped = bytes;
    // Starting at 64 keeps the signature whole, so the damage reaches the reader of that format.
    // Inverting all bits changes every byte it touches, at offsets 64, 161, 258 and so on.
    for (std::size_t i = 64; i < flipped.size(); i += 97) flipped[i] = static_cast<char>(~flipped[i]);
    const CSheetResult r = ReadSheetFile(dir.Write("flipped", flipped), "");
    // Damage may fall on bytes the reader has no way to check, so success is accepted and only a
    // failure without a message counts against it.
    if (!r.m_bOk) {
      EXPECT_FALSE(r.m_strError.empty());
    }
  }
  EXPECT_FALSE(ReadSheetFile(dir.File("missing.xlsx"), "").m_bOk);
}

TEST(SpreadsheetXlsx, AnEmptyArchiveHasNoWorkbook) {
  // The end record of a zip without members.
  const CSheetResult r = ReadXlsx(test::Hex("504B0506 00000000 00000000 00000000 00000000 0000"), "");
  EXPECT_FALSE(r.m_bOk);
  EXPECT_FALSE(r.m_strError.empty());
}

}  // namespace
}  // namespace numora::allocation

#include <zlib.h>

namespace numora::allocation {
namespace {

// A zip archive of one deflated member, written by hand: the local header,
// the data, the central directory and its end record.
std::string ZipOfOneMember(const std::string& name, const std::string& deflated, uint32_t crc, uint64_t size) {
  // Low byte first, as zip wants it: 0x04034B50 is written as 50 4B 03 04.
  auto le16 = [](std::string& s, uint16_t v) { s.push_back(char(v & 0xFF)), s.push_back(char(v >> 8)); };
  auto le32 = [&](std::string& s, uint32_t v) { le16(s, uint16_t(v & 0xFFFF)), le16(s, uint16_t(v >> 16)); };
  std::string zip;
  le32(zip, 0x04034B50);
  // Method 8 is deflate. The flags are zero, so a reader expects the CRC and sizes in this header
  // and not in a descriptor behind the data.
  le16(zip, 20), le16(zip, 0), le16(zip, 8), le16(zip, 0), le16(zip, 0);
  // The packed size is the true one, while the unpacked size is whatever the caller claims.
  le32(zip, crc), le32(zip, uint32_t(deflated.size())), le32(zip, uint32_t(size));
  le16(zip, uint16_t(name.size())), le16(zip, 0);
  zip += name + deflated;
  // Taken before the directory record is added, since the end record needs the offset where it
  // starts: 30 bytes of header, the name and the data, so 45 plus the packed size for a 15-byte
  // name.
  const uint32_t central = uint32_t(zip.size());
  le32(zip, 0x02014B50);
  le16(zip, 20), le16(zip, 20), le16(zip, 0), le16(zip, 8), le16(zip, 0), le16(zip, 0);
  le32(zip, crc), le32(zip, uint32_t(deflated.size())), le32(zip, uint32_t(size));
  le16(zip, uint16_t(name.size())), le16(zip, 0), le16(zip, 0), le16(zip, 0), le16(zip, 0);
  le32(zip, 0), le32(zip, 0);
  zip += name;
  // Measured before the end record is added, or its bytes would count as directory.
  const uint32_t centralSize = uint32_t(zip.size()) - central;
  le32(zip, 0x06054B50);
  le16(zip, 0), le16(zip, 0), le16(zip, 1), le16(zip, 1);
  le32(zip, centralSize), le32(zip, central), le16(zip, 0);
  return zip;
}

TEST(SpreadsheetBounds, AnArchiveThatExpandsToGigabytesIsStoppedAtItsBound) {
  // xl/workbook.xml: well-formed XML whose element holds 80 MB of spaces,
  // deflated to some 80 kB; the reader stops at 64 MB, whatever the archive
  // says the member's size is.
  const std::string head = "<?xml version=\"1.0\"?><workbook>";
  const std::size_t spaces = 80u << 20;
  z_stream z{};
  // Negative window bits give a raw deflate stream without zlib's header and checksum, the form a
  // zip member holds.
  ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string deflated;
  char out[1 << 16];
  uint32_t crc = crc32(0, nullptr, 0);
  // Packs one piece and carries z and the CRC over to the next call, so the pieces must come in
  // document order. The CRC runs over the plain bytes, as zip records it.
  auto feed = [&](const std::string& piece, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = uInt(piece.size());
    crc = uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), uInt(piece.size())));
    // A full output buffer may mean that more is waiting, so deflate is called again until it
    // leaves room.
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, flush);
      deflated.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(head, Z_NO_FLUSH);
  const std::string block(1 << 20, ' ');
  for (std::size_t i = 0; i < spaces / block.size(); ++i) feed(block, Z_NO_FLUSH);
  // The empty piece adds nothing to the CRC; Z_FINISH drains what zlib still holds and closes the
  // stream.
  feed("", Z_FINISH);
  deflateEnd(&z);
  ASSERT_LT(deflated.size(), 1u << 20);
  // The stated size is small, as a hostile archive would state it.
  const std::string zip = ZipOfOneMember("xl/workbook.xml", deflated, crc, 1000);
  const CSheetResult r = ReadXlsx(zip, "");
  EXPECT_FALSE(r.m_bOk);
  EXPECT_NE(r.m_strError.find("expands to more than 64 MB"), std::string::npos) << r.m_strError;
}

}  // namespace
}  // namespace numora::allocation
