#include "locked_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace numora {

bool CLockedFile::Open(const std::string& path, Mode mode) {
  Close();
  // Emptied only once the lock is held: truncating first would cut a file
  // that another process is still reading.
  const int flags = mode == Mode::kWriteNew ? (O_WRONLY | O_CREAT) : O_RDONLY;
  const int lock = mode == Mode::kRead ? LOCK_SH : LOCK_EX;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || ::flock(fd, lock | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  if (mode == Mode::kWriteNew && ::ftruncate(fd, 0) != 0) {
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
    const ssize_t got = ::read(m_fd, out.data() + used, out.size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return false;
    }
    used += static_cast<std::size_t>(got);
  }
  out.resize(used);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  CLockedFile file;
  return file.Open(path, CLockedFile::Mode::kRead) && file.ReadAll(out);
}

}  // namespace numora

namespace numora {

bool CLockedFile::Adopt(int fd) {
  Close();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool CReplacingFile::Open(const std::string& target) {
  Abandon();
  // Hold the old file the way a reader would, so that a save and a load of
  // the same file by two processes do not meet.
  struct stat st {};
  mode_t mode = 0644;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || !m_target.Open(target, CLockedFile::Mode::kReadExclusive)) return false;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return false;
  }
  std::string pattern = target + ".tmp-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    m_target.Close();
    return false;
  }
  m_strTempPath = pattern;
  m_strTarget = target;
  if (!m_temp.Adopt(fd) || ::fchmod(m_temp.Descriptor(), mode) != 0) {
    Abandon();
    return false;
  }
  return true;
}

bool CReplacingFile::Commit() {
  if (!m_temp.IsOpen()) return false;
  int rc;
  do {
    rc = ::fsync(m_temp.Descriptor());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 || ::rename(m_strTempPath.c_str(), m_strTarget.c_str()) != 0) {
    Abandon();
    return false;
  }
  m_strTempPath.clear();
  m_temp.Close();
  m_target.Close();
  // Make the rename itself survive a crash.
  const int dir = ::open(DirectoryOf(m_strTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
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
