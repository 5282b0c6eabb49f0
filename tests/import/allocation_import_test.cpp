// The import into a scratch copy of the sample: the sources it writes, byte
// for byte, all or nothing, and a second import that changes nothing.
#include "allocation_import.h"

#include <gtest/gtest.h>

#include "designated_blocks.h"
#include "import_support.h"
#include "written_form.h"

namespace numora::allocation {
namespace {

using test::AllFixtures;
using test::CopySampleSources;
using test::Fixture;
using test::ReadFileBytes;
using test::ScratchDir;
using test::Sj;

// Runs one import with scratch directory dir as the data directory and hands back the whole
// result, so that each test judges success, report and files itself. The flag check is off by
// default, so a call without it writes.
CImportResult Import(const ScratchDir& dir, std::vector<std::string> paths, bool check = false) {
  CImportRequest request;
  request.m_Paths = std::move(paths);
  request.m_strDir = dir.Path().string();
  request.m_bCheck = check;
  return ImportAllocationFiles(request);
}

// Builds the expected bytes of a source file: each UTF-8 literal becomes CP932 and gets a CR LF,
// the last one too. "060100,SB" thus gives 11 bytes, and the result can be put straight behind the
// bytes of an existing file.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += Sj(line) + "\r\n";
  return out;
}

// Imports all twelve fixtures in one run and compares the written files byte for byte, so the
// order of the lines counts as much as their content.
TEST(AllocationImport, WritesMobileCarrierAndDesignatedFromEveryKind) {
  ScratchDir dir;
  CopySampleSources(dir);
  // Both files are read before the import: carrier.txt is rewritten in place and its old bytes are
  // the start of the expected ones, while ntt.txt must come out equal at the end.
  const std::string sampleCarrier = ReadFileBytes(dir.File("carrier.txt"));
  const std::string ntt = ReadFileBytes(dir.File("ntt.txt"));
  const CImportResult r = Import(dir, AllFixtures());
  ASSERT_TRUE(r.m_bOk) << r.m_strError;
  EXPECT_EQ(r.m_Written, (std::vector<std::string>{"mobile.txt", "carrier.txt", "designated.txt"}));

  // Every line of mobile.txt was of an imported kind (060 to 090), so it holds
  // the imported blocks alone, kind by kind.
  EXPECT_EQ(ReadFileBytes(dir.File("mobile.txt")),
            Lines({"060100,SB", "060110,AU", "060120,RK", "060130,AU", "060140,D",
                   "070100,D", "070101,D", "070102,AU", "070105,SB", "070110,RK", "070119,OC",
                   "080100,AU", "080101,D", "080113,SB",
                   "090100,D", "090101,D", "090102,AU", "090103,SB", "090123,D", "090124,AU", "090127,OC",
                   "020100,D020", "020104,AU020",
                   "0501000,ZIP050", "0501001,ZIP050", "0501002,AU050", "0501015,SB050",
                   "0120444,NTTW0120", "0120445,NTTW0120", "0120990,D0120",
                   "0800123,NTTE0800", "0800124,NDD5521E30800",
                   "0570001,NDD5521E30570", "0570002,AU0570",
                   "0990123,NDD5521E30990"}));
  // The sample's five records stay; the others are one per carrier and kind,
  // named after the record of the carrier's code (or its short name), the kind
  // as data and no mail domain.
  EXPECT_EQ(ReadFileBytes(dir.File("carrier.txt")),
            sampleCarrier + Lines({"D020,NTTドコモ,M2M等専用番号,", "AU020,au(KDDI),M2M等専用番号,",
                                   "ZIP050,ZIP Telecom,IP電話,", "AU050,au(KDDI),IP電話,",
                                   "SB050,ソフトバンク,IP電話,", "NTTW0120,NTT西日本,着信課金,",
                                   "D0120,NTTドコモ,着信課金,", "NTTE0800,NTT東日本,着信課金,",
                                   "NDD5521E30800,テスト通信,着信課金,", "NDD5521E30570,テスト通信,統一番号,",
                                   "AU0570,au(KDDI),統一番号,", "NDD5521E30990,テスト通信,情報料代理徴収,"}));
  // This file is checked at its two ends only: the first kind with the start of the second, and
  // the fixed lines at the end.
  const std::string designated = ReadFileBytes(dir.File("designated.txt"));
  // A kind is a dated kind line, then its scopes, then its blocks, with nothing between two kinds.
  // Going on to the kind line of 070 proves that 060140 is the last block of 060.
  const std::string first =
      "kind,060,2026-10-01\r\nscope,060\r\nblock,060100\r\nblock,060110\r\nblock,060120\r\n"
      "block,060130\r\nblock,060140\r\nkind,070,2026-10-01\r\n";
  EXPECT_EQ(designated.substr(0, first.size()), first);
  // The fixed lines: a scope per area code, the blocks in use only.
  const std::size_t fixed = designated.find("kind,fixed-01");
  // The test must stop here if the kind is missing, because substr throws when it is given npos as
  // its start.
  ASSERT_NE(fixed, std::string::npos);
  // The comparison runs to the end of the file, so fixed-03 must be the last kind. The gaps at
  // 011201 and 031235 are blocks the sheets list as unused or abolished.
  EXPECT_EQ(designated.substr(fixed),
            "kind,fixed-01,2026-10-01\r\nscope,011\r\nscope,0130\r\nblock,011200\r\nblock,011202\r\n"
            "block,013070\r\nkind,fixed-03,2026-10-01\r\nscope,03\r\nblock,031234\r\nblock,031236\r\n");
  EXPECT_EQ(ReadFileBytes(dir.File("ntt.txt")), ntt);  // never changed

  // Each piece is looked for by itself, so the text around it may change. For 090, 7 added and 127
  // removed shows that an imported kind replaces its old lines and is not merged with them; for
  // 060 the sample already held the same 5 blocks.
  for (const char* part : {"kind 090 as of 2026-10-01", "7 blocks designated; 7 added, 127 removed, 0 changed",
                           "kind 060 as of 2026-10-01", "5 blocks designated; 0 added, 0 removed, 0 changed",
                           "new carrier NDD5521E30800", "area codes that ntt.txt names no region for: 0130",
                           "number portability", "replaced: mobile.txt carrier.txt designated.txt"}) {
    EXPECT_NE(r.m_strReport.find(part), std::string::npos) << part << "\n" << r.m_strReport;
  }
  // The report holds names in CP932, so the expected text must go through Sj; the plain UTF-8
  // literal would not match.
  EXPECT_NE(r.m_strReport.find(Sj("not in carrier_names.txt: 株式会社テスト通信")), std::string::npos);
}

// Importing the same files again must find nothing to replace: the run succeeds, lists no written
// file and leaves the bytes as they were.
TEST(AllocationImport, ASecondImportChangesNothing) {
  ScratchDir dir;
  CopySampleSources(dir);
  ASSERT_TRUE(Import(dir, AllFixtures()).m_bOk);
  // These are the bytes after the first import, not those of the sample, since the second run is
  // measured against what the first one wrote.
  const std::string files[] = {ReadFileBytes(dir.File("mobile.txt")), ReadFileBytes(dir.File("carrier.txt")),
                               ReadFileBytes(dir.File("designated.txt"))};
  const CImportResult again = Import(dir, AllFixtures());
  ASSERT_TRUE(again.m_bOk) << again.m_strError;
  EXPECT_TRUE(again.m_Written.empty());
  // One kind with three zeros is enough to satisfy this search; the byte comparisons below cover
  // the rest.
  EXPECT_NE(again.m_strReport.find("0 added, 0 removed, 0 changed"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir.File("mobile.txt")), files[0]);
  EXPECT_EQ(ReadFileBytes(dir.File("carrier.txt")), files[1]);
  EXPECT_EQ(ReadFileBytes(dir.File("designated.txt")), files[2]);
}

// Imports one kind at a time into the same directory. Only the lines of the kind at hand may be
// replaced, in mobile.txt as in designated.txt.
TEST(AllocationImport, KindsNotAmongTheFilesKeepTheirLines) {
  ScratchDir dir;
  CopySampleSources(dir);
  const std::string sample = ReadFileBytes(dir.File("mobile.txt"));
  ASSERT_TRUE(Import(dir, {Fixture("0120.xlsx")}).m_bOk);
  // The three 0120 blocks come after the untouched sample lines, so a kind that is new to
  // mobile.txt is added at its end.
  EXPECT_EQ(ReadFileBytes(dir.File("mobile.txt")),
            sample + Lines({"0120444,NTTW0120", "0120445,NTTW0120", "0120990,D0120"}));
  // The second run starts from the designated.txt of the first one. It must read that file and
  // keep the kind 0120 while it adds fixed-03.
  ASSERT_TRUE(Import(dir, {Fixture("fixed-03.xls")}).m_bOk);
  CDesignatedBlocks designated;
  ASSERT_TRUE(designated.LoadFile(dir.File("designated.txt")));
  // The count is asserted first because the next lines index the vector, and reading past its end
  // is undefined.
  ASSERT_EQ(designated.m_Kinds.size(), 2u);
  EXPECT_EQ(designated.m_Kinds[0].m_strKind, "0120");
  EXPECT_EQ(designated.m_Kinds[1].m_strKind, "fixed-03");
}

// A check run goes through the import and reports what it would replace, but counts as a success
// with an empty m_Written.
TEST(AllocationImport, CheckWritesNothing) {
  ScratchDir dir;
  CopySampleSources(dir);
  // The sample copy has no designated.txt, so comparing the names of the files afterwards shows
  // one that was created, or any other file left behind.
  const std::vector<std::string> before = test::FileNames(dir);
  const std::string mobile = ReadFileBytes(dir.File("mobile.txt"));
  const CImportResult r = Import(dir, AllFixtures(), true);
  ASSERT_TRUE(r.m_bOk) << r.m_strError;
  EXPECT_TRUE(r.m_Written.empty());
  EXPECT_NE(r.m_strReport.find("--check: nothing written; would replace mobile.txt carrier.txt designated.txt"),
            std::string::npos)
      << r.m_strReport;
  EXPECT_EQ(test::FileNames(dir), before);
  EXPECT_EQ(ReadFileBytes(dir.File("mobile.txt")), mobile);
}

// Each case adds one unusable file to the twelve good ones. The import must fail as a whole, name
// the file in its error and change nothing.
TEST(AllocationImport, OneBadFileLeavesEverySourceUntouched) {
  // The bad files live in a directory of their own, so that they don't show up when the names in
  // the data directory are compared.
  ScratchDir files;
  // A real workbook, cut in half for the truncated case so that its beginning is still genuine.
  const std::string xlsx = ReadFileBytes(Fixture("090.xlsx"));
  const struct {
    const char* what;
    std::string name;
    std::string bytes;
    // The part of the error that must appear. It starts with the file's name, since with thirteen
    // paths the user has to know which one to look at.
    const char* error;
  } cases[] = {
      {"truncated", "cut.xlsx", xlsx.substr(0, xlsx.size() / 2), "cut.xlsx: "},
      {"another layout", "list.csv", "name,number\r\nA,0312345678\r\n", "list.csv: is not a number-allocation file"},
      {"no date", "nodate.csv", "番号,0,1,2,3,4,5,6,7,8,9\r\n09012,A\r\n", "nodate.csv: the title rows"},
      {"a cell of megabytes", "big.csv", "令和8年10月1日\r\n" + std::string(2u << 20, 'x') + "\r\n",
       "big.csv: a cell holds more than"},
      {"the kind twice", "090.csv", "令和8年10月1日\r\n番号,0,1,2,3,4,5,6,7,8,9\r\n09012,A\r\n",
       "090.csv: the kind 090 was given by"},
  };
  for (const auto& c : cases) {
    // A new directory for every case keeps one case from hiding or causing a change in the next.
    ScratchDir dir;
    CopySampleSources(dir);
    const std::vector<std::string> names = test::FileNames(dir);
    const std::string mobile = ReadFileBytes(dir.File("mobile.txt"));
    const std::string carrier = ReadFileBytes(dir.File("carrier.txt"));
    // The CSV texts are written as CP932, but the cut workbook is binary and must not pass through
    // the text conversion.
    const std::string path = files.Write(c.name, c.name.ends_with(".csv") ? Sj(c.bytes) : c.bytes);
    std::vector<std::string> paths = AllFixtures();
    // The bad file comes last, after the good ones. For 090.csv this order matters to the case
    // itself: its base 09012 gives the kind 090, which 090.xlsx has already given.
    paths.push_back(path);
    const CImportResult r = Import(dir, paths);
    EXPECT_FALSE(r.m_bOk) << c.what;
    EXPECT_NE(r.m_strError.find(Sj(c.error)), std::string::npos) << c.what << ": " << r.m_strError;
    // Equal names also mean that no designated.txt was created, which the two byte comparisons
    // below would not show.
    EXPECT_EQ(test::FileNames(dir), names) << c.what;
    EXPECT_EQ(ReadFileBytes(dir.File("mobile.txt")), mobile) << c.what;
    EXPECT_EQ(ReadFileBytes(dir.File("carrier.txt")), carrier) << c.what;
  }
}

// Imports the kind 050 into two equal directories, once from the workbook and once from a CSV of
// the same sheet, and expects the same sources from both.
TEST(AllocationImport, CsvSavedFromAFileGivesWhatTheFileGives) {
  ScratchDir dir;
  CopySampleSources(dir);
  ScratchDir other;
  CopySampleSources(other);
  ASSERT_TRUE(Import(dir, {Fixture("050.xlsx")}).m_bOk);
  // The sheet as Excel saves it in UTF-8: a byte-order mark, quoted names.
  const std::string csv =
      "\xEF\xBB\xBF" "050番号の指定状況\r\n（令和８年１０月１日現在）\r\n\r\n番号,０,１,２,３,４,５,６,７,８,９\r\n"
      "050100,ZIP Telecom株式会社,ZIPTelecom株式会社,\"ＫＤＤＩ株式会社\",,,,,,,\r\n050101,,,,,,ソフトバンク株式会社,,,,\r\n";
  // The text is written without Sj, since this case is about UTF-8 behind a byte-order mark. The
  // mark is a literal of its own because \xBF would otherwise take the digits 050 into its escape.
  ScratchDir files;
  ASSERT_TRUE(Import(other, {files.Write("050.csv", csv)}).m_bOk);
  EXPECT_EQ(ReadFileBytes(other.File("mobile.txt")), ReadFileBytes(dir.File("mobile.txt")));
  EXPECT_EQ(ReadFileBytes(other.File("carrier.txt")), ReadFileBytes(dir.File("carrier.txt")));
  // The results of the two loads say little, as LoadFile also returns true for a missing file; the
  // counts asserted below show that each import wrote its kind.
  CDesignatedBlocks a, b;
  a.LoadFile(dir.File("designated.txt"));
  b.LoadFile(other.File("designated.txt"));
  ASSERT_EQ(a.m_Kinds.size(), 1u);
  ASSERT_EQ(b.m_Kinds.size(), 1u);
  EXPECT_EQ(a.m_Kinds[0].m_Blocks, b.m_Kinds[0].m_Blocks);
}

// Describes the same numbers with the forms loaded before and after an import, to show that only
// numbers in blocks not designated change their shape.
TEST(AllocationImport, TheShapeSaysUnallocatedForAnImportedKindsOtherBlocks) {
  ScratchDir dir;
  CopySampleSources(dir);
  CWrittenForms before;
  // This must be loaded before the import, while the directory still has no designated.txt.
  before.LoadFile(dir.File("format.txt"));
  ASSERT_TRUE(Import(dir, AllFixtures()).m_bOk);
  CWrittenForms forms;
  ASSERT_TRUE(forms.LoadFile(dir.File("format.txt")));
  ASSERT_TRUE(forms.HasDesignated());
  const struct {
    const char* number;
    NumberShape shape;
  } cases[] = {
      {"09012345678", NumberShape::kComplete},    {"09019912345", NumberShape::kUnallocated},
      {"06010012345", NumberShape::kComplete},    {"06015012345", NumberShape::kUnallocated},
      {"0112001234", NumberShape::kComplete},     {"0112011234", NumberShape::kUnallocated},  // 未使用
      {"0312341234", NumberShape::kComplete},     {"0312351234", NumberShape::kUnallocated},  // 廃止
      {"0120444123", NumberShape::kComplete},     {"0120555123", NumberShape::kUnallocated},
      {"05010001234", NumberShape::kComplete},    {"05099991234", NumberShape::kUnallocated},
      {"0901234567", NumberShape::kTooShort},     {"0451234567", NumberShape::kComplete},  // never imported
      {"0612345678", NumberShape::kComplete},
  };
  for (const auto& c : cases) {
    // For example 09019912345 lies in 090199, which is not among the seven imported 090 blocks, so
    // it becomes unallocated. 0901234567 has only ten digits and stays too short.
    EXPECT_EQ(forms.Describe(c.number, false).m_nShape, c.shape) << c.number;
    const NumberShape earlier = before.Describe(c.number, false).m_nShape;
    // Before the import a number that is now unallocated counted as complete, and each other shape
    // was the same as now.
    EXPECT_EQ(earlier, c.shape == NumberShape::kUnallocated ? NumberShape::kComplete : c.shape) << c.number;
  }
  EXPECT_EQ(ShapeName(NumberShape::kUnallocated), "unallocated");
  // An unallocated number gets no written form, although its length is right.
  EXPECT_TRUE(forms.Describe("09019912345", false).m_strWritten.empty());
}

TEST(DesignatedBlocks, ReadsAndWritesItsLayout) {
  CDesignatedBlocks blocks;
  blocks.LoadBytes(
      "scope,090\r\nkind,090,2026-10-01\r\nscope,090\r\nblock,090123\r\nnoise\r\nother,1\r\n"
      "kind,fixed-03,2025-04-01\nscope,03\nblock,031234\n");
  // The scope before the first kind and the lines "noise" and "other,1" are dropped without an
  // error. The second kind, whose lines end in LF alone, is read like the first.
  ASSERT_EQ(blocks.m_Kinds.size(), 2u);
  EXPECT_EQ(blocks.m_Kinds[0].m_strDate, "2026-10-01");
  EXPECT_EQ(blocks.m_Kinds[0].m_Scopes, std::vector<std::string>{"090"});
  EXPECT_EQ(blocks.m_Kinds[1].m_Blocks, std::vector<std::string>{"031234"});
  // Written out as hex so that the line ends show: every line gets 0D0A, also those that were read
  // with a bare LF.
  EXPECT_EQ(blocks.ToBytes(), test::Hex("6B696E642C3039302C323032362D31302D30310D0A"  // kind,090,2026-10-01
                                        "73636F70652C3039300D0A"                    // scope,090
                                        "626C6F636B2C3039303132330D0A"              // block,090123
                                        "6B696E642C66697865642D30332C323032352D30342D30310D0A"
                                        "73636F70652C30330D0A"
                                        "626C6F636B2C3033313233340D0A"));
  // The newest date is the greatest, not the last: the second kind has 2025-04-01.
  EXPECT_EQ(blocks.NewestDate(), "2026-10-01");
  ScratchDir dir;
  // A missing file is not a failure. It also empties the object, which still held two kinds from
  // the bytes above.
  EXPECT_TRUE(blocks.LoadFile(dir.File("missing.txt")));
  EXPECT_TRUE(blocks.m_Kinds.empty());
  EXPECT_EQ(blocks.NewestDate(), "");
}

// The date a user is told: the newest file imported, else the sources'
// README, else none.
TEST(DesignatedBlocks, TheDataDateIsTheImportsOrTheREADMEs) {
  // One directory is filled step by step, and each new file takes precedence over what the step
  // before relied on.
  ScratchDir dir;
  const std::string path = dir.Path().string();
  EXPECT_EQ(DataDateOf(path), "");
  dir.Write("README.md", "# data\n- last changed in abc123 2025-12-01\n- last changed in def456 2026-02-25 (x)\n"
                         "- released 2027-01-01\n");
  // Only the "last changed in" lines count: the later date 2027-01-01 on the "released" line is
  // passed over.
  EXPECT_EQ(DataDateOf(path), "2026-02-25");
  dir.Write("designated.txt", "kind,090,2026-10-01\r\nkind,050,2026-11-01\r\nkind,fixed-03,2025-04-01\r\n");
  // The newest date stands in the middle line, so taking the first or the last kind would fail
  // here.
  EXPECT_EQ(DataDateOf(path), "2026-11-01");
}

}  // namespace
}  // namespace numora::allocation

namespace numora::allocation {
namespace {

TEST(AllocationImport, AnInstalledDirectoryGetsCarrierTxtFromTheCopyKeptAside) {
  // An installed data directory keeps carrier.txt in sources/, so that its
  // starts load the dictionary files: the import takes the records from
  // there and writes carrier.txt, so that the next start builds.
  test::ScratchDir dir;
  test::CopySampleSources(dir);
  const std::string sample = test::ReadFileBytes(dir.File("carrier.txt"));
  // The directory has to exist before the rename, which does not create the parent of its target.
  std::filesystem::create_directory(dir.File("sources"));
  std::filesystem::rename(dir.File("carrier.txt"), dir.File("sources/carrier.txt"));
  CImportRequest request;
  request.m_Paths = {test::Fixture("060.xlsx")};  // the sample's own 060 blocks: only designated.txt is new
  request.m_strDir = dir.Path().string();
  const CImportResult r = ImportAllocationFiles(request);
  ASSERT_TRUE(r.m_bOk) << r.m_strError;
  // carrier.txt is listed although its records are the same, because it was absent from the data
  // directory; mobile.txt is not, as its lines did not change.
  EXPECT_EQ(r.m_Written, (std::vector<std::string>{"carrier.txt", "designated.txt"}));
  EXPECT_EQ(test::ReadFileBytes(dir.File("carrier.txt")), sample);
  // The copy kept aside is read, not moved: it must still be there with the same bytes.
  EXPECT_EQ(test::ReadFileBytes(dir.File("sources/carrier.txt")), sample);
}

}  // namespace
}  // namespace numora::allocation
