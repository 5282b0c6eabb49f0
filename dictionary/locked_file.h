// The system's dealings with files, in one place: reads and writes that a
// signal cannot cut short, flushing to the device, joining paths, naming why
// a file could not be used, locking, and replacing a file only when its new
// bytes are complete.
//
// Files are opened "without sharing". Linux has no mandatory sharing modes,
// so an open file holds an advisory lock (flock) for as long as the system
// works on it, taken without waiting: a file that another Numora process is
// writing cannot be read, and a file being read cannot be written or
// replaced. Readers share their lock with each other: two instances starting
// at once must both read carrier.txt, or the second would take it for
// missing and load the dictionary files instead of building.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <signal.h>
#include <sys/types.h>

namespace numora {

// ---- chores ------------------------------------------------------------------

// Why a file could not be used.
enum class FileFault {
  kNone,
  kMissing,       // no such file or folder
  kEmpty,         // there, but without a line to read
  kLocked,        // another program holds it
  kNotRegular,    // a folder, a FIFO, a device: not a file of bytes
  kNoPermission,  // the file or a folder on its path refuses this user
  kReadOnlyFileSystem,  // mounted read-only: nobody may write there
  kNoMemory,      // not enough memory to hold or handle it
  kNoSpace,       // the device is full
  kTooLarge,      // the process may not write a file that large
  kDamaged,       // its contents cannot be read as what they should be
  kRejected,      // a dictionary file of another kind or an older format
  kIoError,       // the device failed
};

// The fault an errno value stands for.
FileFault FaultOfErrno(int error);
// A short English phrase for the fault ("is locked by another program").
const char* DescribeFault(FileFault fault);

// Calls `call(args...)` again for as long as it fails with `failed` and
// errno says a signal cut it short (EINTR); gives the last result, errno
// intact. Every system call the file chores make that a signal can
// interrupt goes through here.
template <typename Failed, typename Call, typename... Args>
auto RetryAfterSignal(const Failed& failed, const Call& call, const Args&... args) -> decltype(call(args...)) {
  decltype(call(args...)) result;
  do {
    result = call(args...);
  } while (result == failed && errno == EINTR);
  return result;
}

// One read(2), repeated while a signal interrupts it: the bytes read, 0 at
// the end, -1 (errno set) on an error.
ssize_t ReadRetrying(int fd, void* buffer, std::size_t count);
// Reads until `count` bytes are in or the file ends; `done` receives how
// many. False (errno set) on an error.
bool ReadFully(int fd, void* buffer, std::size_t count, std::size_t& done);
// Writes all `count` bytes; false (errno set; ENOSPC when the device takes
// nothing) when it cannot.
bool WriteFully(int fd, const void* buffer, std::size_t count);
// Flushes the file's bytes to the device; false (errno set) on a failure.
bool SyncFile(int fd);
// Flushes a directory's entries (a rename in it) to the device, as far as
// the system allows.
void SyncDirectory(const std::string& dir);

// `name` in `dir` ("." or empty: the name alone).
std::string JoinPath(std::string_view dir, std::string_view name);
// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& path);
// The name of a path without its directories ("a/b/list.txt": "list.txt").
std::string BaseName(std::string_view path);

// ---- locked files ---------------------------------------------------------------

class CLockedFile {
 public:
  // kRead: an existing file, read-only, lock shared with other readers.
  // kReadExclusive: the same, but excluding readers too.
  // kWriteNew: created or emptied, write-only, exclusive.
  // These three take regular files only: a FIFO or a device is refused at
  // once (kNotRegular) instead of blocking the open or the reads.
  // kReadStream: as kRead, but a pipe or FIFO is taken too, and the open
  // waits for its writer: input a user names on purpose.
  enum class Mode { kRead, kReadExclusive, kWriteNew, kReadStream };

  CLockedFile() = default;
  CLockedFile(const CLockedFile&) = delete;
  CLockedFile& operator=(const CLockedFile&) = delete;
  ~CLockedFile() { Close(); }

  // Opens `path` and takes the lock without waiting. False when the file
  // cannot be opened, is not a regular file, or another process holds a lock
  // that excludes this one; GetFault then says which.
  bool Open(const std::string& path, Mode mode);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  int Descriptor() const { return m_fd; }
  FileFault GetFault() const { return m_fault; }
  // The errno value the fault was taken from, for a caller whose messages
  // tell causes apart that FileFault folds together (a name too long, too
  // many open files); 0 when no system call failed (a folder where a file
  // was wanted).
  int GetErrno() const { return m_nErrno; }
  // Takes over an open descriptor and locks it; false (and the descriptor
  // closed) when another process holds the lock.
  bool Adopt(int fd);

  // Reads everything from the current position to the end of the file into
  // `out` (replacing it). False on a read error; `out` then holds nothing.
  // Memory grows with the bytes actually read, never with the size the file
  // states; std::bad_alloc when it runs out, `out` then empty and freed.
  bool ReadAll(std::string& out);
  // Reads the next bytes from the current position into `buffer` until it is
  // full or the file ends; `got` receives how many (0: the end). False on a
  // read error, GetFault then says why. A file of any size, or of a size it
  // does not really hold, is read in pieces of the caller's choosing.
  bool ReadPiece(char* buffer, std::size_t size, std::size_t& got);
  // The size the file states (0 when it states none): a hint for telling how
  // far a reader has come, never a size to allocate.
  int64_t StatedSize() const;

 private:
  // Notes the fault of the system call that failed with `error`; false.
  bool Fail(int error);

  int m_fd = -1;
  FileFault m_fault = FileFault::kNone;
  int m_nErrno = 0;
  int64_t m_nOpenedSize = -1;  // a regular file's size when Open locked it, else -1
};

// A file that replaces its target only when complete. Open locks the target
// (if it exists) as CLockedFile does and creates a locked temporary file in
// its directory; the caller writes through Descriptor(); Commit flushes the
// bytes to the device, gives the temporary file a name, renames it over the
// target and flushes the directory. Until Commit succeeds the target is
// untouched.
//
// A target that is a symbolic link stands for the file the link points to:
// that file is replaced, in its own directory, and the link stays a link. A
// file with several hard links is replaced by the name given; its other
// names keep the old bytes.
//
// A temporary file never outlives its save: it has no name until Commit
// (O_TMPFILE), so a process killed while writing leaves nothing behind; where
// the file system cannot make unnamed files, it is named beside the target
// and removed when abandoned. Its name is the target's, a marker
// (".numora-tmp-") and six random letters or digits; Open removes a file of
// exactly that name that this user owns, that has no other name and whose
// lock is free (left by a save that was killed), and nothing else.
//
// A target that exists must be a regular file this user may write: a
// read-only file is refused (kNoPermission), not replaced behind its owner's
// back. A directory that refuses the temporary file refuses the save, even
// when the target itself could be written in place: writing in place would
// give up the promise that a failed save keeps the old file.
class CReplacingFile {
 public:
  CReplacingFile() = default;
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;
  ~CReplacingFile() { Abandon(); }

  // False when the directory cannot take a new file or another process holds
  // the target; GetFault says why.
  bool Open(const std::string& target);
  int Descriptor() const { return m_temp.Descriptor(); }
  // True when the target now holds exactly the bytes written.
  bool Commit();
  void Abandon();
  FileFault GetFault() const { return m_fault; }
  // As CLockedFile::GetErrno.
  int GetErrno() const { return m_nErrno; }

 private:
  // Notes `fault` and the errno value it came from, abandons the save; false.
  bool Refuse(FileFault fault, int error);
  // The same for the system call that failed with `error`.
  bool Refuse(int error);

  CLockedFile m_target;
  CLockedFile m_temp;
  std::string m_strTarget;
  std::string m_strTempPath;  // empty while the temporary file has no name
  FileFault m_fault = FileFault::kNone;
  int m_nErrno = 0;
};

// While it lives, a write beyond the file size limit (ulimit -f) fails with
// EFBIG instead of killing the process with SIGXFSZ, so that a save can end
// in its message. The earlier disposition comes back afterwards.
class CFileSizeSignalIgnored {
 public:
  CFileSizeSignalIgnored();
  ~CFileSizeSignalIgnored();
  CFileSizeSignalIgnored(const CFileSizeSignalIgnored&) = delete;
  CFileSizeSignalIgnored& operator=(const CFileSizeSignalIgnored&) = delete;

 private:
  struct sigaction m_old {};
  bool m_bChanged = false;
};

// Reads a whole file under the lock. False, with `out` empty, when it cannot
// be opened, is locked by another process, or a read fails part-way; `fault`
// (when given) then says why. std::bad_alloc as ReadAll.
bool ReadWholeFile(const std::string& path, std::string& out, FileFault* fault = nullptr);
// The same for a file that may be absent: a missing file reads as empty and
// is no fault. False, with `out` empty and `fault` set, for a file that is
// there but cannot be read.
bool ReadFileIfPresent(const std::string& path, std::string& out, FileFault* fault = nullptr);

}  // namespace numora
