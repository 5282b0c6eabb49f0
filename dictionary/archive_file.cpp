/*
 * Supplies the bytes an archive reads and writes, from a descriptor or from memory. The descriptor
 * side serves reads out of its block while that lasts, then refills it or reads directly, and
 * turns failed system calls into CFileException with errno and the path. Reads and writes share
 * one descriptor position, so Write must first give back what was read ahead.
 */
#include "archive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "locked_file.h"

namespace numora {

CFileException::CFileException(int error, const std::string& path)
    : std::runtime_error(path + ": " + std::strerror(error)), m_nErrno(error), m_strFileName(path) {}

namespace {

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // Falls back to the path as given, so that naming a file for reports cannot itself fail.
  return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

CFdFile::CFdFile(int fd, const std::string& path) : m_fd(fd), m_strPath(AbsolutePath(path)) {}

std::size_t CFdFile::ReadDirect(char* out, std::size_t count) {
  std::size_t done = 0;
  if (!ReadFully(m_fd, out, count, done)) throw CFileException(errno, m_strPath);
  return done;
}

std::size_t CFdFile::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = std::min(count, m_aheadEnd - m_aheadPos);
  if (done != 0) std::memcpy(out, m_ahead.get() + m_aheadPos, done);
  m_aheadPos += done;
  if (done == count) return done;
  if (m_aheadSize == 0) {
    // Sized once, on the first read that needs it: 100 bytes left give a block of 4096, five
    // megabytes give 1 MiB.
    m_aheadSize = static_cast<std::size_t>(
        std::clamp<uint64_t>(GetBytesLeft(), kSmallestAhead, static_cast<uint64_t>(kReadAhead)));
  }
  // The block is used up. A request it could not hold goes straight to the
  // caller.
  if (count - done >= m_aheadSize) return done + ReadDirect(out + done, count - done);
  if (!m_ahead) m_ahead.reset(new char[m_aheadSize]);  // filled by the read, never zeroed
  m_aheadPos = 0;
  m_aheadEnd = ReadDirect(m_ahead.get(), m_aheadSize);
  const std::size_t take = std::min(count - done, m_aheadEnd);
  std::memcpy(out + done, m_ahead.get(), take);
  m_aheadPos = take;
  return done + take;
}

void CFdFile::Write(const void* buffer, std::size_t count) {
  if (m_aheadPos != m_aheadEnd) {
    // Bytes read ahead and not handed out: the write belongs where they start.
    if (::lseek(m_fd, -static_cast<off_t>(m_aheadEnd - m_aheadPos), SEEK_CUR) < 0) {
      throw CFileException(errno, m_strPath);
    }
    m_aheadPos = m_aheadEnd = 0;
  }
  if (!WriteFully(m_fd, buffer, count)) throw CFileException(errno, m_strPath);
}

uint64_t CFdFile::GetBytesLeft() const {
  const uint64_t buffered = m_aheadEnd - m_aheadPos;
  struct stat st {};
  const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
  // Without a regular file's size only the buffered bytes are certain. The last test also keeps
  // the subtraction below from going negative when the position is at or past the end.
  if (::fstat(m_fd, &st) != 0 || pos < 0 || !S_ISREG(st.st_mode) || st.st_size <= pos) return buffered;
  return buffered + static_cast<uint64_t>(st.st_size - pos);
}

std::size_t CMemFile::Read(void* buffer, std::size_t count) {
  // m_nPos never passes the size, since each step is cut to what is left, so this subtraction
  // cannot wrap.
  const std::size_t n = std::min(count, m_input.size() - m_nPos);
  if (n != 0) std::memcpy(buffer, m_input.data() + m_nPos, n);
  m_nPos += n;
  return n;
}

void CMemFile::Write(const void* buffer, std::size_t count) {
  m_output.append(static_cast<const char*>(buffer), count);
}

}  // namespace numora
