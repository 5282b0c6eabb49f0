#include "archive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace numora {

CFileException::CFileException(int error, const std::string& path)
    : std::runtime_error(path + ": " + std::strerror(error)), m_nErrno(error), m_strFileName(path) {}

namespace {

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

CFdFile::CFdFile(int fd, const std::string& path) : m_fd(fd), m_strPath(AbsolutePath(path)) {}

std::size_t CFdFile::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(m_fd, out + done, count - done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw CFileException(errno, m_strPath);
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void CFdFile::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  while (count > 0) {
    const ssize_t put = ::write(m_fd, in, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw CFileException(errno, m_strPath);
    }
    if (put == 0) throw CFileException(ENOSPC, m_strPath);
    in += put;
    count -= static_cast<std::size_t>(put);
  }
}

uint64_t CFdFile::GetBytesLeft() const {
  struct stat st {};
  const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
  if (::fstat(m_fd, &st) != 0 || pos < 0 || !S_ISREG(st.st_mode) || st.st_size <= pos) return 0;
  return static_cast<uint64_t>(st.st_size - pos);
}

void CFdFile::Sync() {
  while (::fsync(m_fd) != 0) {
    if (errno != EINTR) throw CFileException(errno, m_strPath);
  }
}

std::size_t CMemFile::Read(void* buffer, std::size_t count) {
  const std::size_t n = std::min(count, m_input.size() - m_nPos);
  if (n != 0) std::memcpy(buffer, m_input.data() + m_nPos, n);
  m_nPos += n;
  return n;
}

void CMemFile::Write(const void* buffer, std::size_t count) {
  m_output.append(static_cast<const char*>(buffer), count);
}

}  // namespace numora
