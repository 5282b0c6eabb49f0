// What numora-cli says, and the status it ends with, when a dictionary cannot
// be started or saved as it should: every message names the file and the
// real cause, and a rejected dictionary file is a failure to a script.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_runner.h"
#include "dictionary/file_fixtures.h"
#include "encoding.h"
#include "messages.h"

namespace numora::test {
namespace {

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }


TEST(CliStartup, RejectedDictionaryFileExitsTwoAfterItsMessage) {
  const struct {
    const char* what;
    std::string bytes;
    std::string_view message;
  } cases[] = {
      {"foreign signature", Hex("05 48 65 6C 6C 6F 78 00 00 00"), messages::kMsgBadSignature},
      {"old version", FileHead("77 00 00 00"), messages::kMsgOldFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.Write("database.dat", c.bytes);
    for (const char* command : {"keys", "build"}) {
      SCOPED_TRACE(command);
      const CliResult r = RunCli({command, "--dir", dir.Path().string()});
      EXPECT_EQ(r.status, 2);
      EXPECT_TRUE(Contains(r.err, Cp932ToUtf8(c.message))) << r.err;
      EXPECT_TRUE(Contains(r.err, dir.File("database.dat") + "' is not a dictionary file")) << r.err;
    }
    // --cp932 applies to the messages as well as to the rows.
    const CliResult raw = RunCli({"keys", "--cp932", "--dir", dir.Path().string()});
    EXPECT_EQ(raw.status, 2);
    EXPECT_TRUE(Contains(raw.err, c.message)) << raw.err;
  }
}

TEST(CliStartup, MessagesNameTheFileAndTheCause) {
  const struct {
    const char* what;
    std::vector<std::string> files;  // name=line (no line: an empty file), name/ a folder, name| a FIFO
    const char* command;
    int status;
    std::vector<std::string> said;  // with the scratch folder's path before each
  } cases[] = {
      {"build without ntt.txt", {"carrier.txt=D,Docomo,x,", "mobile.txt=090,D"}, "build", 2, {"/ntt.txt' is missing"}},
      {"build with an empty mobile.txt", {"carrier.txt=D,Docomo,x,", "ntt.txt=03,A", "mobile.txt="}, "build", 2,
       {"/mobile.txt' is empty"}},
      {"carrier.txt a folder", {"carrier.txt/"}, "keys", 2,
       {"/carrier.txt' is not a regular file", "/database.dat' is missing"}},
      {"ntt.txt a FIFO", {"carrier.txt=D,Docomo,x,", "ntt.txt|", "mobile.txt=090,D"}, "keys", 2,
       {"/ntt.txt' is not a regular file"}},
      {"database.dat a FIFO", {"database.dat|"}, "keys", 2, {"/database.dat' is not a regular file"}},
      {"an empty carrier.txt", {"carrier.txt="}, "keys", 2,
       {"/carrier.txt' is empty; it counts as absent and the dictionary files are read",
        "/database.dat' is missing"}},
      {"user.txt a folder: a warning", {"carrier.txt=D,Docomo,x,", "ntt.txt=03,A", "mobile.txt=090,D", "user.txt/"},
       "keys", 0, {"/user.txt' is not a regular file; its pairs are not added"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const std::string& file : c.files) {
      if (file.back() == '/') {
        std::filesystem::create_directory(dir.File(file.substr(0, file.size() - 1)));
      } else if (file.back() == '|') {
        ASSERT_EQ(::mkfifo(dir.File(file.substr(0, file.size() - 1)).c_str(), 0644), 0);
      } else {
        const std::size_t eq = file.find('=');
        const std::string content = file.substr(eq + 1);
        dir.Write(file.substr(0, eq), content.empty() ? content : content + "\r\n");
      }
    }
    const CliResult r = RunCli({c.command, "--dir", dir.Path().string()}, "", "", {.seconds = 20});
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& said : c.said) EXPECT_TRUE(Contains(r.err, dir.Path().string() + said)) << r.err;
  }
}

// A carrier.txt of no bytes counts as absent; the failure that follows says
// that it was there, so nobody looks for a missing file.
TEST(CliStartup, AnEmptyCarrierTxtIsSaidToBeThereAndNotUsed) {
  ScratchDir dir;
  dir.Write("carrier.txt", "");
  for (const char* command : {"build", "keys"}) {
    const CliResult r = RunCli({command, "--dir", dir.Path().string()});
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_TRUE(Contains(r.err, "carrier.txt is empty and counts as absent, and '" + dir.File("database.dat") +
                                    "' is missing\n"))
        << command << ": " << r.err;
  }
}

TEST(CliStartup, FileHeldByAnotherProgram) {
  ScratchDir dir;
  CopySample(dir);
  ASSERT_EQ(RunCli({"build", "--dir", dir.Path().string()}).status, 0);
  const int fd = ::open(dir.File("database.dat").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const CliResult dump = RunCli({"dump", dir.File("database.dat")});
  EXPECT_EQ(dump.status, 2);
  EXPECT_TRUE(Contains(dump.err, "database.dat' is locked by another program")) << dump.err;
  std::filesystem::remove(dir.File("carrier.txt"));
  const CliResult keys = RunCli({"keys", "--dir", dir.Path().string()});
  EXPECT_EQ(keys.status, 2);
  EXPECT_TRUE(Contains(keys.err, "database.dat' is locked by another program")) << keys.err;
  ::close(fd);
}

// A file size limit (ulimit -f) refuses the write: build ends with the save
// message and status 2, and leaves no temporary file.
TEST(CliStartup, FileSizeLimitEndsTheBuildWithItsMessage) {
  ScratchDir dir;
  CopySample(dir);
  const CliResult r = RunCli({"build", "--dir", dir.Path().string()}, "", "", {.fileSize = 20 * 512});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(Contains(r.err, Cp932ToUtf8(messages::kMsgSaveFailed))) << r.err;
  EXPECT_TRUE(Contains(r.err, "database.dat' could not be written: it would pass the file size limit")) << r.err;
  EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"carrier.txt", "mobile.txt", "ntt.txt"}));
}

// Both saves fail, each for a cause of its own: each file is named with its
// cause, in the order they were written, and the build ends with status 2.
TEST(CliStartup, EachFileThatCannotBeWrittenIsNamedWithItsOwnCause) {
  ScratchDir dir;
  CopySample(dir);
  std::filesystem::create_directory(dir.File("database.dat"));
  const CliResult r = RunCli({"build", "--dir", dir.Path().string()}, "", "", {.fileSize = 10 * 1024});
  EXPECT_EQ(r.status, 2) << r.err;
  const std::string database = "numora-cli: '" + dir.File("database.dat") + "' is not a regular file\n";
  const std::string reverse =
      "numora-cli: '" + dir.File("reverse.dat") + "' could not be written: it would pass the file size limit\n";
  const std::size_t first = r.err.find(database);
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_NE(r.err.find(reverse, first), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("database.dat")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("reverse.dat")));
}

// A shell command line that runs `setup`, then `command`, as root of a user
// and mount namespace of the run's own: a mount made there is seen by nobody
// else and ends with the run. Its status is that of the last command run.
std::string InOwnMountNamespace(const std::string& setup, const std::string& command) {
  return "unshare --user --map-root-user --mount sh -c " + ShellQuote(setup + " && " + command);
}

// Whether the system lets this user have such a namespace and run `setup`
// in it.
bool CanRunInOwnMountNamespace(const std::string& setup) {
  return std::system((InOwnMountNamespace(setup, "true") + " >/dev/null 2>&1").c_str()) == 0;
}

// On a file system mounted read-only the cause is that, not a permission:
// the folder is made read-only in a mount namespace of the run's own, where
// the system lets a process have one.
TEST(CliStartup, AReadOnlyFileSystemIsNamedAsOne) {
  ScratchDir dir;
  CopySample(dir);
  const std::string folder = ShellQuote(dir.Path().string());
  const std::string readOnly =
      "mount --bind " + folder + " " + folder + " && mount -o remount,bind,ro " + folder + " " + folder;
  if (!CanRunInOwnMountNamespace(readOnly)) GTEST_SKIP() << "no mount namespace of its own for this user";
  ScratchDir io;  // stderr lands outside the read-only folder
  const std::string err = io.File("err");
  const int status = std::system(
      InOwnMountNamespace(readOnly, std::string(NUMORA_CLI_PATH) + " build --dir " + folder + " >/dev/null 2>" +
                                        ShellQuote(err)).c_str());
  const std::string said = ReadFileBytes(err);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << said;
  for (const char* name : {"database.dat", "reverse.dat"}) {
    const std::string line =
        std::string("'").append(dir.File(name)).append("' cannot be written: the file system is read-only\n");
    EXPECT_NE(said.find(line), std::string::npos) << said;
  }
  EXPECT_EQ(said.find("permission denied"), std::string::npos) << said;
}

// On a full disk each file that finds no room says so, the build ends as
// any failed save does, and a file not written is left byte for byte as it
// was, with no temporary file beside it. The disk is a small tmpfs in a
// mount namespace of the run's own, filled up to the room each case leaves.
TEST(CliStartup, AFullDiskNamesEachFileAndLeavesTheOldOnes) {
  ScratchDir work;
  const std::string disk = work.File("disk");
  std::filesystem::create_directory(disk);
  // 64 pages: room for the sources and the old files on any page size.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::string size = "mount -t tmpfs -o size=" + std::to_string(64 * page) + " tmpfs " + ShellQuote(disk);
  if (!CanRunInOwnMountNamespace(size)) GTEST_SKIP() << "no mount namespace with a tmpfs of its own for this user";

  // The old files come from sources with one more line, so that they differ
  // from what the build would write; the disk gets the sample's sources.
  ScratchDir old;
  CopySample(old);
  old.Write("ntt.txt", ReadFileBytes(old.File("ntt.txt")) + "0999,old\r\n");
  ASSERT_EQ(RunCli({"build", "--dir", old.Path().string()}).status, 0);
  const std::string oldDatabase = ReadFileBytes(old.File("database.dat"));
  const std::string oldReverse = ReadFileBytes(old.File("reverse.dat"));
  ScratchDir seed;
  CopySample(seed);
  seed.Write("database.dat", oldDatabase);
  seed.Write("reverse.dat", oldReverse);
  // How large the new files are, from a build with room.
  ScratchDir roomy;
  CopySample(roomy);
  ASSERT_EQ(RunCli({"build", "--dir", roomy.Path().string()}).status, 0);
  const std::size_t newReverse = std::filesystem::file_size(roomy.File("reverse.dat"));
  // tmpfs counts whole pages: room for reverse.dat is too little for
  // database.dat, unless a page holds either.
  const auto pages = [page](std::size_t bytes) { return (bytes + page - 1) / page; };
  const bool roomTellsThemApart = pages(newReverse) < pages(std::filesystem::file_size(roomy.File("database.dat")));

  const struct {
    const char* what;
    std::size_t room;  // bytes left free once the disk is filled
    bool reverseWritten;
  } cases[] = {
      {"no room at all", 0, false},
      {"room for reverse.dat alone", newReverse, true},
  };
  for (const auto& c : cases) {
    if (c.reverseWritten && !roomTellsThemApart) continue;
    SCOPED_TRACE(c.what);
    ScratchDir out;  // what the run leaves, copied out of the namespace before its disk goes
    const std::string d = ShellQuote(disk);
    const std::string fill = size + " && cp " + ShellQuote(seed.Path().string()) + "/* " + d +
                             " && bs=$(stat -f -c %S " + d + ") && room=$(((" + std::to_string(c.room) +
                             " + bs - 1) / bs)) && dd if=/dev/zero of=" + d +
                             "/fill bs=$bs count=$(($(stat -f -c %a " + d + ") - room)) 2>/dev/null" +
                             " && test $(stat -f -c %a " + d + ") -eq $room";
    const std::string o = ShellQuote(out.Path().string());
    const std::string build = std::string(NUMORA_CLI_PATH) + " build --dir " + d + " >/dev/null 2>" + o +
                              "/err; status=$?; cp " + d + "/database.dat " + d + "/reverse.dat " + o +
                              " && ls " + d + " >" + o + "/names; exit $status";
    const int status = std::system(InOwnMountNamespace(fill, build).c_str());
    const std::string said = ReadFileBytes(out.File("err"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << said;
    EXPECT_TRUE(Contains(said, Cp932ToUtf8(messages::kMsgSaveFailed))) << said;
    EXPECT_TRUE(Contains(said, "numora-cli: '" + disk + "/database.dat' could not be written: the disk is full\n"))
        << said;
    EXPECT_EQ(Contains(said, "/reverse.dat' could not be written: the disk is full\n"), !c.reverseWritten) << said;
    // Compared whole, but not printed: a dictionary file runs to pages.
    EXPECT_TRUE(ReadFileBytes(out.File("database.dat")) == oldDatabase) << "database.dat is not the old one";
    if (c.reverseWritten) {
      EXPECT_FALSE(ReadFileBytes(out.File("reverse.dat")) == oldReverse) << "reverse.dat is still the old one";
      EXPECT_EQ(std::filesystem::file_size(out.File("reverse.dat")), newReverse);
    } else {
      EXPECT_TRUE(ReadFileBytes(out.File("reverse.dat")) == oldReverse) << "reverse.dat is not the old one";
    }
    EXPECT_EQ(ReadFileBytes(out.File("names")), "carrier.txt\ndatabase.dat\nfill\nmobile.txt\nntt.txt\nreverse.dat\n");
  }
}

TEST(CliStartup, WantOfMemoryIsNamed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
  // One key of 64 MB: reading it and storing it cannot fit in 96 MB.
  ScratchDir dir;
  dir.Write("carrier.txt", "D,Docomo,x,\r\n");
  dir.Write("mobile.txt", "090,D\r\n");
  dir.Write("ntt.txt", "0" + std::string(64u << 20, '1') + ",A\r\n");
  const CliResult r = RunCli({"keys", "--dir", dir.Path().string()}, "", "", {.addressSpace = 96u << 20});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "numora-cli: not enough memory\n");
#endif
}

}  // namespace
}  // namespace numora::test
