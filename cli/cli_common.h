// Shared pieces of numora-cli: the option parser, the output channel and the
// error convention (one line on stderr; exit 2 for usage and file errors, 1
// when nothing was found).
#pragma once

#include <array>
#include <concepts>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace numora::cli {

enum ExitCode { kExitOk = 0, kExitNotFound = 1, kExitUsage = 2 };

// A failure that ends the command with a one-line message and exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The options a command accepts: flags take no value, valued options take
// one (as "--opt VALUE" or "--opt=VALUE").
struct OptionTable {
  std::set<std::string> flags;
  std::set<std::string> valued;
};

// One option of a command's table of option rows, from which its --help,
// its usage line and its parser are made; the manual-page and completion
// tests read the same rows.
struct OptionRow {
  std::string_view flag;   // "--stats"
  std::string_view value;  // what it takes ("N", or choices between bars); empty for a flag
  std::string_view help;   // for --help: its lines, split by \n, without their indentation
};

// `own` with the options of `rows` added.
OptionTable OptionsOf(std::span<const OptionRow> rows, OptionTable own = {});
// The usage line `start` `common` (as "usage: numora-cli harvest " "[--dir
// DIR]") with the options of `rows` after it as "[--flag VALUE]", on lines
// of at most 79 columns, the lines after the first indented as far as
// `start`; every line ends in a line end.
std::string OptionUsage(std::string_view start, std::string_view common, std::span<const OptionRow> rows);
// The lines of --help that explain `rows`, in the order of their flags.
std::string OptionHelp(std::span<const OptionRow> rows);
// One option's lines of --help: `label` in the first 20 columns and `text`
// (lines split by \n) beside it. A label that fills the column has its
// text on the next line, never run into it.
void AppendOptionHelp(std::string& help, std::string_view label, std::string_view text);

// A table whose rows carry more than an OptionRow (what each option sets, as
// kHarvestOptions does) is read by the same three as its plain rows.
template <class Row>
concept OptionRowWithMore = std::derived_from<Row, OptionRow> && !std::same_as<Row, OptionRow>;
template <OptionRowWithMore Row, std::size_t N>
OptionTable OptionsOf(const std::array<Row, N>& rows, OptionTable own = {}) {
  return OptionsOf(std::vector<OptionRow>(rows.begin(), rows.end()), std::move(own));
}
template <OptionRowWithMore Row, std::size_t N>
std::string OptionUsage(std::string_view start, std::string_view common, const std::array<Row, N>& rows) {
  return OptionUsage(start, common, std::vector<OptionRow>(rows.begin(), rows.end()));
}
template <OptionRowWithMore Row, std::size_t N>
std::string OptionHelp(const std::array<Row, N>& rows) {
  return OptionHelp(std::vector<OptionRow>(rows.begin(), rows.end()));
}

// "a, b or c": `names` joined by `separator`, the last two by `last`.
std::string ListOf(std::span<const std::string_view> names, std::string_view last, std::string_view separator = ", ");

// Parsed command line of one command. Options may stand before or after the
// other arguments; "--" ends the options.
struct Args {
  std::string command;
  std::set<std::string> flags;
  std::map<std::string, std::string> values;
  std::vector<std::string> positional;  // as given (UTF-8)

  bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
  std::string Value(const std::string& option, const std::string& fallback = {}) const;
  // --dir, or the current directory.
  std::string Dir() const { return Value("--dir", "."); }
};

// The options every command takes, added to the command's own.
OptionTable CommonOptions(OptionTable own);

Args ParseArgs(std::string command, const std::vector<std::string>& argv, const OptionTable& options);

// A command-line argument (UTF-8, as a terminal gives it) as CP932 bytes.
std::string ArgToCp932(const std::string& utf8);

// Appends `b` as two lower-case hex digits: the one way the CLI shows a byte,
// in the rows' escapes and in the build's warnings alike.
inline void AppendHexByte(std::string& out, unsigned char b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out.push_back(kDigits[b >> 4]);
  out.push_back(kDigits[b & 0xF]);
}

// Joins a directory and a file name.
std::string InDir(const std::string& dir, const std::string& name);

// Throws UsageError unless `dir` is a directory that can be read.
void RequireReadableDir(const std::string& dir);

// Standard output that refused bytes (a full disk, a device error): the
// command ends with "cannot write the output" and status 2.
struct OutputError : UsageError {
  using UsageError::UsageError;
};

// Writes `bytes` to `stream` and flushes it. When the stream is standard
// output and refuses them, throws OutputError; what cannot reach standard
// error is let go, as there is nowhere left to report it.
void WriteChecked(std::FILE* stream, std::string_view bytes);

// Where a command's rows in bulk go: standard output, through WriteChecked,
// as they come. A pipe there is widened first, where the system allows: the
// program on its other end then wakes once for many rows, not for every
// few pages, which would cost both sides more than the rows themselves.
std::function<void(std::string_view)> BulkOutputSink();

// The last step of every command: flushes and closes standard output and
// returns `status`, or 2 after the message of OutputError when anything
// written there was lost (also at the final flush or close, where a small
// output first meets a full disk). A status that is 2 already gets no
// second message.
int CloseOutput(int status);

// Whether messages are printed as the stored CP932 bytes (--cp932), as rows
// are; set once from the command line.
void SetRawMessages(bool raw);
bool RawMessages();

// Standard output for CP932 text: converted to UTF-8 unless --cp932 asked for
// the stored bytes.
// Where `text` goes among `slots` places of a cache of texts found by
// their bytes (names converted once each).
std::size_t TextSlot(std::string_view text, std::size_t slots);

class Output {
 public:
  // Takes the bytes of each flush instead of a stream: a text made on one
  // thread and written, in its turn, by another. It may throw OutputError.
  using Sink = std::function<void(std::string_view bytes)>;

  explicit Output(bool rawCp932, std::FILE* stream = stdout) : m_raw(rawCp932), m_stream(stream) {}
  // Bytes gathered up to `flushSize` before the sink hears of them.
  Output(bool rawCp932, Sink sink, std::size_t flushSize)
      : m_raw(rawCp932), m_stream(nullptr), m_sink(std::move(sink)), m_flushSize(flushSize) {}
  // A failure here is left for CloseOutput to report: a destructor must not
  // throw.
  ~Output();
  // Writes CP932 text as it stands (or converted), without a line end.
  void Text(std::string_view cp932);
  // Writes a text that comes again and again, a region or carrier name
  // from the dictionary: each is converted once (to the bytes Text gives).
  void Label(std::string_view cp932);
  // Whether CP932 goes out as it stands (--cp932) rather than as UTF-8.
  bool Raw() const { return m_raw; }
  void Line(std::string_view cp932) {
    Text(cp932);
    Plain("\n");
  }
  // Writes ASCII or UTF-8 that needs no conversion.
  void Plain(std::string_view text);
  // Throws OutputError when standard output refuses the bytes.
  void Flush();
  // The bytes gathered and not yet flushed, exchanged for `empty` (whose
  // buffer is kept for the next ones): taken without a copy.
  void Take(std::string& empty) {
    m_buffer.swap(empty);
    m_buffer.clear();
  }
  // Makes room for `bytes` of output at once, so that the buffer does not
  // grow through a series of fresh allocations.
  void Reserve(std::size_t bytes) { m_buffer.reserve(bytes); }

 private:
  // What is gathered before it is written; a longer text is written in
  // pieces of about this size.
  static constexpr std::size_t kFlushSize = 1 << 16;
  bool m_raw;
  std::FILE* m_stream;
  Sink m_sink;
  std::size_t m_flushSize = kFlushSize;
  std::string m_buffer;
  // The labels converted so far, by their bytes: a harvest has thousands of
  // rows for each of them.
  struct ConvertedLabel {
    std::string cp932;
    std::string utf8;
  };
  static constexpr std::size_t kLabelSlots = 4096;
  std::unique_ptr<ConvertedLabel[]> m_labels;
};

}  // namespace numora::cli
