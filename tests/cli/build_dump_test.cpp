// numora-cli build and dump on a copy of the sample sources, and the start-up
// rule that get and keys follow without writing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace {

using numora::test::ReadFileBytes;
using numora::test::ScratchDir;
using numora::test::ShellQuote;

struct CliRun {
  int status;
  std::string out;  // stdout and stderr together
};

// Runs numora-cli through the shell in an empty folder of its own, so that
// only --dir and the paths given say where the files are.
CliRun Cli(const std::string& arguments) {
  const ScratchDir cwd;
  const std::string command =
      "cd " + ShellQuote(cwd.Path().string()) + " && " + ShellQuote(NUMORA_CLI_PATH) + " " + arguments + " 2>&1";
  CliRun run{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class BuildDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"carrier.txt", "ntt.txt", "mobile.txt"}) {
      std::filesystem::copy_file(std::string(NUMORA_SAMPLE_DIR) + "/" + name, m_dir.File(name));
    }
    m_dir.Write("user.txt", "0999,MyOwnPlace\r\n");
  }
  // The scratch folder, and a file in it, as words of a command line.
  std::string Dir() const { return " --dir " + ShellQuote(m_dir.Path().string()); }
  std::string File(const char* name) const { return ShellQuote(m_dir.File(name)); }
  bool Exists(const char* name) const { return std::filesystem::exists(m_dir.File(name)); }

  ScratchDir m_dir;
};

TEST_F(BuildDumpTest, BuildWritesFilesThatLoadToTheSameLookups) {
  const CliRun before = Cli("get 03 0901 0999" + Dir());
  ASSERT_EQ(before.status, 0) << before.out;
  EXPECT_FALSE(Exists("database.dat"));  // reading commands never write

  const CliRun build = Cli("build" + Dir());
  ASSERT_EQ(build.status, 0) << build.out;
  EXPECT_NE(build.out.find("辞書ファイルを作成します"), std::string::npos);
  ASSERT_TRUE(Exists("database.dat"));
  ASSERT_TRUE(Exists("reverse.dat"));
  for (const char* name : {"database.dat", "reverse.dat"}) {
    EXPECT_EQ(ReadFileBytes(m_dir.File(name)).find("MyOwnPlace"), std::string::npos) << name;
  }

  std::filesystem::remove(m_dir.File("carrier.txt"));
  const CliRun after = Cli("get 03 0901 0999" + Dir());
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.out, before.out);
  const CliRun reverse = Cli("get --reverse MyOwnPlace" + Dir());
  EXPECT_EQ(reverse.status, 0);
  EXPECT_EQ(reverse.out, "MyOwnPlace\t0999\n");
}

TEST_F(BuildDumpTest, DumpShowsTheFileInItsOrder) {
  ASSERT_EQ(Cli("build" + Dir()).status, 0);
  const CliRun dump = Cli("dump --limit 2 " + File("database.dat"));
  ASSERT_EQ(dump.status, 0) << dump.out;
  EXPECT_EQ(dump.out.rfind("signature\tok\nversion\t120\ninfo\thomepage:", 0), 0u) << dump.out;
  EXPECT_NE(dump.out.find("\ncarrier\tD\tNTTドコモ\t"), std::string::npos);
  std::size_t keyLines = 0;
  for (std::size_t at = dump.out.find("\nkey\t"); at != std::string::npos; at = dump.out.find("\nkey\t", at + 1)) {
    ++keyLines;
  }
  EXPECT_EQ(keyLines, 2u);
}

TEST_F(BuildDumpTest, BadFilesAndMissingDictionaries) {
  m_dir.Write("foreign.dat", "\x05Hello");
  EXPECT_EQ(Cli("dump " + File("foreign.dat")).status, 2);
  EXPECT_EQ(Cli("dump " + File("missing.dat")).status, 2);
  ASSERT_EQ(Cli("build" + Dir()).status, 0);
  const std::string whole = ReadFileBytes(m_dir.File("database.dat"));
  m_dir.Write("cut.dat", whole.substr(0, whole.size() / 2));
  const CliRun cut = Cli("dump " + File("cut.dat"));
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.out.find("end of data"), std::string::npos);

  // Without carrier.txt a damaged dictionary file means no dictionary.
  std::filesystem::remove(m_dir.File("carrier.txt"));
  m_dir.Write("database.dat", whole.substr(0, whole.size() / 2));
  EXPECT_EQ(Cli("get 03" + Dir()).status, 2);
  std::filesystem::remove(m_dir.File("database.dat"));
  EXPECT_EQ(Cli("keys" + Dir()).status, 2);
  // A foreign file is rejected with its message; the dictionary then holds
  // only user.txt, which to a script is a failure.
  m_dir.Write("database.dat", "\x05Hello");
  const CliRun foreign = Cli("get 0999" + Dir());
  EXPECT_EQ(foreign.status, 2);
  EXPECT_NE(foreign.out.find("データベースファイルが異常です"), std::string::npos);
}

// build replaces the dictionary files a link points to and keeps the links;
// files of the user named like temporary files stay.
TEST_F(BuildDumpTest, BuildKeepsLinksAndTheUsersFiles) {
  namespace fs = std::filesystem;
  fs::create_directory(m_dir.File("store"));
  m_dir.Write("store/database.dat", "OLD");
  ASSERT_EQ(::symlink("store/database.dat", m_dir.File("database.dat").c_str()), 0);
  ASSERT_EQ(::symlink("store/reverse.dat", m_dir.File("reverse.dat").c_str()), 0);
  for (const char* name : {"database.dat.tmp-notes", "database.dat.tmp-2024-backup.txt", "reverse.dat.tmp-x"}) {
    m_dir.Write(name, "the user's");
  }
  const CliRun build = Cli("build" + Dir());
  ASSERT_EQ(build.status, 0) << build.out;
  for (const char* name : {"database.dat", "reverse.dat"}) EXPECT_TRUE(fs::is_symlink(m_dir.File(name))) << name;
  EXPECT_NE(ReadFileBytes(m_dir.File("store/database.dat")), "OLD");
  EXPECT_EQ(Cli("dump --limit 1 " + File("store/reverse.dat")).status, 0);
  EXPECT_EQ(Cli("dump --limit 1 " + File("store/database.dat")).status, 0);
  for (const char* name : {"database.dat.tmp-notes", "database.dat.tmp-2024-backup.txt", "reverse.dat.tmp-x"}) {
    EXPECT_EQ(ReadFileBytes(m_dir.File(name)), "the user's") << name;
  }
}

// Keys written against the in-memory index (each ends in a word that once
// gave every such key the same hash) build like any others, and the files do
// not depend on the secrets each process draws for that index: two builds in
// two processes give the same bytes, the time in the info line aside.
TEST_F(BuildDumpTest, CraftedKeysGiveTheSameFilesInEveryProcess) {
  std::string ntt;
  char key[16];
  for (int i = 0; i < 20000; ++i) {
    std::snprintf(key, sizeof key, "%08d", i);
    ntt.append(key, 8);
    ntt.append("\x2f\x64\xbd\x78\x64\x1d\x76\xa0", 8);
    ntt += i % 3 == 0 ? ",A\r\n" : ",B\r\n";
  }
  m_dir.Write("ntt.txt", ntt);
  ScratchDir second;
  for (const char* name : {"carrier.txt", "ntt.txt", "mobile.txt", "user.txt"}) {
    std::filesystem::copy_file(m_dir.File(name), second.File(name));
  }
  ASSERT_EQ(Cli("build" + Dir()).status, 0);
  ASSERT_EQ(Cli("build --dir " + ShellQuote(second.Path().string())).status, 0);
  // Signature and version (168 bytes), the info line (one length byte), then
  // everything after it.
  auto withoutInfo = [](const std::string& file) {
    if (file.size() < 169) return file;
    return file.substr(0, 168) + file.substr(169 + static_cast<unsigned char>(file[168]));
  };
  for (const char* name : {"database.dat", "reverse.dat"}) {
    const std::string first = ReadFileBytes(m_dir.File(name));
    EXPECT_GT(first.size(), 20000u * 16) << name;
    EXPECT_EQ(withoutInfo(first), withoutInfo(ReadFileBytes(second.File(name)))) << name;
  }
}

}  // namespace
