// numora-cli harvest: the numbers of text files looked up in bulk, as the
// Open command does for an empty list, streamed to standard output.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_commands.h"
#include "cli_dictionaries.h"
#include "cli_rows.h"
#include "encoding.h"
#include "export_lines.h"
#include "harvest.h"
#include "harvest_rows.h"
#include "harvest_engine.h"
#include "harvest_lanes.h"
#include "harvest_options.h"
#include "input_decoder.h"
#include "locked_file.h"
#include "text_reader.h"
#include "text_scan.h"

namespace numora::cli {

std::string HarvestHelp() {
  // 26 is the length of "usage: numora-cli harvest "; a change to that text needs the same change
  // here to keep the columns aligned.
  const std::string indent(26, ' ');  // below the first option of the usage line
  return OptionUsage("usage: numora-cli harvest ", "[--dir DIR] [--cp932]", kHarvestOptions) + indent +
         RowFormatUsage("harvest") + "\n" + indent + "[FILE...]\n" +
         "Reads each FILE (standard input when there is none, or for \"-\") line by\n"
         "line and looks up every comma field that begins with a digit by its\n"
         "longest leading part that is a dictionary key. Prints the rows found as\n"
         "export lines, the whole input line as the data of each hit's first row.\n"
         "Output streams as the input is read.\n" +
         OptionHelp(kHarvestOptions) + RowFormatHelp("harvest") +
         FormatNameList("harvest", ", ", " and ", &RowFormatInfo::harvestPlace) +
         " add the file, line number and field index of each row.\n"
         "A progress display appears on stderr for large input when it is a\n"
         "terminal. Exit status 1 when nothing was found, 2 when a FILE cannot be read.\n";
}

namespace {

using Clock = std::chrono::steady_clock;

// "\rharvest: 120 MB of 800 MB, ..." on a terminal, a few times a second.
class Progress {
 public:
  // `totalBytes` is the sum of the known sizes and is 0 when none is known, as with standard input
  // alone. The terminal test is made once, so redirected stderr never receives progress text.
  Progress(int64_t totalBytes) : m_total(totalBytes), m_enabled(::isatty(STDERR_FILENO) == 1) {}

  void Update(int64_t bytes, int64_t lines, int64_t rows) {
    if (!m_enabled) return;
    // Stays silent until either the bytes read or the known total passes the threshold. A large
    // file therefore shows progress from the first update, while a pipe shows it once enough has
    // arrived.
    if (bytes <= kProgressInputSize && m_total <= kProgressInputSize) return;
    const Clock::time_point now = Clock::now();
    // The first display is immediate and later ones come at least 250 ms apart. `m_last` holds no
    // real time until `m_shown` is set, hence the order of the test.
    if (m_shown && now - m_last < std::chrono::milliseconds(250)) return;
    m_last = now;
    m_shown = true;
    // Shifting by 20 divides by 1,048,576 and drops the rest, so 125,829,120 bytes show as 120 MB.
    // Without a known total the "of" part is left out.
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
    // Returns to the first column and clears to the end of the line, so later messages start on an
    // empty one. When nothing was shown, no control characters are sent.
    if (m_shown) std::fputs("\r\033[K", stderr);
  }

 private:
  int64_t m_total;
  bool m_enabled;
  bool m_shown = false;
  Clock::time_point m_last;
};

struct Source {
  std::string name;  // "-" for standard input
  int64_t size = 0;  // 0 when unknown
};

// Checks all the sources before the dictionary is opened or a row is printed, so a mistyped third
// name fails at once rather than after two files of output.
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
      // stat needs no read permission on the file itself, so readability is asked for separately.
      if (::access(name.c_str(), R_OK) != 0) throw UsageError("cannot read '" + name + "': " + std::strerror(errno));
      // Just regular files give a size. A pipe or device keeps 0 and adds nothing to the progress
      // total.
      if (S_ISREG(st.st_mode)) s.size = st.st_size;
    }
    sources.push_back(s);
  }
  return sources;
}

}  // namespace

int RunHarvest(const Args& args) {
  const HarvestRequest request = HarvestRequestFromArgs(args);
  const CHarvestOptions& options = request.options;
  const RowLayout layout = RowLayoutFromArgs(args, options.normalize, true);
  HarvestEngineSettings settings = DefaultHarvestSettings();
  if (request.threads > 0) settings.threads = request.threads;
  const std::vector<Source> sources = CheckSources(args);
  int64_t totalBytes = 0;
  for (const Source& s : sources) totalBytes += s.size;

  CTelDataBase forward;
  // The setup takes a pointer to a reverse dictionary, so an empty one stands in for it.
  const CTelDataBase reverse;  // not searched
  OpenDictionary(args.Dir(), Orientation::kForward, forward);

  // Taken after the dictionary is open, so the time shown with the statistics covers the harvest
  // and not the loading.
  const Clock::time_point start = Clock::now();
  const bool raw = args.Has("--cp932");
  {
    // The header goes out once, before any row.
    Output header(raw);
    // This Output is separate from the sink the engine writes through, so it must be flushed
    // before the engine starts or the header could land after rows.
    CRowPrinter(header, layout).Header();
    header.Flush();
  }
  HarvestTotals totals;
  HarvestSetup setup;
  setup.rawCp932 = raw;
  setup.layout = layout;
  // Turned off in the lanes' copy of the layout, since the header is already out.
  setup.layout.header = false;
  setup.forward = &forward;
  setup.reverse = &reverse;
  setup.options = options;
  setup.totals = &totals;
  CInputDecoder decoder(options.encoding, "harvested");
  Progress progress(totalBytes);
  // Rows go out as they are found, in input order; none is kept.
  CHarvestEngine engine(decoder, HarvestLanes(setup), BulkOutputSink(),
                        settings);
  // Relaxed loads are enough here: the counters are read for display while work goes on, and no
  // other data depends on their order.
  const auto lines = [&] { return totals.lines.load(std::memory_order_relaxed); };
  const auto found = [&] { return totals.rows.load(std::memory_order_relaxed); };

  for (const Source& source : sources) {
    // Lives for the whole turn of the loop, because the engine is given the bare descriptor and
    // not the file object.
    CLockedFile file;
    int fd = STDIN_FILENO;
    if (source.name != "-") {
      // Opening can still fail although CheckSources passed, for instance when the file was
      // removed in between.
      if (!file.Open(source.name, CLockedFile::Mode::kReadStream)) {
        throw UsageError("'" + source.name + "' " + DescribeFault(file.GetFault()));
      }
      fd = file.Descriptor();
    }
    const std::string label = source.name == "-" ? "standard input" : source.name;
    // One decoder and one engine serve all the sources, so BeginSource and EndSource must enclose
    // each Read to mark where one input ends and the next begins.
    decoder.BeginSource(label);
    const ReadEnd end =
        engine.Read(source.name, fd, [&](std::size_t) { progress.Update(engine.GetBytesRead(), lines(), found()); });
    // A read error ends the command here and later sources are not read.
    if (end.how == ReadEnd::How::kReadError) {
      throw UsageError("error reading " + label + ": " + std::strerror(end.error));
    }
    decoder.EndSource();
  }
  progress.Done();

  // The statistics go to stderr, so they never mix with the rows on stdout.
  if (request.stats) {
    const std::chrono::duration<double> took = Clock::now() - start;
    std::fprintf(stderr, "numora-cli: %lld lines read, %lld numbers looked up, %lld rows, %.3f s\n",
                 static_cast<long long>(lines()), static_cast<long long>(totals.numbers.load()),
                 static_cast<long long>(found()), took.count());
  }
  // The row count spans all sources, so one hit in one file is enough for kExitOk.
  return found() > 0 ? kExitOk : kExitNotFound;
}

}  // namespace numora::cli
