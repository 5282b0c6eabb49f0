// The harvest engine with a lane of its own that writes each line back with
// its source and number: the rows come in input order on any number of
// threads, under any bounds, with lines decoded as one thread decodes them;
// a failing lane or sink ends the read with its error after the rows before
// it; workers that cannot start leave the reading thread alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc's own malloc, whose arenas a test counts: not under AddressSanitizer,
// which brings its own.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define NUMORA_GLIBC_MALLOC 1
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef NUMORA_GLIBC_MALLOC
#endif
#endif
#endif
#ifdef NUMORA_GLIBC_MALLOC
#include <malloc.h>
#endif

#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "harvest_engine.h"
#include "test_support.h"

namespace numora::test {
namespace {

// "source:number:line\n" for every line, in a buffer it spills at `spillAt`.
class CEchoLane : public CHarvestLane {
 public:
  CEchoLane(const LaneSpill& spill, std::size_t spillAt, int64_t failAt)
      : m_spill(spill), m_nSpillAt(spillAt), m_nFailAt(failAt) {}

  void BeginSource(const std::string& name) override { m_source = name; }
  void Line(std::string_view cp932, int64_t lineNumber) override {
    if (lineNumber == m_nFailAt) throw std::bad_alloc();
    m_buffer += m_source + ":" + std::to_string(lineNumber) + ":";
    m_buffer.append(cp932);
    m_buffer += "\n";
    if (m_buffer.size() >= m_nSpillAt) {
      m_spill(m_buffer);
      m_buffer.clear();
    }
  }
  void EndBatch(std::string& rows) override { m_buffer.swap(rows); }

 private:
  LaneSpill m_spill;
  std::size_t m_nSpillAt;
  int64_t m_nFailAt;
  std::string m_source;
  std::string m_buffer;
};

struct Harvest {
  std::string rows;
  std::vector<int64_t> unconverted;
  std::vector<ReadEnd::How> ends;
  std::string error;  // what Read threw
};

struct Bounds {
  int threads = 1;
  std::size_t batch = 64 * 1024;
  std::size_t held = 4 << 20;
  std::size_t longest = 1 << 20;
  std::size_t spillAt = 64 * 1024;
  int64_t failAt = -1;        // the line the lane fails on
  std::size_t sinkFails = 0;  // the sink fails once it has taken this many bytes (0: never)
  int spinMicros = 50;        // how long an idle worker looks out for work before it sleeps
};

Harvest HarvestAll(const std::vector<std::string>& files, InputEncoding encoding, const Bounds& b) {
  Harvest h;
  CInputDecoder decoder(encoding);
  decoder.SetUnconvertedHandler([&](int64_t line) { h.unconverted.push_back(line); });
  HarvestEngineSettings settings;
  settings.threads = b.threads;
  settings.batchBytes = b.batch;
  settings.heldBytes = b.held;
  settings.inFlightBytes = 4 * b.batch;
  settings.longestCopied = b.longest;
  settings.idleSpin = std::chrono::microseconds(b.spinMicros);
  CHarvestEngine engine(
      decoder, [&](const LaneSpill& spill) { return std::make_unique<CEchoLane>(spill, b.spillAt, b.failAt); },
      [&](std::string_view bytes) {
        if (b.sinkFails > 0 && h.rows.size() + bytes.size() > b.sinkFails) throw std::runtime_error("sink full");
        h.rows.append(bytes);
      },
      settings);
  try {
    for (const std::string& file : files) {
      const int fd = ::open(file.c_str(), O_RDONLY);
      if (fd < 0) throw std::runtime_error("cannot open " + file);
      decoder.BeginSource();
      h.ends.push_back(engine.Read(file.substr(file.rfind('/') + 1), fd).how);
      decoder.EndSource();
      ::close(fd);
    }
  } catch (const std::exception& e) {
    h.error = e.what();
  }
  return h;
}

// What the lane must write, made without the engine: every line of each
// file (LF or CR LF ends, no line after a final LF, nothing after a Ctrl-Z).
std::string Expected(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out;
  for (const auto& [name, text] : files) {
    std::string readable = text.substr(0, text.find('\x1A'));
    int64_t number = 0;
    std::size_t start = 0;
    while (start < readable.size()) {
      std::size_t end = readable.find('\n', start);
      const bool ended = end != std::string::npos;
      if (!ended) end = readable.size();
      std::string line = readable.substr(start, end - start);
      if (ended && !line.empty() && line.back() == '\r') line.pop_back();
      out += name + ":" + std::to_string(++number) + ":" + line + "\n";
      start = end + 1;
    }
  }
  return out;
}

std::string Lines(int count, std::size_t longEvery, std::size_t longSize) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
    if (longEvery > 0 && i % longEvery == 1) line = std::string(longSize, 'a' + i % 26) + "\n";
    text += line;
  }
  return text;
}

TEST(HarvestEngineTest, RowsComeInInputOrderOnAnyThreadsAndBounds) {
  ScratchDir dir;
  const std::string a = Lines(5000, 0, 0);
  const std::string b = Lines(3000, 97, 5000) + "no end";
  const std::string c = "";
  const std::string d = Lines(100, 0, 0) + "\x1A" + "after the end\n";
  const std::vector<std::string> files = {dir.Write("a", a), dir.Write("b", b), dir.Write("c", c), dir.Write("d", d)};
  const std::string expected = Expected({{"a", a}, {"b", b}, {"c", c}, {"d", d}});
  const Bounds cases[] = {
      {1},                                  // the reading thread alone
      {2, 512},                             // many small batches
      {8, 300, 64 * 1024, 1 << 20, 100},    // lanes spilling often into a small budget
      {4, 1000, 64 * 1024, 2000, 64},       // long lines harvested in place
      {16, 4096, 1, 1 << 20, 1},            // a budget of one chunk: batches wait for their turn
      {6, 700, 64 * 1024, 1 << 20, 200, -1, 0, 0},  // idle workers sleep at once
  };
  for (const Bounds& bounds : cases) {
    SCOPED_TRACE(::testing::Message() << bounds.threads << " threads, batches of " << bounds.batch);
    const Harvest h = HarvestAll(files, InputEncoding::kCp932, bounds);
    EXPECT_EQ(h.error, "");
    EXPECT_TRUE(h.rows == expected) << h.rows.size() << " bytes against " << expected.size();
    EXPECT_EQ(h.ends, (std::vector<ReadEnd::How>{ReadEnd::How::kEnd, ReadEnd::How::kEnd, ReadEnd::How::kEnd,
                                                  ReadEnd::How::kCtrlZ}));
  }
}

TEST(HarvestEngineTest, UTF8LinesAreDecodedAndTheUnconvertedToldInOrder) {
  ScratchDir dir;
  std::string text = std::string(20000, '\n');  // ASCII first: the form is decided late
  std::string expectedLines;
  for (int i = 0; i < 4000; ++i) text += i % 250 == 7 ? "bad \xFF\n" : "\xE5\xB1\xB1 " + std::to_string(i) + "\n";  // 山
  const std::string file = dir.Write("u", text);
  const Harvest one = HarvestAll({file}, InputEncoding::kAuto, Bounds{1});
  ASSERT_EQ(one.error, "");
  ASSERT_EQ(one.unconverted.size(), 16u);
  EXPECT_EQ(one.unconverted.front(), 20008);
  EXPECT_NE(one.rows.find("u:20001:\x8E\x52 0\n"), std::string::npos);  // 山 in CP932
  EXPECT_NE(one.rows.find("u:20008:bad \xFF\n"), std::string::npos);
  for (const Bounds& bounds : {Bounds{3, 256}, Bounds{8, 1024, 1, 1 << 20, 1}}) {
    const Harvest many = HarvestAll({file}, InputEncoding::kAuto, bounds);
    EXPECT_TRUE(many.rows == one.rows);
    EXPECT_EQ(many.unconverted, one.unconverted);
  }
}

TEST(HarvestEngineTest, AFailureEndsTheReadAfterTheRowsBeforeIt) {
  ScratchDir dir;
  const std::string text = Lines(20000, 0, 0);
  const std::string file = dir.Write("f", text);
  const std::string all = Expected({{"f", text}});
  for (const Bounds& base : {Bounds{1}, Bounds{4, 512}}) {
    Bounds lane = base;
    lane.failAt = 15000;
    const Harvest failed = HarvestAll({file}, InputEncoding::kCp932, lane);
    EXPECT_EQ(failed.error, std::bad_alloc().what());
    // Never a row of a line after the one that failed, nor a row out of order.
    EXPECT_EQ(all.compare(0, failed.rows.size(), failed.rows), 0);
    EXPECT_LT(failed.rows.size(), all.find("f:15000:"));

    Bounds sink = base;
    sink.sinkFails = 100000;
    const Harvest refused = HarvestAll({file}, InputEncoding::kCp932, sink);
    EXPECT_EQ(refused.error, "sink full");
    EXPECT_EQ(all.compare(0, refused.rows.size(), refused.rows), 0);
  }
}

TEST(HarvestEngineTest, WorkersThatCannotStartLeaveTheReadingThreadAlone) {
  ScratchDir dir;
  const std::string text = Lines(30000, 0, 0);
  const std::string file = dir.Write("s", text);
  SetWorkerStartsFail(true);
  const int64_t before = HarvestWorkerStarts();
  const Harvest h = HarvestAll({file}, InputEncoding::kCp932, Bounds{8, 1024});
  SetWorkerStartsFail(false);
  EXPECT_EQ(HarvestWorkerStarts(), before);
  EXPECT_EQ(h.error, "");
  EXPECT_TRUE(h.rows == Expected({{"s", text}}));
  EXPECT_GE(UsableCpuCount(), 1);
}

#ifdef NUMORA_GLIBC_MALLOC
// The malloc arenas of this process, as glibc lists them.
int MallocArenas() {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&text, &size);
  if (out == nullptr) return -1;
  ::malloc_info(0, out);
  std::fclose(out);
  const std::string info(text, size);
  std::free(text);
  int count = 0;
  for (std::size_t at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1)) ++count;
  return count;
}
#endif

// Each arena glibc makes for a thread reserves 64 MB of address space; under
// a limit on that space one worker's could starve the rest of the harvest.
TEST(HarvestEngineTest, UnderAnAddressLimitWorkersMakeNoArenasOfTheirOwn) {
#ifndef NUMORA_GLIBC_MALLOC
  GTEST_SKIP() << "glibc's own malloc is what makes the arenas";
#else
  ScratchDir dir;
  const std::string text = Lines(30000, 0, 0);
  const std::string file = dir.Write("s", text);
  // In a child of its own: the limit and the arenas stay there.
  const pid_t pid = ::fork();
  if (pid == 0) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    if (limit.rlim_cur == RLIM_INFINITY) {
      limit.rlim_cur = rlim_t{1} << 40;  // a limit that never binds
      ::setrlimit(RLIMIT_AS, &limit);
    }
    const int before = MallocArenas();
    const Harvest h = HarvestAll({file}, InputEncoding::kCp932, Bounds{8, 1024});
    const bool started = HarvestWorkerStarts() > 0;
    ::_exit(!h.error.empty() || h.rows != Expected({{"s", text}}) ? 3 : !started ? 4 : MallocArenas() > before ? 5 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // Without a worker (threads refused, as the every-path run makes them)
  // there is nothing to count.
  if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "no worker could start";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: wrong rows, 5: a worker made an arena";
#endif
}

}  // namespace
}  // namespace numora::test
