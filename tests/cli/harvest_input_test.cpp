// numora-cli harvest: how input bytes reach the harvest, by encoding.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace numora::test {
namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";

struct BomCase {
  const char* what;
  std::vector<std::string> args;  // after "harvest --input-encoding"
  std::string input;              // standard input
  std::string out;
  bool reported;  // a line was reported as not convertible
};

TEST(CliHarvestInput, ALeadingUtf8ByteOrderMarkIsSkipped) {
  const ScratchDir dir;
  CopySample(dir);
  dir.Write("a.txt", std::string(kBom) + "0312345678,山田\n0451234567\n");
  dir.Write("b.txt", std::string(kBom) + "052\n");
  const BomCase cases[] = {
      {"a file that starts with a mark",
       {"utf-8", "a.txt"},
       "",
       "0312345678,東京,0312345678,山田\n0451234567,横浜,0451234567\n",
       false},
      {"each file's own mark", {"utf-8", "b.txt", "a.txt"}, "",
       "052,名古屋,052\n0312345678,東京,0312345678,山田\n0451234567,横浜,0451234567\n", false},
      {"standard input", {"utf-8"}, std::string(kBom) + "045\n", "045,横浜,045\n", false},
      {"a mark that is the whole first line", {"utf-8"}, std::string(kBom) + "\n045\n", "045,横浜,045\n", false},
      // Only the very first bytes of a file can be a mark.
      {"a mark further on is text", {"utf-8"}, "045\n" + std::string(kBom) + "03\n", "045,横浜,045\n", true},
      // In CP932 these bytes are characters, and stay what they are.
      {"no mark in cp932 input", {"cp932"}, std::string(kBom) + "03\n045\n", "045,横浜,045\n", false},
  };
  for (const BomCase& c : cases) {
    std::vector<std::string> args = {"harvest", "--input-encoding"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(args, dir.Path().string(), c.input);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err.find("harvested unconverted") != std::string::npos, c.reported) << c.what << ": " << r.err;
  }
}

// A file of one line larger than the memory (100 GB of NUL bytes that take no
// room on the disk) ends in the message, not in a process the system kills.
TEST(CliHarvestInput, ALineLargerThanTheMemoryEndsWithTheMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
  const ScratchDir dir;
  CopySample(dir);
  const std::string huge = dir.File("huge.txt");
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{100} << 30), 0);
  ::close(fd);
  const CliResult r = RunCli({"harvest", "--dir", dir.Path().string(), huge}, ".", "", {.addressSpace = 256u << 20});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "numora-cli: not enough memory\n");
  EXPECT_EQ(r.out, "");
#endif
}

}  // namespace
}  // namespace numora::test
