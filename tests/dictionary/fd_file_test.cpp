// The descriptor file's read-ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive_file.h"
#include "test_support.h"

namespace numora {
namespace {

// Checks that CFdFile, which reads ahead in blocks, hands out the file's bytes in order and keeps
// its count of what is left right. The fixture opens a fresh file and owns the descriptor; readers
// borrow it and leave it open, so one test can build several in turn. Fill rewinds because writing
// and reading share the descriptor's offset.
class FdFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = m_dir.File("file.bin");
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(m_fd, 0);
  }
  void TearDown() override { ::close(m_fd); }
  void Fill(const std::string& bytes) {
    ASSERT_EQ(::write(m_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::lseek(m_fd, 0, SEEK_SET), 0);
  }
  static std::string Pattern(std::size_t n) {
    std::string bytes(n, '\0');
    // The quotient shifts the pattern as it goes on, so misplaced bytes can show: byte 0 is 0, but
    // byte 256 is 7 * 256 + 1, which is 1 as a char.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
  }

  test::ScratchDir m_dir;
  int m_fd = -1;
  std::string m_path;
};

TEST_F(FdFileTest, SmallAndLargeReadsAcrossTheReadAheadBlock) {
  const std::string bytes = Pattern(3 * CFdFile::kReadAhead + 12345);
  Fill(bytes);
  CFdFile file(m_fd, m_path);
  EXPECT_EQ(file.GetBytesLeft(), bytes.size());
  std::string got;
  // The sizes add up to three blocks and 8208 bytes, so these reads can be met in full and 4137
  // bytes stay for the last one.
  std::vector<std::size_t> sizes = {1, 4096, 0, 4095, CFdFile::kReadAhead - 3, CFdFile::kReadAhead + 17, 2,
                                    CFdFile::kReadAhead};
  for (std::size_t n : sizes) {
    std::string part(n, '?');
    const std::size_t read = file.Read(part.data(), n);
    part.resize(read);
    got += part;
    // Bytes held in the block but not yet handed out count as left.
    EXPECT_EQ(file.GetBytesLeft(), bytes.size() - got.size());
  }
  std::string rest(bytes.size(), '?');
  rest.resize(file.Read(rest.data(), rest.size()));
  got += rest;
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(file.GetBytesLeft(), 0u);
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), 0u);
}

// The block is sized by what the file states it has left; a file that grows
// past that after the first read is still read to its real end, whatever
// sizes are asked for: each request gets every byte up to the end.
TEST_F(FdFileTest, AFileThatGrowsPastItsStatedSizeIsReadToItsEnd) {
  const std::string bytes = Pattern(CFdFile::kSmallestAhead * 5 + 77);
  for (const std::size_t first : {std::size_t{10}, CFdFile::kSmallestAhead * 2, CFdFile::kSmallestAhead - 1}) {
    SCOPED_TRACE(first);
    // The round before left a full file and a moved offset. pwrite does not touch the offset, so
    // the rewind below is needed as well.
    ASSERT_EQ(::ftruncate(m_fd, 0), 0);
    ASSERT_EQ(::pwrite(m_fd, bytes.data(), 100, 0), 100);
    ASSERT_EQ(::lseek(m_fd, 0, SEEK_SET), 0);
    CFdFile file(m_fd, m_path);
    std::string got(first, '?');
    got.resize(file.Read(got.data(), first));
    ASSERT_EQ(got, bytes.substr(0, std::min<std::size_t>(first, 100)));
    // Grows while being read.
    ASSERT_EQ(::pwrite(m_fd, bytes.data() + 100, bytes.size() - 100, 100), static_cast<ssize_t>(bytes.size() - 100));
    for (const std::size_t n : {std::size_t{1}, std::size_t{4096}, std::size_t{9000}, std::size_t{3}, bytes.size()}) {
      std::string part(n, '?');
      const std::size_t read = file.Read(part.data(), n);
      EXPECT_EQ(read, std::min(n, bytes.size() - got.size())) << n;
      got += part.substr(0, read);
    }
    EXPECT_EQ(got, bytes);
  }
}

TEST_F(FdFileTest, AWriteAfterAReadGoesWhereTheReadStopped) {
  Fill(Pattern(10000));
  CFdFile file(m_fd, m_path);
  char head[100];
  ASSERT_EQ(file.Read(head, sizeof head), sizeof head);
  // Filling the block may have moved the descriptor past byte 100, yet these must replace bytes
  // 100 to 102, and be in the file once Write returns.
  file.Write("XYZ", 3);
  std::string expected = Pattern(10000);
  expected.replace(100, 3, "XYZ");
  std::string all(10000, '?');
  ASSERT_EQ(::pread(m_fd, all.data(), all.size(), 0), 10000);
  EXPECT_EQ(all, expected);
}

}  // namespace
}  // namespace numora
