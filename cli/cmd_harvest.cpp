// numora-cli harvest: the numbers of text files looked up in bulk, as the
// Open command does for an empty list, streamed to standard output.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_commands.h"
#include "cli_dictionaries.h"
#include "cli_rows.h"
#include "encoding.h"
#include "export_lines.h"
#include "harvest.h"
#include "line_splitter.h"
#include "locked_file.h"

namespace numora::cli {

const char* const kHarvestHelp =
    "usage: numora-cli harvest [--dir DIR] [--cp932] [--kinds] [--stats]\n"
    "                          [--input-encoding cp932|utf-8] [FILE...]\n"
    "Reads each FILE (standard input when there is none, or for \"-\") line by\n"
    "line and looks up every comma field that begins with a digit by its\n"
    "longest leading part that is a dictionary key. Prints the rows found as\n"
    "export lines, the whole input line as the data of each hit's first row.\n"
    "Output streams as the input is read.\n"
    "  --input-encoding  cp932 (default) or utf-8. With utf-8 a byte-order mark\n"
    "                    that opens a file is skipped and every line is\n"
    "                    converted before harvesting; a line that is not valid\n"
    "                    UTF-8 or holds a character Shift-JIS lacks is harvested\n"
    "                    as its bytes unchanged and reported on stderr.\n"
    "  --stats           lines read, numbers looked up, rows and time on stderr.\n"
    "  --kinds           the row's kind (0-4) and a tab before each line.\n"
    "A progress display appears on stderr for large input when it is a\n"
    "terminal. Exit status 1 when nothing was found, 2 when a FILE cannot be read.\n";

namespace {

using Clock = std::chrono::steady_clock;

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Converts UTF-8 input lines, keeping the bytes of those that cannot be
// converted and telling the user about them.
class InputDecoder {
 public:
  explicit InputDecoder(bool utf8) : m_utf8(utf8) {}

  std::string_view Decode(std::string_view line, const std::string& source, int64_t lineNumber) {
    // Editors on other systems open UTF-8 files with a byte-order mark; it is
    // no text, and left in place it would hide the first line's number.
    if (m_utf8 && lineNumber == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (!m_utf8 || IsAscii(line)) return line;
    if (Utf8ToCp932(line, m_converted)) return m_converted;
    if (++m_nUnconverted <= kReported) {
      std::fprintf(stderr, "numora-cli: %s line %lld is not UTF-8 that Shift-JIS can hold; harvested unconverted\n",
                   source.c_str(), static_cast<long long>(lineNumber));
    }
    return line;
  }

  void Summary() const {
    if (m_nUnconverted > kReported) {
      std::fprintf(stderr, "numora-cli: %lld lines in all were harvested unconverted\n",
                   static_cast<long long>(m_nUnconverted));
    }
  }

 private:
  static constexpr int64_t kReported = 5;
  bool m_utf8;
  std::string m_converted;
  int64_t m_nUnconverted = 0;
};

// "\rharvest: 120 MB of 800 MB, ..." on a terminal, a few times a second.
class Progress {
 public:
  Progress(int64_t totalBytes) : m_total(totalBytes), m_enabled(::isatty(STDERR_FILENO) == 1) {}

  void Update(int64_t bytes, int64_t lines, int64_t rows) {
    if (!m_enabled) return;
    if (bytes < kLarge && m_total < kLarge) return;
    const Clock::time_point now = Clock::now();
    if (m_shown && now - m_last < std::chrono::milliseconds(250)) return;
    m_last = now;
    m_shown = true;
    if (m_total > 0) {
      std::fprintf(stderr, "\rharvest: %lld of %lld MB, %lld lines, %lld rows ", static_cast<long long>(bytes >> 20),
                   static_cast<long long>(m_total >> 20), static_cast<long long>(lines), static_cast<long long>(rows));
    } else {
      std::fprintf(stderr, "\rharvest: %lld MB, %lld lines, %lld rows ", static_cast<long long>(bytes >> 20),
                   static_cast<long long>(lines), static_cast<long long>(rows));
    }
    std::fflush(stderr);
  }

  void Done() {
    if (m_shown) std::fputs("\r\033[K", stderr);
  }

 private:
  static constexpr int64_t kLarge = 16 << 20;
  int64_t m_total;
  bool m_enabled;
  bool m_shown = false;
  Clock::time_point m_last;
};

struct Source {
  std::string name;  // "-" for standard input
  int64_t size = 0;  // 0 when unknown
};

std::vector<Source> CheckSources(const Args& args) {
  std::vector<Source> sources;
  std::vector<std::string> names = args.positional;
  if (names.empty()) names.push_back("-");
  for (const std::string& name : names) {
    Source s{name, 0};
    if (name != "-") {
      struct stat st {};
      if (::stat(name.c_str(), &st) != 0) throw UsageError("cannot read '" + name + "': " + std::strerror(errno));
      if (S_ISDIR(st.st_mode)) throw UsageError("'" + name + "' is a directory");
      if (::access(name.c_str(), R_OK) != 0) throw UsageError("cannot read '" + name + "': " + std::strerror(errno));
      if (S_ISREG(st.st_mode)) s.size = st.st_size;
    }
    sources.push_back(s);
  }
  return sources;
}

}  // namespace

int RunHarvest(const Args& args) {
  const std::string encoding = args.Value("--input-encoding", "cp932");
  if (encoding != "cp932" && encoding != "utf-8") {
    throw UsageError("--input-encoding must be cp932 or utf-8, not '" + encoding + "'");
  }
  const std::vector<Source> sources = CheckSources(args);
  int64_t totalBytes = 0;
  for (const Source& s : sources) totalBytes += s.size;

  CTelDataBase forward;
  const CTelDataBase reverse;  // not searched
  OpenDictionary(args.Dir(), Orientation::kForward, forward);

  const Clock::time_point start = Clock::now();
  const bool kinds = args.Has("--kinds");
  Output out(args.Has("--cp932"));
  // Rows go out as they are found; only the last number is kept, for the
  // export lines of continuation rows.
  CExportStream rows(&forward.m_Carrier,
                     [&](const CResultEntry& entry, const std::string& line) { PrintRow(out, entry, line, kinds); });
  CNumberLookup lookup(forward, reverse, &rows);
  CHarvester harvester(lookup);
  InputDecoder decoder(encoding == "utf-8");
  Progress progress(totalBytes);

  int64_t bytesRead = 0;
  std::string buffer(1 << 20, '\0');
  for (const Source& source : sources) {
    CLockedFile file;
    int fd = STDIN_FILENO;
    if (source.name != "-") {
      if (!file.Open(source.name, CLockedFile::Mode::kReadStream)) {
        throw UsageError("'" + source.name + "' " + DescribeFault(file.GetFault()));
      }
      fd = file.Descriptor();
    }
    const std::string label = source.name == "-" ? "standard input" : source.name;
    int64_t lineNumber = 0;
    CLineSplitter splitter([&](std::string_view line) {
      harvester.HarvestLine(decoder.Decode(line, label, ++lineNumber));
    });
    for (;;) {
      const ssize_t got = ReadRetrying(fd, buffer.data(), buffer.size());
      if (got < 0) throw UsageError("error reading " + label + ": " + std::strerror(errno));
      if (got == 0) break;
      bytesRead += got;
      if (!splitter.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) break;  // Ctrl-Z
      progress.Update(bytesRead, harvester.GetLineCount(), rows.GetRowCount());
    }
    splitter.Finish();
  }
  out.Flush();
  progress.Done();
  decoder.Summary();

  if (args.Has("--stats")) {
    const std::chrono::duration<double> took = Clock::now() - start;
    std::fprintf(stderr, "numora-cli: %lld lines read, %lld numbers looked up, %lld rows, %.3f s\n",
                 static_cast<long long>(harvester.GetLineCount()), static_cast<long long>(harvester.GetNumberCount()),
                 static_cast<long long>(rows.GetRowCount()), took.count());
  }
  return rows.GetRowCount() > 0 ? kExitOk : kExitNotFound;
}

}  // namespace numora::cli
