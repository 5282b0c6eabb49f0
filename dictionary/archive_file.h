// The byte channel under an archive: an open file descriptor, or bytes in
// memory. Errors of the file itself (a failed read or write, a full disk) are
// raised here as CFileException, apart from the archive's own faults; tests
// derive their own channel to make writes fail at a chosen point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace numora {

class CFileException : public std::runtime_error {
 public:
  CFileException(int error, const std::string& path);
  int m_nErrno;
  std::string m_strFileName;
};

class CFile {
 public:
  virtual ~CFile() = default;
  // Reads up to `count` bytes; fewer only at the end of the file.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes all `count` bytes or throws CFileException.
  virtual void Write(const void* buffer, std::size_t count) = 0;
  // Bytes from the current position to the end of the file.
  virtual uint64_t GetBytesLeft() const = 0;
  // The full path that fault reports name (empty for memory).
  virtual const std::string& GetFilePath() const = 0;
};

// A file descriptor the caller opened and closes itself.
//
// Reading goes through a read-ahead block of up to 1 MiB: the archive above
// asks for 4096 bytes at a time, and one system call per 4096 bytes costs
// more than the copying on a virtual machine. The block is no larger than the
// file states it has left (at least kSmallestAhead), so a small file costs no
// megabyte; the stated size only sizes the block, reads go on to the real
// end. The descriptor's own position is therefore ahead of what was handed
// out while reading; a write first moves it back.
class CFdFile : public CFile {
 public:
  static constexpr std::size_t kReadAhead = std::size_t{1} << 20;
  static constexpr std::size_t kSmallestAhead = std::size_t{1} << 12;

  // `path` is made absolute for fault reports.
  CFdFile(int fd, const std::string& path);
  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  uint64_t GetBytesLeft() const override;
  const std::string& GetFilePath() const override { return m_strPath; }

 private:
  // Reads straight from the descriptor until `count` bytes or the end.
  std::size_t ReadDirect(char* out, std::size_t count);

  int m_fd;
  std::string m_strPath;
  std::unique_ptr<char[]> m_ahead;
  std::size_t m_aheadSize = 0;  // made on the first read
  std::size_t m_aheadPos = 0;
  std::size_t m_aheadEnd = 0;
};

// Reads from bytes held elsewhere (which must outlive it), or appends to a
// string it owns.
class CMemFile : public CFile {
 public:
  CMemFile() = default;  // for writing
  explicit CMemFile(std::string_view bytes) : m_input(bytes) {}
  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  uint64_t GetBytesLeft() const override { return m_input.size() - m_nPos; }
  const std::string& GetFilePath() const override { return m_strPath; }
  const std::string& Written() const { return m_output; }

 private:
  std::string_view m_input;
  std::size_t m_nPos = 0;
  std::string m_output;
  std::string m_strPath;
};

}  // namespace numora
