// Saving and loading dictionary files on disk, and the start-up operations
// that build or load a dictionary.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <filesystem>
#include <grp.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archive.h"
#include "dictionary_file.h"
#include "file_fixtures.h"
#include "test_support.h"
#include "locked_file.h"
#include "messages.h"
#include "tel_database.h"
#include "text_lines.h"

namespace numora {
namespace {

using test::FileNames;
using test::Hex;
using test::ReadFileBytes;
using test::ScratchDir;


CTelDataBase SmallDictionary() {
  CTelDataBase db;
  CCarrierItem item;
  item.m_strCode = "D";
  item.m_strName = "Docomo";
  db.m_Carrier.Add(item);
  db.m_Map.AddValue("03", Hex("93 8C 8B 9E"));
  db.m_Map.AddValue("090", "D");
  return db;
}

TEST(SaveLoadTest, RoundTripLeavesNoTemporaryFile) {
  ScratchDir dir;
  CTelDataBase db = SmallDictionary();
  CMessageList sink;
  ASSERT_EQ(db.SaveFile(dir.File("database.dat"), sink), 1);
  EXPECT_TRUE(sink.m_Messages.empty());
  EXPECT_EQ(FileNames(dir), std::vector<std::string>{"database.dat"});

  CTelDataBase loaded;
  EXPECT_EQ(loaded.LoadFile(dir.File("database.dat"), sink), 1);
  EXPECT_EQ(loaded.m_Carrier.GetNameByCode("D"), "Docomo");
  EXPECT_EQ(loaded.Lookup("03")->m_Values, db.Lookup("03")->m_Values);
  EXPECT_EQ(loaded.Lookup("090")->m_Values, db.Lookup("090")->m_Values);
}

TEST(SaveLoadTest, LoadFailures) {
  ScratchDir dir;
  CMessageList sink;
  CTelDataBase db;
  EXPECT_EQ(db.LoadFile(dir.File("missing.dat"), sink), 0);
  EXPECT_EQ(db.LoadFile(dir.Write("empty.dat", ""), sink), 0);
  dir.Write("cut.dat", test::FileHead() + Hex("00 00 00 00 05 00"));
  EXPECT_EQ(db.LoadFile(dir.File("cut.dat"), sink), 0);
  EXPECT_TRUE(sink.m_Messages.empty());

  // A file that another process is replacing cannot be opened; one that
  // another process only reads can.
  CTelDataBase good = SmallDictionary();
  ASSERT_EQ(good.SaveFile(dir.File("database.dat"), sink), 1);
  CLockedFile holder;
  ASSERT_TRUE(holder.Open(dir.File("database.dat"), CLockedFile::Mode::kReadExclusive));
  EXPECT_EQ(db.LoadFile(dir.File("database.dat"), sink), 0);
  holder.Close();
  ASSERT_TRUE(holder.Open(dir.File("database.dat"), CLockedFile::Mode::kRead));
  EXPECT_EQ(db.LoadFile(dir.File("database.dat"), sink), 1);
  EXPECT_EQ(good.SaveFile(dir.File("database.dat"), sink), 0);  // not replaced under a reader
}

// Runs SaveFile in a child process whose file size limit makes the write
// fail after `limit` bytes, as a full disk would. Returns the child's save
// result plus 2 when the save-failed message was shown.
int SaveWithSizeLimit(CTelDataBase& db, const std::string& path, rlim_t limit) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    CMessageList sink;
    const int result = db.SaveFile(path, sink);
    const bool shown = sink.m_Messages == std::vector<std::string>{std::string(messages::kMsgSaveFailed)};
    ::_exit(result + (shown ? 2 : 0));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SaveLoadTest, AFailedSaveKeepsThePreviousFile) {
  ScratchDir dir;
  const std::string path = dir.File("database.dat");
  CMessageList sink;
  CTelDataBase small = SmallDictionary();
  ASSERT_EQ(small.SaveFile(path, sink), 1);
  const std::string before = ReadFileBytes(path);

  CTelDataBase big;
  for (int i = 0; i < 5000; ++i) big.m_Map.AddValue(std::string("0").append(std::to_string(i)), "region");
  for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{4096}, rlim_t{20000}}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(SaveWithSizeLimit(big, path, limit), 0 + 2);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FileNames(dir), std::vector<std::string>{"database.dat"});
  }
  EXPECT_EQ(SaveWithSizeLimit(big, path, RLIM_INFINITY), 1);
  EXPECT_NE(ReadFileBytes(path), before);
}

// Saving needs memory of its own (the table that numbers the value lists);
// when there is none, the save ends with its message like any other failed
// write, and the previous file stays.
TEST(SaveLoadTest, WantOfMemoryEndsInTheSaveMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
  ScratchDir dir;
  const std::string path = dir.Write("database.dat", "old");
  const int status = test::RunInChild([&] {
    // The tests before this one leave free memory at the top of the heap
    // this process inherited, enough for the save's tables; given back, the
    // save needs new memory, which the limit refuses.
    ::malloc_trim(0);
    CTelDataBase big;
    for (int i = 0; i < 400000; ++i) big.m_Map.AddValue(std::string("0").append(std::to_string(i)), "r");
    if (!test::LimitAddressSpace(2u << 20)) return 9;  // room for little more than the dictionary
    CMessageList sink;
    FileFault fault = FileFault::kNone;
    const int result = big.SaveFile(path, sink, {}, &fault);
    const bool shown = sink.m_Messages == std::vector<std::string>{std::string(messages::kMsgSaveFailed)};
    return result == 0 && shown && fault == FileFault::kNoMemory ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "128 + 6: the want of memory escaped the save";
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(FileNames(dir), std::vector<std::string>{"database.dat"});
#endif
}

TEST(SaveLoadTest, SaveThatCannotStart) {
  ScratchDir dir;
  CTelDataBase db = SmallDictionary();
  CMessageList sink;
  EXPECT_EQ(db.SaveFile(dir.File("no/such/dir/database.dat"), sink), 0);
  EXPECT_EQ(db.SaveFile(dir.Path().string(), sink), 0);  // a directory

  // A file another process holds stays as it is.
  const std::string path = dir.Write("database.dat", "old");
  CLockedFile holder;
  ASSERT_TRUE(holder.Open(path, CLockedFile::Mode::kRead));
  EXPECT_EQ(db.SaveFile(path, sink), 0);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(sink.m_Messages, std::vector<std::string>(3, std::string(messages::kMsgSaveFailed)));
  EXPECT_EQ(FileNames(dir), std::vector<std::string>{"database.dat"});
}

TEST(MapEntries, LongKeysAndManyValuesSurviveSaveAndLoad) {
  CTelDataBase db;
  for (int i = 0; i < 120000; ++i) {
    const std::string key = i % 1000 == 0 ? std::string(256 + i / 1000, 'k') + std::to_string(i) : std::to_string(i);
    db.m_Map.AddValue(key, std::string("\x93\x8C", 2) + std::to_string(i));
  }
  for (int i = 0; i < 5000; ++i) db.m_Map.AddValue("03", std::to_string(i));
  db.m_Map.AddValue("nul", std::string("a\0b", 3));

  CMemFile out;
  CArchive store(out, CArchive::kStore, {});
  db.Exchange(store);
  store.Close();
  CTelDataBase loaded;
  CMemFile in(out.Written());
  CArchive load(in, CArchive::kLoad, DictionaryFileClasses());
  loaded.Exchange(load);

  ASSERT_EQ(loaded.m_Map.GetCount(), db.m_Map.GetCount());
  std::vector<std::string> before, after;
  db.m_Map.ForEachInBucketOrder([&](std::string_view key, const CTelItem&) { before.emplace_back(key); });
  loaded.m_Map.ForEachInBucketOrder([&](std::string_view key, const CTelItem& item) {
    after.emplace_back(key);
    ASSERT_EQ(item.m_Values, db.m_Map.Lookup(key)->m_Values) << key;
  });
  // Loading puts each key read at the front of its bucket, as SetAt does,
  // so every bucket comes back in the opposite order.
  std::vector<std::string> expected;
  for (uint32_t bucket = 0; bucket < CMapStringToOb::kBucketCount; ++bucket) {
    std::vector<std::string> run;
    for (const std::string& key : before) {
      if (CMapStringToOb::BucketOf(key) == bucket) run.push_back(key);
    }
    expected.insert(expected.end(), run.rbegin(), run.rend());
  }
  EXPECT_EQ(after, expected);
  EXPECT_EQ(loaded.Lookup("03")->GetCount(), 5000);
  EXPECT_EQ(loaded.Lookup("nul")->GetAt(0), std::string("a\0b", 3));
}

// ---- what a save refuses, and what it leaves behind ------------------------

using test::RunAsOrdinaryUser;

// The child's verdict on a save that must fail with its message and `fault`.
int RefusedSave(const std::string& path, FileFault fault) {
  CTelDataBase db = SmallDictionary();
  CMessageList sink;
  FileFault got = FileFault::kNone;
  const int result = db.SaveFile(path, sink, {}, &got);
  const bool shown = sink.m_Messages == std::vector<std::string>{std::string(messages::kMsgSaveFailed)};
  return result == 0 && shown && got == fault ? 0 : 1;
}

TEST(SaveLoadTest, ReadOnlyFileIsNotReplaced) {
  ScratchDir dir;
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);  // anyone may add files
  const std::string path = dir.Write("database.dat", "old");
  ::chmod(path.c_str(), 0444);
  const int status = RunAsOrdinaryUser([&] { return RefusedSave(path, FileFault::kNoPermission); });
  if (status == 77) GTEST_SKIP() << "no ordinary user who can reach the scratch folders";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0444));
  EXPECT_EQ(FileNames(dir), std::vector<std::string>{"database.dat"});
}

// A folder that takes no new file refuses the save even when the file itself
// could be written in place: writing in place would give up the old file.
TEST(SaveLoadTest, FolderWithoutRoomForATemporaryFileRefusesTheSave) {
  ScratchDir dir;
  const std::string path = dir.Write("database.dat", "old");
  ::chmod(path.c_str(), 0666);
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0555));
  const int status = RunAsOrdinaryUser([&] { return RefusedSave(path, FileFault::kNoPermission); });
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
  if (status == 77) GTEST_SKIP() << "no ordinary user who can reach the scratch folders";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(FileNames(dir), std::vector<std::string>{"database.dat"});
}

// With the file size limit's signal at its default, a write beyond the limit
// must still end in the save message, not kill the program.
TEST(SaveLoadTest, FileSizeLimitEndsInTheSaveMessage) {
  ScratchDir dir;
  const std::string path = dir.Write("database.dat", "old");
  const int status = test::RunInChild([&] {
    std::signal(SIGXFSZ, SIG_DFL);
    CTelDataBase big;
    for (int i = 0; i < 5000; ++i) big.m_Map.AddValue(std::string("0").append(std::to_string(i)), "region");
    const rlimit rl{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    CMessageList sink;
    FileFault fault = FileFault::kNone;
    const int result = big.SaveFile(path, sink, {}, &fault);
    const bool shown = sink.m_Messages == std::vector<std::string>{std::string(messages::kMsgSaveFailed)};
    return result == 0 && shown && fault == FileFault::kTooLarge ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "128 + " << SIGXFSZ << ": the limit killed the save";
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(FileNames(dir), std::vector<std::string>{"database.dat"});
}

// A save killed while it writes leaves no temporary file behind the next
// save: it has none with a name (O_TMPFILE), and one named by an older save
// goes with the next save, unless a save still holds it.
TEST(SaveLoadTest, KilledSaveLeavesNoTemporaryFile) {
  ScratchDir dir;
  const std::string path = dir.Write("database.dat", "old");
  const int status = test::RunInChild([&] {
    CReplacingFile file;
    if (!file.Open(path) || !WriteFully(file.Descriptor(), "new bytes", 9)) return 1;
    ::raise(SIGKILL);
    return 2;
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  EXPECT_EQ(ReadFileBytes(path), "old");

  dir.Write("database.dat.numora-tmp-stale1", "left by a killed save");
  const std::string held = dir.Write("database.dat.numora-tmp-inuse1", "being written");
  dir.Write("other.dat.numora-tmp-abcdef", "not ours");
  CLockedFile holder;
  ASSERT_TRUE(holder.Open(held, CLockedFile::Mode::kReadExclusive));
  CTelDataBase db = SmallDictionary();
  CMessageList sink;
  ASSERT_EQ(db.SaveFile(path, sink), 1);
  EXPECT_EQ(FileNames(dir),
            (std::vector<std::string>{"database.dat", "database.dat.numora-tmp-inuse1", "other.dat.numora-tmp-abcdef"}));
}

// Only a file that a save provably made is removed as its leftover: the
// exact name form, a regular file of this user with no other name. Files
// the user named alike are the user's.
TEST(SaveLoadTest, SaveRemovesNoFileOfTheUser) {
  ScratchDir dir;
  const std::string path = dir.Write("database.dat", "old");
  const std::vector<std::string> kept = {
      "database.dat.tmp-notes",
      "database.dat.tmp-2024-backup.txt",
      "database.dat.tmp-abcdef",            // the form older versions used
      "database.dat.numora-tmp-abcde",      // too short
      "database.dat.numora-tmp-abcdefg",    // too long
      "database.dat.numora-tmp-ab-def",     // not a random part
      "database.dat.numora-tmp-draft from yesterday",
      "list.txt.numora-tmp-abcdef",         // another target's
  };
  for (const std::string& name : kept) dir.Write(name, "the user's");
  // A second name of a file, and a link, are never a save's temporary file.
  const std::string other = dir.Write("linked.txt", "linked");
  ASSERT_EQ(::link(other.c_str(), dir.File("database.dat.numora-tmp-hlink1").c_str()), 0);
  ASSERT_EQ(::symlink("linked.txt", dir.File("database.dat.numora-tmp-slink1").c_str()), 0);
  dir.Write("database.dat.numora-tmp-Stale9", "left by a killed save");

  CMessageList sink;
  ASSERT_EQ(SmallDictionary().SaveFile(path, sink), 1);
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"database.dat", "database.dat.numora-tmp-hlink1", "database.dat.numora-tmp-slink1",
                                   "linked.txt"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FileNames(dir), expected);
  EXPECT_EQ(ReadFileBytes(other), "linked");
}

// A save to a symbolic link replaces the file the link points to, in that
// file's folder, and the link stays; a chain of links is followed to its end,
// and a link to a file not yet there makes that file. A file with several
// names is replaced by the name given.
TEST(SaveLoadTest, SaveThroughALinkReplacesWhatItPointsTo) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  fs::create_directory(dir.File("store"));
  const std::string real = dir.Write("store/real.txt", "OLD");
  ASSERT_EQ(::symlink("store/real.txt", dir.File("link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("link.txt", dir.File("chain.txt").c_str()), 0);
  ASSERT_EQ(::symlink(real.c_str(), dir.File("absolute.txt").c_str()), 0);
  ASSERT_EQ(::symlink("store/new.txt", dir.File("dangling.txt").c_str()), 0);

  auto save = [&](const std::string& name, const std::string& bytes) {
    CReplacingFile file;
    if (!file.Open(dir.File(name)) || !WriteFully(file.Descriptor(), bytes.data(), bytes.size())) return false;
    return file.Commit();
  };
  const struct {
    const char* name;
    const char* changed;
  } kCases[] = {
      {"link.txt", "store/real.txt"},
      {"chain.txt", "store/real.txt"},
      {"absolute.txt", "store/real.txt"},
      {"dangling.txt", "store/new.txt"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(save(c.name, std::string("NEW via ") + c.name));
    EXPECT_TRUE(fs::is_symlink(dir.File(c.name)));
    EXPECT_EQ(ReadFileBytes(dir.File(c.changed)), std::string("NEW via ") + c.name);
  }
  EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"absolute.txt", "chain.txt", "dangling.txt", "link.txt", "store"}));
  std::vector<std::string> stored;
  for (const auto& entry : fs::directory_iterator(dir.File("store"))) stored.push_back(entry.path().filename());
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{"new.txt", "real.txt"}));

  // A loop of links is refused, and nothing is written.
  ASSERT_EQ(::symlink("loop2.txt", dir.File("loop1.txt").c_str()), 0);
  ASSERT_EQ(::symlink("loop1.txt", dir.File("loop2.txt").c_str()), 0);
  CReplacingFile loop;
  EXPECT_FALSE(loop.Open(dir.File("loop1.txt")));
  EXPECT_TRUE(fs::is_symlink(dir.File("loop1.txt")));

  // Hard links: the name saved to gets the new bytes, the other name keeps
  // the old ones.
  const std::string first = dir.Write("first.txt", "OLD");
  ASSERT_EQ(::link(first.c_str(), dir.File("second.txt").c_str()), 0);
  ASSERT_TRUE(save("first.txt", "NEW"));
  EXPECT_EQ(ReadFileBytes(first), "NEW");
  EXPECT_EQ(ReadFileBytes(dir.File("second.txt")), "OLD");

  // The dictionary files go the same way.
  ASSERT_EQ(::symlink("store/database.dat", dir.File("database.dat").c_str()), 0);
  CMessageList sink;
  ASSERT_EQ(SmallDictionary().SaveFile(dir.File("database.dat"), sink), 1);
  EXPECT_TRUE(fs::is_symlink(dir.File("database.dat")));
  CTelDataBase loaded;
  EXPECT_EQ(loaded.LoadFile(dir.File("store/database.dat"), sink), 1);
  EXPECT_EQ(loaded.m_Carrier.GetNameByCode("D"), "Docomo");
}

// A FIFO or device where a source or a dictionary file should be is refused
// at once, named with its cause; nothing waits for a writer that never comes.
TEST(SaveLoadTest, SpecialFilesAreRefusedAtOnce) {
  ScratchDir dir;
  const int status = test::RunInChild(
      [&] {
        const std::string fifo = dir.File("fifo");
        if (::mkfifo(fifo.c_str(), 0644) != 0) return 2;
        std::string bytes;
        FileFault fault = FileFault::kNone;
        if (ReadWholeFile(fifo, bytes, &fault) || fault != FileFault::kNotRegular) return 3;
        if (ReadWholeFile("/dev/zero", bytes, &fault) || fault != FileFault::kNotRegular) return 4;
        if (CTextLines(fifo).GetCount() != 0) return 5;
        CMessageList sink;
        CTelDataBase db;
        if (db.LoadFile(fifo, sink, &fault) != 0 || fault != FileFault::kNotRegular) return 6;
        if (SmallDictionary().SaveFile(fifo, sink, {}, &fault) != 0 || fault != FileFault::kNotRegular) return 7;
        // Root could put a file where /dev/null is; an ordinary user cannot, so
        // a save that took the device for a file fails there without harm.
        test::BecomeOrdinaryUser();
        if (SmallDictionary().SaveFile("/dev/null", sink, {}, &fault) != 0 || fault != FileFault::kNotRegular) return 8;
        return 0;
      },
      20);
  EXPECT_EQ(status, 0) << "128 + " << SIGALRM << ": something waited for the FIFO";
}

// ---- start-up --------------------------------------------------------------

class StartupTest : public ::testing::Test {
 protected:
  CStartupOptions Options() const {
    CStartupOptions options;
    options.m_strDir = m_dir.Path().string();
    return options;
  }
  void WriteSources() {
    m_dir.Write("carrier.txt", "D,Docomo,data,docomo.ne.jp\r\n");
    m_dir.Write("ntt.txt", "03,Tokyo\r\n");
    m_dir.Write("mobile.txt", "090,D\r\n");
  }

  ScratchDir m_dir;
  CMessageList m_sink;
};

TEST_F(StartupTest, BuildsSavesAndLoadsBothDictionaries) {
  WriteSources();
  m_dir.Write("user.txt", "0312,Mine\r\n");
  CTelDataBase forward, reverse;
  ASSERT_EQ(forward.InitForward(m_sink, Options()), 1);
  ASSERT_EQ(reverse.InitReverse(m_sink, Options()), 1);
  EXPECT_EQ(m_sink.m_Messages, (std::vector<std::string>{std::string(messages::kMsgBuildForward),
                                                         std::string(messages::kMsgBuildReverse)}));
  EXPECT_NE(forward.Lookup("0312"), nullptr);
  EXPECT_EQ(reverse.Lookup("Tokyo")->m_Values, std::vector<std::string>{"03"});

  // Second start without carrier.txt: the files, then user.txt again.
  std::filesystem::remove(m_dir.File("carrier.txt"));
  CTelDataBase forward2, reverse2;
  ASSERT_EQ(forward2.InitForward(m_sink, Options()), 1);
  ASSERT_EQ(reverse2.InitReverse(m_sink, Options()), 1);
  EXPECT_EQ(forward2.m_Carrier.GetNameByCode("D"), "Docomo");
  EXPECT_EQ(forward2.Lookup("090")->m_Values, std::vector<std::string>{"D"});
  EXPECT_EQ(reverse2.Lookup("Mine")->m_Values, std::vector<std::string>{"0312"});
  EXPECT_EQ(m_sink.m_Messages.size(), 2u);

  // user.txt never reached the files.
  std::filesystem::remove(m_dir.File("user.txt"));
  CTelDataBase forward3, reverse3;
  ASSERT_EQ(forward3.InitForward(m_sink, Options()), 1);
  ASSERT_EQ(reverse3.InitReverse(m_sink, Options()), 1);
  EXPECT_EQ(forward3.Lookup("0312"), nullptr);
  EXPECT_EQ(reverse3.Lookup("Mine"), nullptr);
  EXPECT_EQ(forward3.m_Map.GetCount(), 2u);
}

TEST_F(StartupTest, MissingSourceStopsTheBuild) {
  for (const char* missing : {"ntt.txt", "mobile.txt"}) {
    SCOPED_TRACE(missing);
    WriteSources();
    m_dir.Write("user.txt", "0312,Mine\r\n");
    std::filesystem::remove(m_dir.File(missing));
    CTelDataBase db;
    CMessageList sink;
    EXPECT_EQ(db.InitForward(sink, Options()), 0);
    EXPECT_EQ(sink.m_Messages, std::vector<std::string>{std::string(messages::kMsgBuildForward)});
    EXPECT_EQ(db.Lookup("0312"), nullptr);  // user.txt not read
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("database.dat")));
  }
  // Nor is mobile.txt read after a missing ntt.txt.
  CTelDataBase db;
  std::filesystem::remove(m_dir.File("ntt.txt"));
  m_dir.Write("mobile.txt", "090,D\r\n");
  EXPECT_EQ(db.InitForward(m_sink, Options()), 0);
  EXPECT_EQ(db.m_Map.GetCount(), 0u);
}

TEST_F(StartupTest, SourcesOfEmptyLinesGiveAnEmptyMap) {
  m_dir.Write("carrier.txt", "\r\n\r\n");
  m_dir.Write("ntt.txt", "\r\n");
  m_dir.Write("mobile.txt", "\r\n\r\n");
  m_dir.Write("user.txt", "03,Mine\r\n");
  CTelDataBase db;
  EXPECT_EQ(db.InitForward(m_sink, Options()), 1);
  EXPECT_EQ(db.m_Map.GetCount(), 1u);
  EXPECT_EQ(db.m_Carrier.GetCount(), 0);
  // The file holds the empty map: its last bytes are the counts.
  const std::string file = ReadFileBytes(m_dir.File("database.dat"));
  EXPECT_EQ(file.substr(file.size() - 6), Hex("00 00 00 00 00 00"));
}

TEST_F(StartupTest, EmptyCarrierFileLoads) {
  WriteSources();
  CTelDataBase built;
  ASSERT_EQ(built.InitForward(m_sink, Options()), 1);
  m_dir.Write("carrier.txt", "");
  m_dir.Write("ntt.txt", "");  // would stop a build
  CTelDataBase db;
  EXPECT_EQ(db.InitForward(m_sink, Options()), 1);
  EXPECT_NE(db.Lookup("03"), nullptr);
}

TEST_F(StartupTest, NoCarrierFileAndNoDictionaryFile) {
  m_dir.Write("user.txt", "03,Mine\r\n");
  CTelDataBase db;
  EXPECT_EQ(db.InitForward(m_sink, Options()), 0);
  EXPECT_EQ(db.Lookup("03")->m_Values, std::vector<std::string>{"Mine"});
  EXPECT_TRUE(m_sink.m_Messages.empty());
}

TEST_F(StartupTest, ForeignSignatureKeepsOnlyUserPairs) {
  m_dir.Write("database.dat", Hex("05 48 65 6C 6C 6F 78 00 00 00"));
  m_dir.Write("user.txt", "03,Mine\r\n");
  CTelDataBase db;
  EXPECT_EQ(db.InitForward(m_sink, Options()), 1);
  EXPECT_EQ(m_sink.m_Messages, std::vector<std::string>{std::string(messages::kMsgBadSignature)});
  EXPECT_EQ(db.m_Map.GetCount(), 1u);
  EXPECT_EQ(db.m_Carrier.GetCount(), 0);
}

TEST_F(StartupTest, NoWriteOptionBuildsInMemoryOnly) {
  WriteSources();
  CStartupOptions options = Options();
  options.m_bWriteFile = false;
  CTelDataBase forward, reverse;
  EXPECT_EQ(forward.InitForward(m_sink, options), 1);
  EXPECT_EQ(reverse.InitReverse(m_sink, options), 1);
  EXPECT_EQ(forward.m_Map.GetCount(), 2u);
  EXPECT_EQ(FileNames(m_dir), (std::vector<std::string>{"carrier.txt", "mobile.txt", "ntt.txt"}));
}

// The report says what start-up did and names the file that stopped it, so
// that a caller never has to look at the directory again to guess.
TEST_F(StartupTest, ReportNamesTheFileAndTheCause) {
  struct Case {
    const char* what;
    std::function<void(ScratchDir&)> setUp;
    int32_t result;
    bool built;
    const char* failedFile;
    FileFault failure;
    bool rejected;
  };
  const Case cases[] = {
      {"built", [](ScratchDir&) {}, 1, true, "", FileFault::kNone, false},
      {"ntt.txt missing", [](ScratchDir& d) { std::filesystem::remove(d.File("ntt.txt")); }, 0, true, "ntt.txt",
       FileFault::kMissing, false},
      {"mobile.txt empty", [](ScratchDir& d) { d.Write("mobile.txt", ""); }, 0, true, "mobile.txt", FileFault::kEmpty,
       false},
      {"no carrier.txt, no database.dat", [](ScratchDir& d) { std::filesystem::remove(d.File("carrier.txt")); }, 0,
       false, "database.dat", FileFault::kMissing, false},
      {"damaged database.dat",
       [](ScratchDir& d) {
         std::filesystem::remove(d.File("carrier.txt"));
         d.Write("database.dat", test::FileHead() + Hex("00 00 00 00 05 00"));
       },
       0, false, "database.dat", FileFault::kDamaged, false},
      {"foreign database.dat",
       [](ScratchDir& d) {
         std::filesystem::remove(d.File("carrier.txt"));
         d.Write("database.dat", Hex("05 48 65 6C 6C 6F"));
       },
       1, false, "database.dat", FileFault::kRejected, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.Write("carrier.txt", "D,Docomo,data,docomo.ne.jp\r\n");
    dir.Write("ntt.txt", "03,Tokyo\r\n");
    dir.Write("mobile.txt", "090,D\r\n");
    c.setUp(dir);
    CStartupOptions options;
    options.m_strDir = dir.Path().string();
    options.m_bWriteFile = false;
    CTelDataBase db;
    CMessageList sink;
    CStartupReport report;
    EXPECT_EQ(db.InitForward(sink, options, &report), c.result);
    EXPECT_EQ(report.m_bBuilt, c.built);
    EXPECT_EQ(report.m_strFailedFile, *c.failedFile ? dir.File(c.failedFile) : "");
    EXPECT_EQ(report.m_failure, c.failure);
    EXPECT_EQ(report.m_bRejected, c.rejected);
    // user.txt is absent, which is no fault; a stopped build never reads it.
    EXPECT_EQ(report.m_userFault, c.built && c.result == 0 ? FileFault::kNone : FileFault::kMissing);
  }
}

// A value that ends in a lone lead byte comes back from the file with that
// byte joined to the character after it; the report says, for each
// orientation, whether the sources held one (the forward dictionary's values
// are field 1, the reverse one's field 0).
TEST_F(StartupTest, ReportSaysWhetherABuiltValueComesBackChanged) {
  const struct {
    const char* what;
    std::string ntt, mobile, user;
    bool carrier;
    bool forward, reverse;
  } cases[] = {
      {"ordinary values", "03,Tokyo\r\n", "090,D\r\n", "", true, false, false},
      {"a forward value", "03,Tokyo\r\n0999,ab\x82\r\n", "090,D\r\n", "", true, true, false},
      // Field 0 can end in a lone lead byte only before a zero byte: a comma
      // right after a lead byte is its second byte.
      {"a reverse value, in mobile.txt", "03,Tokyo\r\n", std::string("090,D\r\na\x82\0b,X\r\n", 16), "", true, false,
       true},
      {"東京 ends in a second byte", "0997,\x93\x8C\x8B\x9E\r\n", "090,D\r\n", "", true, false, false},
      {"a lone lead byte alone", "0998,\x82\r\n", "\x82,D\r\n", "", true, false, false},
      {"mispaired, yet back in place", "0998,\x82\x82\x82\r\n", "090,D\r\n", "", true, false, false},
      {"a lone lead byte before a zero byte", std::string("0999,a\x82\0b\r\n", 12), "090,D\r\n", "", true, true,
       false},
      {"a zero byte elsewhere", std::string("0999,ab\r\n\0,Y\r\n", 14), "090,D\r\n", "", true, false, false},
      {"a zero byte first, then a lone lead byte", std::string("0\0,Y\r\n0999,ab\x82\r\n", 17), "090,D\r\n", "",
       true, true, false},
      {"after a Ctrl-Z", "03,Tokyo\r\n\x1A" "0999,ab\x82\r\n", "090,D\r\n", "", true, false, false},
      {"a quoted value", "0999,\"ab\x82\r\n", "090,D\r\n", "", true, true, false},
      {"only in user.txt", "03,Tokyo\r\n", "090,D\r\n", std::string("0996,cd\x82\r\na\x82\0b,X\r\n", 18), true, false,
       false},
      {"loaded, not built", "0999,ab\x82\r\n", std::string("a\x82\0b,X\r\n", 9), "", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.Write("carrier.txt", "D,Docomo,data,docomo.ne.jp\r\n");
    dir.Write("ntt.txt", c.ntt);
    dir.Write("mobile.txt", c.mobile);
    if (!c.user.empty()) dir.Write("user.txt", c.user);
    CStartupOptions options;
    options.m_strDir = dir.Path().string();
    if (!c.carrier) {
      // The files of these very sources, loaded in a start without carrier.txt.
      CTelDataBase forward, reverse;
      ASSERT_EQ(forward.InitForward(m_sink, options), 1);
      ASSERT_EQ(reverse.InitReverse(m_sink, options), 1);
      std::filesystem::remove(dir.File("carrier.txt"));
    } else {
      options.m_bWriteFile = false;
    }
    CTelDataBase forward, reverse;
    CStartupReport forwardReport, reverseReport;
    ASSERT_EQ(forward.InitForward(m_sink, options, &forwardReport), 1);
    ASSERT_EQ(reverse.InitReverse(m_sink, options, &reverseReport), 1);
    EXPECT_EQ(forwardReport.m_bBuilt, c.carrier);
    EXPECT_EQ(forwardReport.m_bChangedValue, c.forward);
    EXPECT_EQ(reverseReport.m_bChangedValue, c.reverse);
  }
}

TEST_F(StartupTest, ReportNamesAHeldDictionaryFile) {
  WriteSources();
  CTelDataBase built;
  ASSERT_EQ(built.InitForward(m_sink, Options()), 1);
  std::filesystem::remove(m_dir.File("carrier.txt"));
  CLockedFile holder;
  ASSERT_TRUE(holder.Open(m_dir.File("database.dat"), CLockedFile::Mode::kReadExclusive));
  CTelDataBase db;
  CStartupReport report;
  EXPECT_EQ(db.InitForward(m_sink, Options(), &report), 0);
  EXPECT_EQ(report.m_failure, FileFault::kLocked);
}

TEST_F(StartupTest, SpecialFilesAreNamedInTheReport) {
  struct Case {
    const char* fifo;
    bool carrier;
    const char* failedFile;
    FileFault failure;
    FileFault carrierFault;
  };
  const Case cases[] = {
      {"ntt.txt", true, "ntt.txt", FileFault::kNotRegular, FileFault::kNone},
      {"database.dat", false, "database.dat", FileFault::kNotRegular, FileFault::kMissing},
      {"carrier.txt", false, "database.dat", FileFault::kMissing, FileFault::kNotRegular},  // read as absent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    ScratchDir dir;
    if (c.carrier) dir.Write("carrier.txt", "D,Docomo,data,docomo.ne.jp\r\n");
    dir.Write("mobile.txt", "090,D\r\n");
    ASSERT_EQ(::mkfifo(dir.File(c.fifo).c_str(), 0644), 0);
    const int status = test::RunInChild(
        [&] {
          CStartupOptions options;
          options.m_strDir = dir.Path().string();
          CTelDataBase db;
          CMessageList sink;
          CStartupReport report;
          const bool ok = db.InitForward(sink, options, &report) == 0 &&
                          report.m_strFailedFile == dir.File(c.failedFile) && report.m_failure == c.failure &&
                          report.m_carrierFault == c.carrierFault;
          return ok ? 0 : 1;
        },
        20);
    EXPECT_EQ(status, 0);
  }
}

}  // namespace
}  // namespace numora
