#include "locked_file.h"

#include <cerrno>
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
    case FileFault::kNoSpace: return "cannot be written: the disk is full";
    case FileFault::kTooLarge: return "cannot be written: larger than the file size limit";
    case FileFault::kDamaged: return "is damaged";
    case FileFault::kRejected: return "is not a dictionary file this version can read";
    case FileFault::kIoError: return "cannot be read or written: input/output error";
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
  const int flags = mode == Mode::kWriteNew ? (O_WRONLY | O_CREAT) : O_RDONLY;
  const int lock = mode == Mode::kRead ? LOCK_SH : LOCK_EX;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    m_fault = FaultOfErrno(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    m_fault = FileFault::kNotRegular;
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

bool CReplacingFile::Open(const std::string& target) {
  Abandon();
  m_fault = FileFault::kNone;
  // Hold the old file the way a reader would, so that a save and a load of
  // the same file by two processes do not meet.
  struct stat st {};
  mode_t mode = 0644;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      m_fault = FileFault::kNotRegular;
      return false;
    }
    if (!m_target.Open(target, CLockedFile::Mode::kReadExclusive)) {
      m_fault = m_target.GetFault();
      return false;
    }
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    m_fault = FaultOfErrno(errno);
    return false;
  }
  std::string pattern = target + ".tmp-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    m_fault = FaultOfErrno(errno);
    m_target.Close();
    return false;
  }
  m_strTempPath = pattern;
  m_strTarget = target;
  if (!m_temp.Adopt(fd) || ::fchmod(m_temp.Descriptor(), mode) != 0) {
    m_fault = m_temp.IsOpen() ? FaultOfErrno(errno) : m_temp.GetFault();
    Abandon();
    return false;
  }
  return true;
}

bool CReplacingFile::Commit() {
  if (!m_temp.IsOpen()) return false;
  if (!SyncFile(m_temp.Descriptor()) || ::rename(m_strTempPath.c_str(), m_strTarget.c_str()) != 0) {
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

}  // namespace numora
