// The data directory: which one belongs to the user, and entering one, with
// the seeding from the installed sample tried through a probe program placed
// in a made-up install tree, since the sample is found beside the program.
#include "data_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "test_support.h"

namespace numora {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::ScratchDir;

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old) setenv(m_name, m_old->c_str(), 1);
    else unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// Returns to the directory the test started in.
class ScopedCwd {
 public:
  ScopedCwd() : m_old(fs::current_path()) {}
  ~ScopedCwd() { fs::current_path(m_old); }

 private:
  fs::path m_old;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file below `dir` by its relative path, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = ReadFileBytes(entry.path().string());
  return files;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UserDataDirTest, FollowsXdgDataHomeOrFallsBackToTheHomeDirectory) {
  struct Case {
    std::optional<std::string> xdg;
    std::string expected;
  } cases[] = {
      {"/srv/data", "/srv/data/numora"},
      {"/srv/data/", "/srv/data/numora"},
      {std::nullopt, "/home/hanako/.local/share/numora"},
      {"", "/home/hanako/.local/share/numora"},
      {"relative/data", "/home/hanako/.local/share/numora"},  // not absolute: ignored
  };
  ScopedEnv home("HOME", "/home/hanako");
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(UserDataDir(), c.expected) << "XDG_DATA_HOME=" << c.xdg.value_or("(unset)");
  }
}

TEST(UserDataDirTest, WithoutHomeUsesThePasswordEntry) {
  ScopedEnv home("HOME", std::nullopt);
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  const passwd* entry = getpwuid(getuid());
  // A container may run the tests as a user the password database does not
  // know; there is nothing to compare with then.
  if (entry == nullptr) GTEST_SKIP() << "user " << getuid() << " has no password entry";
  EXPECT_EQ(UserDataDir(), (fs::path(entry->pw_dir) / ".local/share/numora").string());
}

TEST(EnterDataDirTest, EntersExistingAndNewDirectories) {
  ScratchDir scratch;
  ScopedCwd cwd;
  WriteFile(scratch.Path() / "kept/user.txt", "0312,X\r\n");
  std::string error = "left over";
  ASSERT_TRUE(EnterDataDir((scratch.Path() / "kept").string(), error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(fs::current_path(), scratch.Path() / "kept");
  EXPECT_EQ(Names("."), std::vector<std::string>{"user.txt"});

  // Relative names resolve against the current directory; missing parents
  // are made too, and a trailing separator names the same directory.
  ASSERT_TRUE(EnterDataDir("../new/data/", error)) << error;
  EXPECT_EQ(fs::current_path(), scratch.Path() / "new/data");
}

TEST(EnterDataDirTest, ReportsWhatItCannotUseAndStaysWhereItWas) {
  ScratchDir scratch;
  ScopedCwd cwd;
  const std::string file = scratch.Write("plain.txt", "x");
  fs::current_path(scratch.Path());
  for (const std::string& dir : {std::string(), file, file + "/below"}) {
    std::string error;
    EXPECT_FALSE(EnterDataDir(dir, error)) << dir;
    EXPECT_NE(error, "") << dir;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    if (!dir.empty()) {
      EXPECT_NE(error.find(file), std::string::npos) << error;
    }
    EXPECT_EQ(fs::current_path(), scratch.Path());
  }
}

// An install tree <root>/usr/{bin/numora, share/numora/...} with the probe as
// its program.
class SeedingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_prefix / "bin");
    fs::copy_file(NUMORA_DATA_DIR_PROBE, m_program);
    m_sample = {
        {"carrier.txt", test::Hex("44 2C 82 63 2C 83 66 2C 64 6F 63 6F 6D 6F 2E 6E 65 2E 6A 70 0D 0A")},
        {"ntt.txt", "03,\x93\x8c\x8b\x9e\r\n"},
        {"README.md", "# sample\n"},
        {"help/index.html", "<p>index</p>\n"},
        {"help/other.html", "<p>other</p>\n"},
    };
    for (const auto& [name, bytes] : m_sample) WriteFile(SampleDir() / name, bytes);
  }

  fs::path SampleDir() const { return m_prefix / "share/numora"; }

  struct Run {
    int status;
    std::string out;
    std::string err;
  };
  Run RunProgram(const fs::path& program, const fs::path& dir) const {
    const fs::path out = m_root.Path() / "probe.out", err = m_root.Path() / "probe.err";
    const std::string command = test::ShellQuote(program.string()) + " " + test::ShellQuote(dir.string()) + " >" +
                                test::ShellQuote(out.string()) + " 2>" + test::ShellQuote(err.string());
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(out.string()), ReadFileBytes(err.string())};
  }
  Run RunProbe(const fs::path& dir) const { return RunProgram(m_program, dir); }

  ScratchDir m_root;
  fs::path m_prefix = m_root.Path() / "usr";
  fs::path m_program = m_prefix / "bin/numora";
  std::map<std::string, std::string> m_sample;
};

TEST_F(SeedingTest, ANewDirectoryGetsTheWholeSampleAndNothingIsLeftBeside) {
  const fs::path dir = m_root.Path() / "home/.local/share/numora";
  const Run run = RunProbe(dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, dir.string() + "\n");
  EXPECT_EQ(Contents(dir), m_sample);
  EXPECT_EQ(Names(dir.parent_path()), std::vector<std::string>{"numora"});
}

TEST_F(SeedingTest, AnEmptyDirectoryIsSeeded) {
  const fs::path dir = m_root.Path() / "empty";
  fs::create_directory(dir);
  ASSERT_EQ(RunProbe(dir).status, 0);
  EXPECT_EQ(Contents(dir), m_sample);
}

TEST_F(SeedingTest, ADirectoryHoldingAnythingIsLeftAsItIs) {
  for (const char* name : {"user.txt", ".hidden"}) {
    const fs::path dir = m_root.Path() / "held" / name;
    WriteFile(dir / name, "mine");
    ASSERT_EQ(RunProbe(dir).status, 0);
    EXPECT_EQ(Contents(dir), (std::map<std::string, std::string>{{name, "mine"}}));
  }
}

TEST_F(SeedingTest, LaterStartsAndUpgradesNeverOverwriteTheUsersFiles) {
  const fs::path dir = m_root.Path() / "data";
  ASSERT_EQ(RunProbe(dir).status, 0);
  WriteFile(dir / "carrier.txt", "edited");
  WriteFile(dir / "user.txt", "0312,mine\r\n");
  fs::remove(dir / "ntt.txt");
  // An upgrade brings a changed sample with a new file.
  WriteFile(SampleDir() / "carrier.txt", "new release");
  WriteFile(SampleDir() / "mobile.txt", "090,D\r\n");

  ASSERT_EQ(RunProbe(dir).status, 0);
  auto expected = m_sample;
  expected["carrier.txt"] = "edited";
  expected["user.txt"] = "0312,mine\r\n";
  expected.erase("ntt.txt");
  EXPECT_EQ(Contents(dir), expected);
}

TEST_F(SeedingTest, TheSampleIsFoundFromTheProgramsRealPlace) {
  const fs::path link = m_root.Path() / "elsewhere/numora";
  fs::create_directories(link.parent_path());
  fs::create_symlink(m_program, link);
  const fs::path dir = m_root.Path() / "data";
  ASSERT_EQ(RunProgram(link, dir).status, 0);
  EXPECT_EQ(Contents(dir), m_sample);
}

TEST_F(SeedingTest, WithoutAnInstalledSampleTheDirectoryStaysEmpty) {
  fs::remove_all(SampleDir());
  const fs::path dir = m_root.Path() / "data";
  const Run run = RunProbe(dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SeedingTest, ADirectoryInsideTheSampleIsNotSeededFromIt) {
  const fs::path dir = SampleDir() / "help/mine";
  ASSERT_EQ(RunProbe(dir).status, 0);
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SeedingTest, AFailedSeedLeavesNoHalfSampleAndTheNextStartSeeds) {
  // A named pipe in the sample cannot be copied, whatever the order of the
  // entries, so the copy fails part-way.
  ASSERT_EQ(mkfifo((SampleDir() / "pipe").c_str(), 0644), 0);
  for (const bool exists : {false, true}) {
    const fs::path dir = m_root.Path() / (exists ? "existing" : "new") / "numora";
    if (exists) fs::create_directories(dir);
    const Run run = RunProbe(dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(dir.string()), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // The directory, or the folder where it would have been, stays empty.
    EXPECT_TRUE(fs::is_empty(exists ? dir : dir.parent_path()));
  }
  fs::remove(SampleDir() / "pipe");
  const fs::path dir = m_root.Path() / "existing/numora";
  ASSERT_EQ(RunProbe(dir).status, 0);
  EXPECT_EQ(Contents(dir), m_sample);
}

}  // namespace
}  // namespace numora
