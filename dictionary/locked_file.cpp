#include "locked_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace numora {

// ---- chores ------------------------------------------------------------------

namespace {

// open(2) with its mode always given, as one plain function that
// RetryAfterSignal can call (::open itself takes a variable argument list).
int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

}  // namespace

FileFault FaultOfErrno(int error) {
  switch (error) {
    case 0: return FileFault::kNone;
    case ENOENT:
    case ENOTDIR: return FileFault::kMissing;
    case EWOULDBLOCK: return FileFault::kLocked;
    case EISDIR:
    case ENXIO:
    case ENODEV:
    case ELOOP: return FileFault::kNotRegular;
    case EACCES:
    case EPERM: return FileFault::kNoPermission;
    case EROFS: return FileFault::kReadOnlyFileSystem;
    case ENOMEM: return FileFault::kNoMemory;
    case ENOSPC:
    case EDQUOT: return FileFault::kNoSpace;
    case EFBIG: return FileFault::kTooLarge;
    default: return FileFault::kIoError;
  }
}

const char* DescribeFault(FileFault fault) {
  switch (fault) {
    case FileFault::kNone: return "is fine";
    case FileFault::kMissing: return "is missing";
    case FileFault::kEmpty: return "is empty";
    case FileFault::kLocked: return "is locked by another program";
    case FileFault::kNotRegular: return "is not a regular file";
    case FileFault::kNoPermission: return "cannot be used: permission denied";
    case FileFault::kReadOnlyFileSystem: return "cannot be written: the file system is read-only";
    case FileFault::kNoMemory: return "cannot be handled: not enough memory";
    case FileFault::kNoSpace: return "could not be written: the disk is full";
    case FileFault::kTooLarge: return "could not be written: it would pass the file size limit";
    case FileFault::kDamaged: return "is damaged";
    case FileFault::kRejected: return "is not a dictionary file this version can read";
    case FileFault::kIoError: return "could not be read or written: input/output error";
  }
  return "cannot be used";
}

ssize_t ReadRetrying(int fd, void* buffer, std::size_t count) {
  return RetryAfterSignal(-1, ::read, fd, buffer, count);
}

bool ReadFully(int fd, void* buffer, std::size_t count, std::size_t& done) {
  auto* out = static_cast<char*>(buffer);
  done = 0;
  while (done < count) {
    const ssize_t got = ReadRetrying(fd, out + done, count - done);
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteFully(int fd, const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  while (count > 0) {
    const ssize_t put = RetryAfterSignal(-1, ::write, fd, in, count);
    if (put < 0) return false;
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    in += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

bool SyncFile(int fd) { return RetryAfterSignal(-1, ::fsync, fd) == 0; }

void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  SyncFile(fd);
  ::close(fd);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty() || dir == ".") return std::string(name);
  std::string path(dir);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// ---- locked files ---------------------------------------------------------------

bool CLockedFile::Open(const std::string& path, Mode mode) {
  Close();
  m_fault = FileFault::kNone;
  m_nErrno = 0;
  // Emptied only once the lock is held: truncating first would cut a file
  // that another process is still reading.
  const bool regularOnly = mode != Mode::kReadStream;
  int flags = mode == Mode::kWriteNew ? (O_WRONLY | O_CREAT) : O_RDONLY;
  // Opening a FIFO waits for its other end; a file that must be regular is
  // opened without waiting and refused below.
  if (regularOnly) flags |= O_NONBLOCK;
  const int lock = mode == Mode::kRead || mode == Mode::kReadStream ? LOCK_SH : LOCK_EX;
  const int fd = RetryAfterSignal(-1, OpenFile, path.c_str(), flags | O_CLOEXEC, mode_t{0644});
  if (fd < 0) return Fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
    m_fault = FileFault::kNotRegular;
    m_nErrno = 0;
    ::close(fd);
    return false;
  }
  // The file's status flags are the ones it was opened with (creation and
  // access flags are not status flags), so they need not be read back.
  if (regularOnly && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    Fail(errno);
    ::close(fd);
    return false;
  }
  if (::flock(fd, lock | LOCK_NB) != 0 || (mode == Mode::kWriteNew && ::ftruncate(fd, 0) != 0)) {
    Fail(errno);
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_nOpenedSize = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
  return true;
}

void CLockedFile::Close() {
  if (m_fd >= 0) {
    ::close(m_fd);  // closing releases the lock
    m_fd = -1;
  }
  m_nOpenedSize = -1;
}

bool CLockedFile::Fail(int error) {
  m_fault = FaultOfErrno(error);
  m_nErrno = error;
  return false;
}

bool CLockedFile::Adopt(int fd) {
  Close();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    Fail(errno);
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

bool CLockedFile::ReadAll(std::string& out) {
  // Read straight into the string. The size the file states is only a hint:
  // a sparse file may claim 100 GB that it does not hold, a pipe claims
  // nothing. So the first block is at most kLargestHint, and the string then
  // grows by no more than it has already taken in.
  constexpr std::size_t kFirstBlock = std::size_t{1} << 16;
  constexpr std::size_t kLargestHint = std::size_t{16} << 20;
  out.clear();
  // The size Open saw serves as well as a fresh one: it is only a hint.
  int64_t stated = m_nOpenedSize;
  struct stat st {};
  if (stated < 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode)) stated = static_cast<int64_t>(st.st_size);
  std::size_t capacity = kFirstBlock;
  if (stated >= 0) {
    // One byte past the stated size, so that the end is seen without growing;
    // an empty file (a missing source's stand-in, user.txt) costs no block.
    capacity = std::min(static_cast<std::size_t>(stated) + 1, kLargestHint);
  }
  std::size_t used = 0;
  try {
    out.resize(capacity);
    for (;;) {
      if (used == out.size()) out.resize(out.size() + std::max(used, kFirstBlock));
      const ssize_t got = ReadRetrying(m_fd, out.data() + used, out.size() - used);
      if (got == 0) break;
      if (got < 0) {
        Fail(errno);
        std::string().swap(out);
        return false;
      }
      used += static_cast<std::size_t>(got);
    }
  } catch (...) {
    std::string().swap(out);  // the memory back before the caller hears of it
    throw;
  }
  out.resize(used);
  return true;
}

bool CLockedFile::ReadPiece(char* buffer, std::size_t size, std::size_t& got) {
  if (ReadFully(m_fd, buffer, size, got)) return true;
  return Fail(errno);
}

int64_t CLockedFile::StatedSize() const {
  struct stat st {};
  if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<int64_t>(st.st_size);
}

bool ReadWholeFile(const std::string& path, std::string& out, FileFault* fault) {
  out.clear();
  CLockedFile file;
  const bool read = file.Open(path, CLockedFile::Mode::kRead) && file.ReadAll(out);
  if (fault != nullptr) *fault = read ? FileFault::kNone : file.GetFault();
  return read;
}

bool ReadFileIfPresent(const std::string& path, std::string& out, FileFault* fault) {
  FileFault readFault = FileFault::kNone;
  const bool present = ReadWholeFile(path, out, &readFault) || readFault == FileFault::kMissing;
  if (fault != nullptr) *fault = present ? FileFault::kNone : readFault;
  return present;
}

namespace {

// A save's temporary file is named `target` + kTempMarker + six random
// letters or digits. Only a name of exactly that form is taken for one: a
// file the user named "list.txt.tmp-draft" is the user's.
constexpr std::string_view kTempMarker = ".numora-tmp-";
constexpr std::size_t kTempRandomLength = 6;

std::string TempPattern(const std::string& target) {
  return target + std::string(kTempMarker) + std::string(kTempRandomLength, 'X');
}

bool IsTempNameOf(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + kTempMarker.size() + kTempRandomLength) return false;
  if (name.substr(0, base.size()) != base || name.substr(base.size(), kTempMarker.size()) != kTempMarker) return false;
  for (const char c : name.substr(base.size() + kTempMarker.size())) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

// Removes the temporary files that saves of `target` left when they were
// killed: named as a save names them, a regular file of this user with no
// other name, and unlocked (a save in progress holds its lock).
void RemoveStaleTemporaries(const std::string& target) {
  const std::string dir = DirectoryOf(target);
  const std::string base = BaseName(target);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* entry = ::readdir(d)) {
    if (!IsTempNameOf(entry->d_name, base)) continue;
    const std::string path = JoinPath(dir, entry->d_name);
    const int fd = RetryAfterSignal(-1, OpenFile, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode_t{0});
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(d);
}

// The file a save of `path` must replace: `path` itself, or, when it is a
// symbolic link, the file the chain of links ends in (which need not exist
// yet). Replacing the link's target keeps the link. False (errno set) on a
// loop or a link that cannot be read.
bool ResolveLinks(const std::string& path, std::string& resolved) {
  resolved = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(resolved.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    // A link's stated length is a hint only; no path is longer than PATH_MAX.
    const auto stated = static_cast<std::size_t>(st.st_size);
    std::string link((stated > 0 && stated < PATH_MAX ? stated : PATH_MAX) + 1, '\0');
    const ssize_t got = ::readlink(resolved.c_str(), link.data(), link.size());
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) >= link.size()) {  // the link changed under us
      errno = ELOOP;
      return false;
    }
    link.resize(static_cast<std::size_t>(got));
    resolved = !link.empty() && link.front() == '/' ? link : JoinPath(DirectoryOf(resolved), link);
  }
  errno = ELOOP;
  return false;
}

// An unnamed file in `dir` (O_TMPFILE), or -1 with errno set. Linking it in
// later goes through /proc/self/fd, so without /proc no unnamed file is made.
int OpenUnnamed(const std::string& dir, mode_t mode) {
#ifdef O_TMPFILE
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return RetryAfterSignal(-1, OpenFile, dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
  (void)dir;
  (void)mode;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Whether an O_TMPFILE failure only means that the file system cannot make
// unnamed files, so a named temporary file may be tried.
bool UnnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Gives the unnamed file `fd` the name `pattern` with its XXXXXX made unique;
// false with errno set.
bool LinkUnnamed(int fd, std::string& pattern) {
  const std::string source = "/proc/self/fd/" + std::to_string(fd);
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  uint64_t seed = static_cast<uint64_t>(::getpid()) * 0x9e3779b97f4a7c15ull ^ reinterpret_cast<uintptr_t>(&pattern);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    uint64_t bits = seed ^ static_cast<uint64_t>(::time(nullptr)) ^ (static_cast<uint64_t>(attempt) << 40);
    for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i, bits /= 36) pattern[i] = kDigits[bits % 36];
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, pattern.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

bool CReplacingFile::Refuse(int error) { return Refuse(FaultOfErrno(error), error); }

bool CReplacingFile::Refuse(FileFault fault, int error) {
  m_fault = fault;
  m_nErrno = error;
  Abandon();
  return false;
}

bool CReplacingFile::Open(const std::string& target) {
  Abandon();
  m_fault = FileFault::kNone;
  m_nErrno = 0;
  // Hold the old file the way a reader would, so that a save and a load of
  // the same file by two processes do not meet.
  std::string resolved;
  if (!ResolveLinks(target, resolved)) return Refuse(errno);
  const std::string& file = resolved;
  struct stat st {};
  mode_t mode = 0644;
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return Refuse(FileFault::kNotRegular, 0);
    // Renaming over a read-only file would need no right to the file itself.
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return Refuse(errno);
    if (!m_target.Open(file, CLockedFile::Mode::kReadExclusive)) {
      return Refuse(m_target.GetFault(), m_target.GetErrno());
    }
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return Refuse(errno);
  }
  m_strTarget = file;
  RemoveStaleTemporaries(file);
  int fd = OpenUnnamed(DirectoryOf(file), mode);
  if (fd < 0 && UnnamedUnsupported(errno)) {
    std::string pattern = TempPattern(file);
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) m_strTempPath = pattern;
  }
  if (fd < 0) return Refuse(errno);
  if (!m_temp.Adopt(fd)) return Refuse(m_temp.GetFault(), m_temp.GetErrno());
  if (::fchmod(m_temp.Descriptor(), mode) != 0) return Refuse(errno);
  return true;
}

bool CReplacingFile::Commit() {
  if (!m_temp.IsOpen()) return false;
  if (!SyncFile(m_temp.Descriptor())) {
    return Refuse(errno);
  }
  if (m_strTempPath.empty()) {
    // Named only now, under its lock: should the process die before the
    // rename, the next save finds the name unlocked and removes it.
    std::string pattern = TempPattern(m_strTarget);
    if (!LinkUnnamed(m_temp.Descriptor(), pattern)) {
      return Refuse(errno);
    }
    m_strTempPath = pattern;
  }
  if (::rename(m_strTempPath.c_str(), m_strTarget.c_str()) != 0) {
    return Refuse(errno);
  }
  m_strTempPath.clear();
  m_temp.Close();
  m_target.Close();
  // Make the rename itself survive a crash.
  SyncDirectory(DirectoryOf(m_strTarget));
  return true;
}

void CReplacingFile::Abandon() {
  m_temp.Close();
  m_target.Close();
  if (!m_strTempPath.empty()) {
    ::unlink(m_strTempPath.c_str());
    m_strTempPath.clear();
  }
}

CFileSizeSignalIgnored::CFileSizeSignalIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  m_bChanged = ::sigaction(SIGXFSZ, &ignore, &m_old) == 0;
}

CFileSizeSignalIgnored::~CFileSizeSignalIgnored() {
  if (m_bChanged) ::sigaction(SIGXFSZ, &m_old, nullptr);
}

}  // namespace numora
