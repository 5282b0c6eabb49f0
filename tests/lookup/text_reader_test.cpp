// Reading text in pieces: lines whose ends, CR LF pairs and characters are
// cut by the piece boundaries, a Ctrl-Z, and a read that fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "text_reader.h"
#include "text_scan.h"

namespace numora::test {
namespace {

// A descriptor whose every read gives one of `pieces` as it stands: a
// packet socket keeps the boundaries of what was written.
class PieceSource {
 public:
  explicit PieceSource(const std::vector<std::string>& pieces) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) return;
    for (const std::string& piece : pieces) EXPECT_EQ(::write(fds[1], piece.data(), piece.size()), ssize_t(piece.size()));
    ::close(fds[1]);
    m_fd = fds[0];
  }
  ~PieceSource() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int fd() const { return m_fd; }

 private:
  int m_fd = -1;
};

struct Read {
  std::vector<std::pair<std::string, int64_t>> lines;  // as CP932, with their numbers
  std::vector<std::size_t> pieces;                     // as the piece handler heard them
  ReadEnd end;
  int64_t bytes = 0;
};

Read ReadPieces(const std::vector<std::string>& pieces, InputEncoding encoding = InputEncoding::kAuto) {
  PieceSource source(pieces);
  EXPECT_GE(source.fd(), 0);
  Read read;
  CInputDecoder decoder(encoding);
  decoder.BeginSource();
  CTextReader reader(decoder, [&](std::string_view line, int64_t number) {
    read.lines.emplace_back(std::string(decoder.Line(line, number)), number);
  });
  reader.SetPieceHandler([&](std::size_t bytes) { read.pieces.push_back(bytes); });
  read.end = reader.Read(source.fd());
  reader.Finish();
  decoder.EndSource();
  read.bytes = reader.GetBytesRead();
  return read;
}

using Lines = std::vector<std::pair<std::string, int64_t>>;

struct PieceCase {
  const char* what;
  std::vector<std::string> pieces;
  Lines lines;
};

TEST(TextReaderTest, LinesCutByPiecesComeWhole) {
  const PieceCase cases[] = {
      {"a line across three pieces", {"03", "1234", "5678\n0"}, {{"0312345678", 1}, {"0", 2}}},
      {"CR LF cut between its bytes", {"0312\r", "\n0456\r\n"}, {{"0312", 1}, {"0456", 2}}},
      {"a final CR is kept", {"0312\n", "0456\r"}, {{"0312", 1}, {"0456\r", 2}}},
      {"empty lines are counted", {"\n\n", "\n1"}, {{"", 1}, {"", 2}, {"", 3}, {"1", 4}}},
      // U+3042 (E3 81 82) cut after its second byte: converted once whole.
      {"a UTF-8 character cut in two", {"1,\xE3\x81", "\x82\n"}, {{"1,\x82\xA0", 1}}},
      {"a byte-order mark cut in two", {"\xEF", "\xBB\xBF" "1\n"}, {{"1", 1}}},
      // UTF-16LE: "1" CR | LF "2", each unit and the CR LF pair cut apart.
      {"UTF-16 cut inside units and inside CR LF",
       {"\xFF\xFE" "1", std::string("\0\r", 2), std::string("\0\n\0", 3), std::string("2\0", 2)},
       {{"1", 1}, {"2", 2}}},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Read read = ReadPieces(c.pieces);
    EXPECT_EQ(read.lines, c.lines);
    EXPECT_EQ(read.end.how, ReadEnd::How::kEnd);
    std::size_t total = 0;
    for (const std::string& piece : c.pieces) total += piece.size();
    EXPECT_EQ(read.bytes, int64_t(total));
    EXPECT_EQ(read.pieces.size(), c.pieces.size());
  }
}

// Lines taken in runs, split by the taker, are the lines and numbers read
// one by one: runs cut at line ends, no longer than asked but for a single
// longer line, whether the pieces cut lines, CR LF pairs or a Ctrl-Z.
TEST(TextReaderTest, RunsHoldTheLinesReadOneByOne) {
  const std::vector<std::vector<std::string>> inputs = {
      {"01\n02\r\n03\n", "04\n"},
      {"0312", "345\r", "\n0456\n\n\n07", "8\r\n9"},
      {"0123456789abcdef\n1\n", "22\n", "\n333333333333333333333\n4"},
      {"1\n2\n3\n4\n5\n6\n", "7\n8\x1A" "9\n"},
      {"\n\n\n", "\r\n", "x\ry\n"},
  };
  for (const auto& pieces : inputs) {
    const Read oneByOne = ReadPieces(pieces, InputEncoding::kCp932);
    for (const std::size_t most : {1u, 3u, 8u, 1000u}) {
      SCOPED_TRACE(pieces.front() + " in runs of " + std::to_string(most));
      PieceSource source(pieces);
      CInputDecoder decoder(InputEncoding::kCp932);
      decoder.BeginSource();
      Lines lines;
      CTextReader reader(decoder, [&](std::string_view line, int64_t number) { lines.emplace_back(line, number); });
      reader.SetRunSink(
          [&](std::string_view run, int64_t first) {
            ASSERT_FALSE(run.empty());
            EXPECT_EQ(run.back(), '\n');
            EXPECT_TRUE(run.size() <= most || run.find('\n') == run.size() - 1) << run;
            EXPECT_EQ(text_scan::ForEachEndedLine(run, [&](std::string_view line) { lines.emplace_back(line, first++); }),
                      run.size());
          },
          most);
      const ReadEnd end = reader.Read(source.fd());
      reader.Finish();
      EXPECT_EQ(lines, oneByOne.lines);
      EXPECT_EQ(reader.GetLineCount(), int64_t(oneByOne.lines.size()));
      EXPECT_EQ(end.how, oneByOne.end.how);
    }
  }
}

TEST(TextReaderTest, CtrlZEndsTheText) {
  const Read read = ReadPieces({"01\n0", "2\x1A" "3\n", "04\n"});
  EXPECT_EQ(read.lines, (Lines{{"01", 1}, {"02", 2}}));
  EXPECT_EQ(read.end.how, ReadEnd::How::kCtrlZ);
  // The piece the Ctrl-Z ends is read, but no piece is heard after the first.
  EXPECT_EQ(read.pieces, std::vector<std::size_t>{4});
  EXPECT_EQ(read.bytes, 8);
}

TEST(TextReaderTest, ShortStartIsHandedOnAtTheEnd) {
  // Two bytes cannot tell a byte-order mark; Finish hands them on.
  const Read read = ReadPieces({"0", "1"});
  EXPECT_EQ(read.lines, (Lines{{"01", 1}}));
}

TEST(TextReaderTest, FailedReadSaysWhy) {
  // A directory opens but cannot be read.
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  CInputDecoder decoder(InputEncoding::kCp932);
  decoder.BeginSource();
  int nLines = 0;
  CTextReader reader(decoder, [&](std::string_view, int64_t) { ++nLines; });
  const ReadEnd end = reader.Read(fd);
  ::close(fd);
  EXPECT_EQ(end.how, ReadEnd::How::kReadError);
  EXPECT_EQ(end.error, EISDIR);
  EXPECT_EQ(nLines, 0);
}

}  // namespace
}  // namespace numora::test
