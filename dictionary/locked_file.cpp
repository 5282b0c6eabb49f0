#include "locked_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace numora {

bool CLockedFile::Open(const std::string& path, Mode mode) {
  Close();
  const int flags = mode == Mode::kRead ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
