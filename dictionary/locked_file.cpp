#include "locked_file.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace numora {

// ---- chores ------------------------------------------------------------------

FileFault FaultOfErrno(int error) {
  switch (error) {
    case 0: return FileFault::kNone;
    case ENOENT:
    case ENOTDIR: return FileFault::kMissing;
    case EWOULDBLOCK: return FileFault::kLocked;
    case EISDIR:
    case ENXIO:
    case ENODEV: return FileFault::kNotRegular;
    case EACCES:
    case EPERM:
    case EROFS: return FileFault::kNoPermission;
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
  ssize_t got;
  do {
    got = ::read(fd, buffer, count);
  } while (got < 0 && errno == EINTR);
  return got;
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
    const ssize_t put = ::write(fd, in, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    in += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

bool SyncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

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

// ---- locked files ---------------------------------------------------------------

bool CLockedFile::Open(const std::string& path, Mode mode) {
  Close();
  m_fault = FileFault::kNone;
  // Emptied only once the lock is held: truncating first would cut a file
  // that another process is still reading.
  const bool regularOnly = mode != Mode::kReadStream;
  int flags = mode == Mode::kWriteNew ? (O_WRONLY | O_CREAT) : O_RDONLY;
  // Opening a FIFO waits for its other end; a file that must be regular is
  // opened without waiting and refused below.
  if (regularOnly) flags |= O_NONBLOCK;
  const int lock = mode == Mode::kRead || mode == Mode::kReadStream ? LOCK_SH : LOCK_EX;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    m_fault = FaultOfErrno(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
    m_fault = FileFault::kNotRegular;
    ::close(fd);
    return false;
  }
  if (regularOnly && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    m_fault = FaultOfErrno(errno);
    ::close(fd);
    return false;
  }
  if (::flock(fd, lock | LOCK_NB) != 0 || (mode == Mode::kWriteNew && ::ftruncate(fd, 0) != 0)) {
    m_fault = FaultOfErrno(errno);
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

void CLockedFile::Close() {
  if (m_fd >= 0) {
    ::close(m_fd);  // closing releases the lock
    m_fd = -1;
  }
}

bool CLockedFile::Adopt(int fd) {
  Close();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    m_fault = FaultOfErrno(errno);
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

bool CLockedFile::ReadAll(std::string& out) {
  // Read straight into the string, growing it when the file turns out longer
  // than it said (or has no size, like a pipe).
  out.clear();
  struct stat st {};
  std::size_t capacity = 1 << 16;
  if (::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    capacity = static_cast<std::size_t>(st.st_size) + 1;
  }
  std::size_t used = 0;
  out.resize(capacity);
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    const ssize_t got = ReadRetrying(m_fd, out.data() + used, out.size() - used);
    if (got == 0) break;
    if (got < 0) {
      m_fault = FaultOfErrno(errno);
      out.clear();
      return false;
    }
    used += static_cast<std::size_t>(got);
  }
  out.resize(used);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out, FileFault* fault) {
  out.clear();
  CLockedFile file;
  const bool read = file.Open(path, CLockedFile::Mode::kRead) && file.ReadAll(out);
  if (fault != nullptr) *fault = read ? FileFault::kNone : file.GetFault();
  return read;
}

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the temporary files that saves of `target` left when they were
// killed: those named after it whose lock nobody holds.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string dir = DirectoryOf(target);
  const std::string prefix = BaseName(target) + ".tmp-";
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) continue;
    const std::string path = JoinPath(dir, name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(d);
}

// An unnamed file in `dir` (O_TMPFILE), or -1 with errno set. Linking it in
// later goes through /proc/self/fd, so without /proc no unnamed file is made.
int OpenUnnamed(const std::string& dir, mode_t mode) {
#ifdef O_TMPFILE
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  int fd;
  do {
    fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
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

bool CReplacingFile::Open(const std::string& target) {
  Abandon();
  m_fault = FileFault::kNone;
  auto refuse = [this](FileFault fault) {
    m_fault = fault;
    Abandon();
    return false;
  };
  // Hold the old file the way a reader would, so that a save and a load of
  // the same file by two processes do not meet.
  struct stat st {};
  mode_t mode = 0644;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return refuse(FileFault::kNotRegular);
    // Renaming over a read-only file would need no right to the file itself.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return refuse(FaultOfErrno(errno));
    if (!m_target.Open(target, CLockedFile::Mode::kReadExclusive)) return refuse(m_target.GetFault());
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return refuse(FaultOfErrno(errno));
  }
  m_strTarget = target;
  RemoveStaleTemporaries(target);
  int fd = OpenUnnamed(DirectoryOf(target), mode);
  if (fd < 0 && UnnamedUnsupported(errno)) {
    std::string pattern = target + ".tmp-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) m_strTempPath = pattern;
  }
  if (fd < 0) return refuse(FaultOfErrno(errno));
  if (!m_temp.Adopt(fd)) return refuse(m_temp.GetFault());
  if (::fchmod(m_temp.Descriptor(), mode) != 0) return refuse(FaultOfErrno(errno));
  return true;
}

bool CReplacingFile::Commit() {
  if (!m_temp.IsOpen()) return false;
  if (!SyncFile(m_temp.Descriptor())) {
    m_fault = FaultOfErrno(errno);
    Abandon();
    return false;
  }
  if (m_strTempPath.empty()) {
    // Named only now, under its lock: should the process die before the
    // rename, the next save finds the name unlocked and removes it.
    std::string pattern = m_strTarget + ".tmp-XXXXXX";
    if (!LinkUnnamed(m_temp.Descriptor(), pattern)) {
      m_fault = FaultOfErrno(errno);
      Abandon();
      return false;
    }
    m_strTempPath = pattern;
  }
  if (::rename(m_strTempPath.c_str(), m_strTarget.c_str()) != 0) {
    m_fault = FaultOfErrno(errno);
    Abandon();
    return false;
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
