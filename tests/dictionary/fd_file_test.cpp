// The descriptor file's read-ahead.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive_file.h"
#include "test_support.h"

namespace numora {
namespace {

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
  std::vector<std::size_t> sizes = {1, 4096, 0, 4095, CFdFile::kReadAhead - 3, CFdFile::kReadAhead + 17, 2,
                                    CFdFile::kReadAhead};
  for (std::size_t n : sizes) {
    std::string part(n, '?');
    const std::size_t read = file.Read(part.data(), n);
    part.resize(read);
    got += part;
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

TEST_F(FdFileTest, AWriteAfterAReadGoesWhereTheReadStopped) {
  Fill(Pattern(10000));
  CFdFile file(m_fd, m_path);
  char head[100];
  ASSERT_EQ(file.Read(head, sizeof head), sizeof head);
  file.Write("XYZ", 3);
  std::string expected = Pattern(10000);
  expected.replace(100, 3, "XYZ");
  std::string all(10000, '?');
  ASSERT_EQ(::pread(m_fd, all.data(), all.size(), 0), 10000);
  EXPECT_EQ(all, expected);
}

}  // namespace
}  // namespace numora
