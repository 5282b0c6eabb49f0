// The system chores: path joining, causes of file faults, locked reads.
#include "locked_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "test_support.h"

namespace numora {
namespace {

using test::ScratchDir;

// Tests the file helpers from the plain to the involved: path functions that work on text alone,
// the retry loop and the mapping from errno to FileFault, then opening, locking, reading and
// writing in scratch directories. The later tests build on that mapping, since a failed system
// call leaves an errno value that becomes the fault a caller can ask for.
TEST(LockedFile, JoinPathAndDirectoryOf) {
  // An empty folder and "." add no prefix, and a slash already at the folder's end is not doubled.
  EXPECT_EQ(JoinPath(".", "ntt.txt"), "ntt.txt");
  EXPECT_EQ(JoinPath("", "ntt.txt"), "ntt.txt");
  EXPECT_EQ(JoinPath("data", "ntt.txt"), "data/ntt.txt");
  EXPECT_EQ(JoinPath("data/", "ntt.txt"), "data/ntt.txt");
  EXPECT_EQ(JoinPath("/", "ntt.txt"), "/ntt.txt");
  EXPECT_EQ(DirectoryOf("ntt.txt"), ".");
  EXPECT_EQ(DirectoryOf("/ntt.txt"), "/");
  EXPECT_EQ(DirectoryOf("a/b/ntt.txt"), "a/b");
  EXPECT_EQ(BaseName("ntt.txt"), "ntt.txt");
  EXPECT_EQ(BaseName("/ntt.txt"), "ntt.txt");
  EXPECT_EQ(BaseName("a/b/ntt.txt"), "ntt.txt");
  EXPECT_EQ(BaseName("a/b/"), "");
}

TEST(LockedFile, RetryAfterSignalRepeatsOnlyInterruptedCalls) {
  // A call cut short twice by a signal, then through: tried three times.
  int calls = 0;
  auto interruptedTwice = [&calls](int value) {
    if (++calls <= 2) {
      errno = EINTR;
      return -1;
    }
    return value;
  };
  // The first argument is the result that means failure. errno is still EINTR from the second call
  // when the third returns 7, so errno alone must not cause another try.
  EXPECT_EQ(RetryAfterSignal(-1, interruptedTwice, 7), 7);
  EXPECT_EQ(calls, 3);

  // Any other failure comes back at once, errno kept.
  calls = 0;
  auto denied = [&calls] {
    ++calls;
    errno = EACCES;
    return -1;
  };
  EXPECT_EQ(RetryAfterSignal(-1, denied), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(calls, 1);
}

TEST(LockedFile, FaultsOfErrno) {
  EXPECT_EQ(FaultOfErrno(0), FileFault::kNone);
  EXPECT_EQ(FaultOfErrno(ENOENT), FileFault::kMissing);
  // flock sets this when it is told not to wait and the lock is held elsewhere.
  EXPECT_EQ(FaultOfErrno(EWOULDBLOCK), FileFault::kLocked);
  EXPECT_EQ(FaultOfErrno(EISDIR), FileFault::kNotRegular);
  EXPECT_EQ(FaultOfErrno(EACCES), FileFault::kNoPermission);
  EXPECT_EQ(FaultOfErrno(EROFS), FileFault::kReadOnlyFileSystem);
  EXPECT_EQ(FaultOfErrno(ENOMEM), FileFault::kNoMemory);
  EXPECT_EQ(FaultOfErrno(ENOSPC), FileFault::kNoSpace);
  EXPECT_EQ(FaultOfErrno(EFBIG), FileFault::kTooLarge);
  EXPECT_EQ(FaultOfErrno(EIO), FileFault::kIoError);
  EXPECT_STREQ(DescribeFault(FileFault::kLocked), "is locked by another program");
  EXPECT_STREQ(DescribeFault(FileFault::kReadOnlyFileSystem), "cannot be written: the file system is read-only");
}

// A failed open keeps the errno value its fault came from, so that a
// caller's message can tell apart what the fault folds together; a fault no
// system call named carries 0.
TEST(LockedFile, AFailedOpenKeepsTheErrnoItsFaultCameFrom) {
  ScratchDir dir;
  // The name of 300 bytes is over the 255 that Linux file systems commonly allow. It shares
  // kIoError with EIO, so only the errno value tells the two apart.
  const struct {
    const char* what;
    std::string path;
    FileFault fault;
    int error;
  } cases[] = {
      {"missing", dir.File("missing.txt"), FileFault::kMissing, ENOENT},
      {"a folder on the way is missing", dir.File("no/such.txt"), FileFault::kMissing, ENOENT},
      {"a name too long", dir.File(std::string(300, 'n')), FileFault::kIoError, ENAMETOOLONG},
      {"a folder", dir.Path().string(), FileFault::kNotRegular, 0},
  };
  for (const auto& c : cases) {
    CLockedFile file;
    EXPECT_FALSE(file.Open(c.path, CLockedFile::Mode::kRead)) << c.what;
    EXPECT_EQ(file.GetFault(), c.fault) << c.what;
    EXPECT_EQ(file.GetErrno(), c.error) << c.what;
    CReplacingFile save;
    // The missing file in an existing folder is left out: a save may create its target, so that
    // path need not fail.
    if (c.fault == FileFault::kNotRegular || c.error == ENAMETOOLONG || c.path.find("no/") != std::string::npos) {
      EXPECT_FALSE(save.Open(c.path)) << c.what;
      EXPECT_EQ(save.GetFault(), c.fault) << c.what;
      EXPECT_EQ(save.GetErrno(), c.error) << c.what;
    }
  }
  // A good open clears what a failed one left.
  CLockedFile file;
  EXPECT_FALSE(file.Open(dir.File("missing.txt"), CLockedFile::Mode::kRead));
  EXPECT_TRUE(file.Open(dir.Write("a.txt", "x"), CLockedFile::Mode::kRead));
  EXPECT_EQ(file.GetFault(), FileFault::kNone);
  EXPECT_EQ(file.GetErrno(), 0);
}

TEST(LockedFile, ReadWholeFileSaysWhyItReadNothing) {
  ScratchDir dir;
  std::string bytes;
  // Starts as a fault so that kNone below proves success sets it.
  FileFault fault = FileFault::kIoError;
  EXPECT_TRUE(ReadWholeFile(dir.Write("a.txt", "03,A\n"), bytes, &fault));
  EXPECT_EQ(bytes, "03,A\n");
  EXPECT_EQ(fault, FileFault::kNone);

  EXPECT_FALSE(ReadWholeFile(dir.File("missing.txt"), bytes, &fault));
  EXPECT_EQ(fault, FileFault::kMissing);
  EXPECT_FALSE(ReadWholeFile(dir.File("missing/a.txt"), bytes, &fault));
  EXPECT_EQ(fault, FileFault::kMissing);
  EXPECT_FALSE(ReadWholeFile(dir.Path().string(), bytes, &fault));
  EXPECT_EQ(fault, FileFault::kNotRegular);

  // A flock lock belongs to the open file, not to the process, so this second open conflicts with
  // the read in the same program. A read that waited for the lock would hang here.
  const int fd = ::open(dir.File("a.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_FALSE(ReadWholeFile(dir.File("a.txt"), bytes, &fault));
  EXPECT_EQ(fault, FileFault::kLocked);
  // The text of the first read is gone, so a caller cannot take old bytes for the locked file's.
  EXPECT_TRUE(bytes.empty());
  ::close(fd);
}

TEST(LockedFile, WholeWritesAndReadsThroughADescriptor) {
  ScratchDir dir;
  const std::string path = dir.File("w.bin");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string bytes(300000, 'x');
  ASSERT_TRUE(WriteFully(fd, bytes.data(), bytes.size()));
  ASSERT_TRUE(SyncFile(fd));
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  // Room for ten bytes more than the file holds: meeting the end early still counts as success,
  // and done tells that 300000 came.
  std::string back(bytes.size() + 10, '\0');
  std::size_t done = 0;
  ASSERT_TRUE(ReadFully(fd, back.data(), back.size(), done));
  EXPECT_EQ(done, bytes.size());
  ::close(fd);
  EXPECT_FALSE(WriteFully(fd, "x", 1));  // closed: the error comes back
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace numora
