// numora-cli import on a scratch copy of the sample, and what lookup, live,
// format and keys then say.
#include <gtest/gtest.h>

#include "cli_runner.h"

namespace numora {
namespace {

using test::ReadFileBytes;
using test::RunCli;
using test::ScratchDir;

std::string Fixture(const char* name) { return std::string(NUMORA_FIXTURE_DIR) + "/" + name; }

// Builds an import command line naming every fixture workbook. `extra` goes after the file names,
// so a test can add an option such as --check or one more input file.
std::vector<std::string> ImportArgs(const ScratchDir& dir, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"import", "--dir", dir.Path().string()};
  for (const char* name : {"060.xlsx", "070.xlsx", "080.xlsx", "090.xlsx", "020.xlsx", "050.xlsx", "0120.xlsx",
                           "0800.xlsx", "0570.xlsx", "0990.xlsx", "fixed-01.xls", "fixed-03.xls"}) {
    args.push_back(Fixture(name));
  }
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Copies the source tables but not designated.txt. The tests below rely on that: finding
// designated.txt afterwards means an import wrote it.
void CopySources(const ScratchDir& dir) {
  for (const char* name : {"carrier.txt", "ntt.txt", "mobile.txt", "format.txt", "carrier_names.txt"}) {
    dir.Write(name, ReadFileBytes(std::string(NUMORA_SAMPLE_DIR) + "/" + name));
  }
}

TEST(CliImport, GivesEveryKindItsDesignatedCarrier) {
  ScratchDir dir;
  CopySources(dir);
  // The report goes to standard error and standard output stays empty. The assertion on the status
  // stops the test here, because everything after it reads the tables this import leaves in `dir`.
  const auto imported = RunCli(ImportArgs(dir));
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("kind 0990 as of 2026-10-01"), std::string::npos) << imported.err;
  EXPECT_TRUE(imported.out.empty());

  // One full number for each of the ten kinds that have an .xlsx fixture. The rows must come back
  // in argument order, since the whole output is compared as one string.
  const auto lookup = RunCli({"lookup", "--dir", dir.Path().string(), "06010012345", "07011912345", "08010112345",
                              "09012712345", "02010412345", "05010001234", "0120444123", "08001241234",
                              "0570001123", "0990123123"});
  EXPECT_EQ(lookup.status, 0) << lookup.err;
  EXPECT_EQ(lookup.out,
            "06010012345,ソフトバンク,携帯電話\n07011912345,au(沖縄セルラー電話),携帯電話(沖縄県)\n"
            "08010112345,NTTドコモ,携帯電話\n09012712345,au(沖縄セルラー電話),携帯電話(沖縄県)\n"
            "02010412345,au(KDDI),M2M等専用番号\n05010001234,ZIP Telecom,IP電話\n0120444123,NTT西日本,着信課金\n"
            "08001241234,テスト通信,着信課金\n0570001123,テスト通信,統一番号\n0990123123,テスト通信,情報料代理徴収\n");
  // The kind is the record's data, as the live lookup shows it.
  const struct {
    // Only the leading digits of a number, as if typing had stopped there: 0120445 is already
    // enough to give NTT西日本 and 着信課金.
    const char* typed;
    const char* row;
  } kinds[] = {
      {"060140", "060140,NTTドコモ,携帯電話\n"},        {"020100", "020100,NTTドコモ,M2M等専用番号\n"},
      {"0501002", "0501002,au(KDDI),IP電話\n"},         {"0120445", "0120445,NTT西日本,着信課金\n"},
      {"0800123", "0800123,NTT東日本,着信課金\n"},       {"0570002", "0570002,au(KDDI),統一番号\n"},
      {"0990123", "0990123,テスト通信,情報料代理徴収\n"},
  };
  for (const auto& k : kinds) {
    const auto live = RunCli({"live", "--dir", dir.Path().string(), k.typed});
    EXPECT_EQ(live.out, k.row) << k.typed << live.err;
  }

  // Covers mobile and fixed-line numbers, with and without an allocation. 0112001234 is split as
  // 011-200-1234, while 0112011234 keeps its row with an empty written form and the state
  // unallocated. Two such rows among the five make the status 1.
  const auto format = RunCli({"format", "--format", "tsv", "--dir", dir.Path().string(), "09012712345",
                              "09019912345", "0112001234", "0112011234", "0451234567"});
  EXPECT_EQ(format.status, 1);  // some had no written form
  EXPECT_EQ(format.out,
            "09012712345\t09012712345\t090-1271-2345\tcomplete\n09019912345\t09019912345\t\tunallocated\n"
            "0112001234\t0112001234\t011-200-1234\tcomplete\n0112011234\t0112011234\t\tunallocated\n"
            "0451234567\t0451234567\t045-123-4567\tcomplete\n");

  const auto keys = RunCli({"keys", "--dir", dir.Path().string()});
  EXPECT_EQ(keys.status, 0) << keys.err;
  // The newline at the front of the sought text ties the match to the start of a line, and the
  // tabs fix the column each value stands in.
  EXPECT_NE(keys.out.find("\ndata as of\t060\t2026-10-01\n"), std::string::npos) << keys.out;
  EXPECT_NE(keys.out.find("\ndata as of\tfixed-03\t2026-10-01\n"), std::string::npos) << keys.out;
}

TEST(CliImport, TwiceChangesNothingAndCheckWritesNothing) {
  ScratchDir dir;
  CopySources(dir);
  const std::string mobile = ReadFileBytes(dir.File("mobile.txt"));
  // The check runs before any real import, so an unchanged mobile.txt and an absent designated.txt
  // show that it left the directory alone.
  const auto check = RunCli(ImportArgs(dir, {"--check"}));
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.err.find("--check: nothing written"), std::string::npos) << check.err;
  EXPECT_EQ(ReadFileBytes(dir.File("mobile.txt")), mobile);
  EXPECT_FALSE(std::filesystem::exists(dir.File("designated.txt")));

  ASSERT_EQ(RunCli(ImportArgs(dir)).status, 0);
  // The three tables joined in a fixed order; the comparison after the second import must join
  // them in the same order.
  const std::string first = ReadFileBytes(dir.File("mobile.txt")) + ReadFileBytes(dir.File("carrier.txt")) +
                            ReadFileBytes(dir.File("designated.txt"));
  const auto again = RunCli(ImportArgs(dir));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("nothing was written"), std::string::npos) << again.err;
  EXPECT_EQ(ReadFileBytes(dir.File("mobile.txt")) + ReadFileBytes(dir.File("carrier.txt")) +
                ReadFileBytes(dir.File("designated.txt")),
            first);
}

TEST(CliImport, BadInputEndsWithStatusTwoAndChangesNothing) {
  ScratchDir dir;
  CopySources(dir);
  // Bad inputs live in a directory of their own, so the data directory holds nothing but the
  // tables.
  ScratchDir files;
  const std::string mobile = ReadFileBytes(dir.File("mobile.txt"));
  const std::string list = files.Write("list.xlsx", "name,number\n");
  // The bad file comes after twelve good ones. Status 2 with the tables untouched therefore shows
  // that the good files are not applied on their own.
  const auto other = RunCli(ImportArgs(dir, {list}));
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("list.xlsx: is not a number-allocation file"), std::string::npos) << other.err;
  const auto missing = RunCli(ImportArgs(dir, {files.File("missing.xls")}));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("missing.xls"), std::string::npos) << missing.err;
  // Naming no input file at all is an error too.
  EXPECT_EQ(RunCli({"import", "--dir", dir.Path().string()}).status, 2);
  // Checked once after all three failing runs, so a write by any of them would show here.
  EXPECT_EQ(ReadFileBytes(dir.File("mobile.txt")), mobile);
  EXPECT_FALSE(std::filesystem::exists(dir.File("designated.txt")));
}

}  // namespace
}  // namespace numora
