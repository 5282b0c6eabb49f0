#include "harvest.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "cp932.h"
#include "export_lines.h"
#include "harvest_engine.h"
#include "input_encoding.h"
#include "locked_file.h"
#include "number_forms.h"
#include "row_log.h"
#include "text_scan.h"
#include "text_reader.h"

namespace numora {

inline void CHarvester::HarvestField(std::string_view raw, std::string_view line, int32_t index) {
  const std::string_view field = text_scan::FieldText(raw, m_stripped);
  if (field.empty()) return;  // an empty field finds nothing
  // A field that does not begin with a digit is skipped: most fields, so
  // they are turned away here, before the call.
  if (!m_options.normalize && !cp932::IsDigitByte(static_cast<unsigned char>(field.front()))) return;
  LookUp(field, line, index);
}

void CHarvester::HarvestLine(std::string_view line) {
  ++m_nLines;
  // Each number's first row carries the whole line: the rows of one line keep
  // one copy of it, or a line of N numbers would be stored N times.
  const CSharedDataScope sharedLine(m_lookup.GetResultList(), line);
  // The fields are the text between the separating commas, in order, as
  // CCommaLine::GetField gives them. A comma byte swallowed by a lead byte
  // (invalid text) counts as a field there but separates nothing, so the
  // indices past the last real separator only give the last field again;
  // each field is looked up once. Looking it up once per stray byte would
  // only repeat its rows, and a long line of such bytes would exhaust memory
  // with copies of the line.
  // All separators come from one pass over the line.
  std::size_t start = 0;
  int32_t index = 0;
  text_scan::ForEachSeparator(line, [&](std::size_t comma) {
    HarvestField(line.substr(start, comma - start), line, index++);
    start = comma + 1;
  });
  HarvestField(line.substr(start), line, index);
}

void CHarvester::LookUp(std::string_view field, std::string_view line, int32_t index) {
  std::string_view looked = field;
  if (m_options.normalize) {
    if (!MayBeWrittenNumber(field) || !NormalizeNumber(field, m_digits)) return;
    looked = m_digits;
  }
  ++m_nNumbers;
  if (m_onField) m_onField(index, field, looked);
  m_lookup.PrefixLookup(looked, line);
}

int32_t HarvestLines(const CTextLines& lines, CNumberLookup& lookup, const CHarvestOptions& options) {
  CHarvester harvester(lookup, options);
  for (const std::string& line : lines.m_Lines) harvester.HarvestLine(line);
  return lines.GetCount();
}

namespace {

using Clock = std::chrono::steady_clock;

// How often the caller's idle is called: at most every kIdleEvery, and
// never sooner after a call than kIdleShare times what it took (up to
// kIdleAtMost). A window's idle costs more as its list grows (the view
// takes the new rows in and lays out all of them), so a long list is
// painted less often rather than taking ever more time from its rows.
constexpr auto kIdleEvery = std::chrono::milliseconds(15);
constexpr int kIdleShare = 10;
constexpr auto kIdleAtMost = std::chrono::milliseconds(100);

// Calls the caller's idle when its time has come (the first time kIdleEvery
// after the harvest began: a small file is read without one).
class CIdleTimer {
 public:
  explicit CIdleTimer(const HarvestIdle& idle) : m_idle(idle), m_next(Clock::now() + kIdleEvery) {}
  void Tick() {
    if (!m_idle) return;
    const Clock::time_point now = Clock::now();
    if (now < m_next) return;
    m_idle();
    const Clock::time_point after = Clock::now();
    m_next = after + std::clamp<Clock::duration>(kIdleShare * (after - now), kIdleEvery, kIdleAtMost);
  }
  Clock::time_point Next() const { return m_next; }

 private:
  const HarvestIdle& m_idle;
  Clock::time_point m_next;
};

// Reads each of `names` in turn through `engine`, as the source of that
// name. A file that cannot be opened (missing, locked, not a regular file)
// gives no lines; a read that fails part-way ends the file there. `step`
// hears the bytes read after each piece (below the size the file states)
// and, at the file's end, the size itself, both against that size.
void ReadFiles(CHarvestEngine& engine, CInputDecoder& decoder, const std::vector<std::string>& names,
               const std::function<void(std::size_t file, int64_t done, int64_t total)>& step) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    CLockedFile file;
    if (!file.Open(names[i], CLockedFile::Mode::kRead)) continue;
    const int64_t total = file.StatedSize();
    int64_t done = 0;
    decoder.BeginSource();
    engine.Read(names[i], file.Descriptor(), [&](std::size_t bytes) {
      done += static_cast<int64_t>(bytes);
      if (done < total) step(i, done, total);
    });
    decoder.EndSource();
    step(i, total, total);
  }
}

// The lane of a harvest on the calling thread: lines harvested straight into
// the lookup's result list.
class CListLane : public CHarvestLane {
 public:
  explicit CListLane(CHarvester& harvester) : m_harvester(harvester) {}
  void BeginSource(const std::string&) override {}
  void Line(std::string_view cp932, int64_t) override { m_harvester.HarvestLine(cp932); }
  void EndBatch(std::string&) override {}

 private:
  CHarvester& m_harvester;
};

// The files read and harvested on the calling thread alone, when no thread
// can be started.
void HarvestOnThisThread(const std::vector<std::string>& names, CHarvester& harvester, InputEncoding encoding,
                         const HarvestProgress& progress, CIdleTimer& idle) {
  CInputDecoder decoder(encoding);
  HarvestEngineSettings settings;
  settings.threads = 1;
  CHarvestEngine engine(
      decoder, [&harvester](const LaneSpill&) { return std::make_unique<CListLane>(harvester); },
      [](std::string_view) {}, settings);
  ReadFiles(engine, decoder, names, [&](std::size_t file, int64_t done, int64_t total) {
    if (progress) progress(names[file], done, total);
    // Between pieces the list holds whole lines' rows.
    idle.Tick();
  });
}

// A lane that gives nothing, for asking the engine whether it may start a
// thread.
class CIdleLane : public CHarvestLane {
 public:
  void BeginSource(const std::string&) override {}
  void Line(std::string_view, int64_t) override {}
  void EndBatch(std::string&) override {}
};

class CDescriptor {
 public:
  explicit CDescriptor(int fd) : m_fd(fd) {}
  ~CDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CDescriptor(const CDescriptor&) = delete;
  CDescriptor& operator=(const CDescriptor&) = delete;
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// Whether the harvest engine may start threads now: a process at its limit
// of threads, or the engine's seam for threads that cannot start
// (SetWorkerStartsFail), means the harvest stays on the calling thread
// without a thread of its own either. The engine tells that only to a
// harvest (it has no question for it), so a harvest of two lines asks: the
// engine harvests the first batch itself and starts a worker for the next.
bool EngineThreadsStart() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  CDescriptor in(ends[0]);
  CDescriptor out(ends[1]);
  if (::write(out.Get(), "0\n0\n", 4) != 4) return false;
  out.Close();
  CInputDecoder decoder(InputEncoding::kCp932);
  HarvestEngineSettings settings;
  settings.threads = 2;
  settings.batchBytes = 2;
  CHarvestEngine engine(
      decoder, [](const LaneSpill&) { return std::make_unique<CIdleLane>(); }, [](std::string_view) {}, settings);
  decoder.BeginSource();
  engine.Read(std::string(), in.Get());
  decoder.EndSource();
  return engine.GetWorkerCount() > 0;
}

// Bytes of rows a lane gathers before it hands them to the engine.
constexpr std::size_t kLaneLog = 64 * 1024;

// A lane of the reading thread's engine: its own lookup over the same
// dictionaries (only read), its rows recorded for the calling thread.
class CRecordingLane : public CHarvestLane {
 public:
  CRecordingLane(const CNumberLookup& prototype, const CHarvestOptions& options, LaneSpill spill)
      : m_recorder(std::move(spill), kLaneLog), m_lookup(prototype), m_harvester(m_lookup, options) {
    m_lookup.SetResultList(&m_recorder);
    // Classified here, on the worker, rather than by the list on the
    // thread that replays, which takes every row.
    m_recorder.SetClassifyBy(&m_lookup.GetForwardCarrier());
  }
  void BeginSource(const std::string&) override {}
  void Line(std::string_view cp932, int64_t) override { m_harvester.HarvestLine(cp932); }
  void EndBatch(std::string& rows) override { m_recorder.TakeLog(rows); }

 private:
  CRowLogRecorder m_recorder;
  CNumberLookup m_lookup;
  CHarvester m_harvester;
};

// Thrown on the reading thread once the calling thread has given up.
struct Cancelled {};

// Files read and harvested by a reading thread (and the engine's workers)
// while the calling thread replays their rows into the list, reports the
// progress and calls the idle.
class CFilesOnThreads {
 public:
  CFilesOnThreads(const std::vector<std::string>& names, const CNumberLookup& lookup, const CHarvestOptions& options)
      : m_names(names), m_prototype(lookup), m_options(options), m_settings(DefaultHarvestSettings()) {
    m_prototype.SetResultList(nullptr);
    // The calling thread takes every row into the list, the one part that
    // cannot be shared out: the workers leave it a processor.
    if (m_settings.threads == 0) m_settings.threads = std::max(1, UsableCpuCount() - 1);
  }
  // Stops the reading thread (it gives up at its next row or piece) and
  // waits for it.
  ~CFilesOnThreads() {
    if (!m_bStarted) return;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_bCancelled = true;
    }
    m_room.notify_all();
    ::pthread_join(m_thread, nullptr);
  }
  CFilesOnThreads(const CFilesOnThreads&) = delete;
  CFilesOnThreads& operator=(const CFilesOnThreads&) = delete;

  // Starts the reading thread; false when it cannot start (nothing is read).
  bool Start();
  // On the calling thread, until every file is read: the rows into `list`,
  // the progress and the idle. Rethrows the reading's failure once the rows
  // written before it are in the list.
  void Run(CResultList& list, const HarvestProgress& progress, CIdleTimer& idle);

 private:
  // A progress step, told once the rows written before it are replayed.
  struct Step {
    std::size_t file;
    int64_t done;
    int64_t total;
    int64_t written;
  };

  static void* ReadingMain(void* self);
  void ReadingBody();
  // The engine's sink: the rows, in input order, for the calling thread.
  void Sink(std::string_view bytes);
  void AddStep(std::size_t file, int64_t done, int64_t total);
  // With m_mutex held: takes the log and the steps that have come; gives
  // the place in the log of the first step not yet due.
  int64_t TakeWhatCame(std::string& taken, std::size_t& at, int64_t replayed, std::vector<Step>& due);

  // The reading thread's stack: the engine's reading and a lane, no deeper
  // than a worker's (see the engine).
  static constexpr std::size_t kReadingStack = std::size_t{1} << 20;
  // Bytes of rows written and not yet taken by the calling thread: the
  // engine waits when the list falls this far behind.
  static constexpr std::size_t kMostWaiting = std::size_t{8} << 20;
  // Steps kept; beyond them, the pieces of one file are told together.
  static constexpr std::size_t kMostSteps = 256;
  // The rows replayed between two looks at the clock, and the time the
  // calling thread replays before it tells progress and calls the idle.
  static constexpr std::size_t kRecordsPerLook = 4096;
  static constexpr auto kReplaySlice = std::chrono::milliseconds(10);
  // The longest wait for more.
  static constexpr auto kLongestWait = std::chrono::milliseconds(5);

  const std::vector<std::string>& m_names;
  CNumberLookup m_prototype;  // copied by every lane
  CHarvestOptions m_options;
  HarvestEngineSettings m_settings;
  pthread_t m_thread{};
  bool m_bStarted = false;

  std::mutex m_mutex;  // guards everything below
  std::condition_variable m_arrived;  // the calling thread: rows, a step, or the end
  std::condition_variable m_room;     // the sink: room again, or cancelled
  std::string m_log;                  // written, not yet taken
  int64_t m_nWritten = 0;             // all bytes written so far
  std::deque<Step> m_steps;
  bool m_bWaiting = false;  // the calling thread waits on m_arrived
  bool m_bCancelled = false;
  bool m_bEnded = false;
  std::exception_ptr m_failure;
};

bool CFilesOnThreads::Start() {
  pthread_attr_t attr;
  if (::pthread_attr_init(&attr) != 0) return false;
  ::pthread_attr_setstacksize(&attr, kReadingStack);
  m_bStarted = ::pthread_create(&m_thread, &attr, &CFilesOnThreads::ReadingMain, this) == 0;
  ::pthread_attr_destroy(&attr);
  return m_bStarted;
}

void* CFilesOnThreads::ReadingMain(void* self) {
  static_cast<CFilesOnThreads*>(self)->ReadingBody();
  return nullptr;
}

void CFilesOnThreads::ReadingBody() {
  std::exception_ptr failure;
  try {
    CInputDecoder decoder(m_options.encoding);
    CHarvestEngine engine(
        decoder,
        [this](const LaneSpill& spill) { return std::make_unique<CRecordingLane>(m_prototype, m_options, spill); },
        [this](std::string_view bytes) { Sink(bytes); }, m_settings);
    ReadFiles(engine, decoder, m_names,
              [this](std::size_t file, int64_t done, int64_t total) { AddStep(file, done, total); });
  } catch (...) {
    failure = std::current_exception();
  }
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_failure = failure;
  m_bEnded = true;
  m_arrived.notify_one();
}

void CFilesOnThreads::Sink(std::string_view bytes) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_room.wait(lock, [&] { return m_bCancelled || m_log.size() < kMostWaiting; });
  if (m_bCancelled) throw Cancelled{};
  m_log.append(bytes);
  m_nWritten += static_cast<int64_t>(bytes.size());
  if (m_bWaiting) m_arrived.notify_one();
}

void CFilesOnThreads::AddStep(std::size_t file, int64_t done, int64_t total) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  // A file without rows is not read to its end for nothing.
  if (m_bCancelled) throw Cancelled{};
  if (m_steps.size() >= kMostSteps && m_steps.back().file == file && m_steps.back().done < total && done < total) {
    m_steps.back().done = done;
    m_steps.back().written = m_nWritten;
  } else {
    m_steps.push_back(Step{file, done, total, m_nWritten});
  }
  if (m_bWaiting) m_arrived.notify_one();
}

int64_t CFilesOnThreads::TakeWhatCame(std::string& taken, std::size_t& at, int64_t replayed, std::vector<Step>& due) {
  if (at == taken.size() && !m_log.empty()) {
    // The buffers change hands: the sink fills the one just replayed.
    taken.clear();
    taken.swap(m_log);
    at = 0;
    m_room.notify_all();
  }
  while (!m_steps.empty() && m_steps.front().written <= replayed) {
    due.push_back(m_steps.front());
    m_steps.pop_front();
  }
  // A step added later stands past everything taken now.
  return m_steps.empty() ? INT64_MAX : m_steps.front().written;
}

void CFilesOnThreads::Run(CResultList& list, const HarvestProgress& progress, CIdleTimer& idle) {
  CRowLogReplay replay(list, &m_prototype.GetForwardCarrier());
  std::string taken;
  std::size_t at = 0;
  int64_t replayed = 0;  // bytes of the log taken by the replay
  std::vector<Step> due;
  for (;;) {
    bool ended = false;
    int64_t nextStep = INT64_MAX;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      nextStep = TakeWhatCame(taken, at, replayed, due);
      ended = m_bEnded && m_log.empty() && at == taken.size();
      if (!ended && at == taken.size() && due.empty()) {
        m_bWaiting = true;
        m_arrived.wait_until(lock, std::min(Clock::now() + kLongestWait, idle.Next()), [&] {
          return m_bEnded || !m_log.empty() || (!m_steps.empty() && m_steps.front().written <= replayed);
        });
        m_bWaiting = false;
        nextStep = TakeWhatCame(taken, at, replayed, due);
        ended = m_bEnded && m_log.empty() && at == taken.size();
      }
    }
    for (const Step& step : due) {
      if (progress) progress(m_names[step.file], step.done, step.total);
    }
    due.clear();
    // The rows up to the next step, so that it is told as soon as they are
    // in: a file's last step with exactly its rows in the list.
    const std::size_t stop = static_cast<std::size_t>(
        std::min<int64_t>(static_cast<int64_t>(taken.size()), static_cast<int64_t>(at) + (nextStep - replayed)));
    const std::string_view slice = std::string_view(taken).substr(0, stop);
    const Clock::time_point end = Clock::now() + kReplaySlice;
    while (at < slice.size()) {
      const std::size_t before = at;
      replay.Replay(slice, at, kRecordsPerLook);
      replayed += static_cast<int64_t>(at - before);
      if (Clock::now() >= end) break;
    }
    idle.Tick();
    if (ended) break;
  }
  replay.Finish();
  ::pthread_join(m_thread, nullptr);
  m_bStarted = false;
  if (m_failure) std::rethrow_exception(m_failure);
}

// The files' lines harvested into the lookup's result list: on threads
// when they can start, else on this one with `harvester`.
void HarvestFileList(const std::vector<std::string>& names, CNumberLookup& lookup, CHarvester& harvester,
                     const CHarvestOptions& options, const HarvestProgress& progress, CIdleTimer& idle) {
  CResultList* list = lookup.GetResultList();
  if (list != nullptr && EngineThreadsStart()) {
    CFilesOnThreads files(names, lookup, options);
    if (files.Start()) {
      files.Run(*list, progress, idle);
      return;
    }
  }
  HarvestOnThisThread(names, harvester, options.encoding, progress, idle);
}

}  // namespace

void OpenTextFile(const std::string& fileName, const CNumoraDoc& doc, CNumberLookup& lookup,
                  const CHarvestOptions& options, const HarvestProgress& progress, const HarvestIdle& idle) {
  // The rows held before the file is read are harvested after it, by their
  // export lines; rows never change once added, so each line is made just
  // before it is harvested instead of all of them at once. They are
  // harvested on this thread, which owns `doc`.
  const int32_t held = doc.GetEntryCount();
  CHarvester harvester(lookup, options);
  CIdleTimer timer(idle);
  HarvestFileList({fileName}, lookup, harvester, options, progress, timer);
  CExportLineBuilder builder;
  std::string line;
  for (int32_t i = 0; i < held; ++i) {
    builder.Line(doc.GetEntryView(i), line);
    harvester.HarvestLine(line);
    timer.Tick();
  }
}

void HarvestFiles(const std::vector<std::string>& fileNames, CNumberLookup& lookup, const CHarvestOptions& options,
                  const HarvestProgress& progress, const HarvestIdle& idle) {
  CHarvester harvester(lookup, options);
  CIdleTimer timer(idle);
  HarvestFileList(fileNames, lookup, harvester, options, progress, timer);
}

void PasteText(std::string_view text, CNumberLookup& lookup) {
  lookup.PrefixLookup(text.substr(0, cp932::LeadingDigitCount(text)));
}

}  // namespace numora
