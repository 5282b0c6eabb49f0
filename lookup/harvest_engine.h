// The harvest engine: text sources read, decoded, split into numbered lines
// and harvested on as many threads as the process may use, the rows written
// in input order exactly as one thread writes them. Every front end that
// harvests in bulk (numora-cli harvest and format, the window's Open and
// drop) runs its lines through it; what is made of a line is the front
// end's (a lane), where and how the lines go is the engine's.
//
// The path of a line: the reading thread reads a piece, the decoder makes
// it ready (byte-order mark, UTF-16) and decides the file's encoding, the
// splitter cuts it into runs of whole lines, and each run becomes a batch
// that knows the form of its lines. A worker takes the batch, decodes each
// line (UTF-8 to CP932, by table) and hands it to its lane, whose rows are
// held for the batch's turn. Whichever thread finishes the batch whose turn
// it is writes the finished batches out, in order, and tells the lines that
// stayed unconverted.
//
// Memory stays bounded by the engine as a whole, not per worker: input in
// flight and rows held each have one budget. A batch whose rows outgrow the
// budget waits for its turn and then writes straight out.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>

#include "input_encoding.h"
#include "text_reader.h"

namespace numora {

// What a front end makes of lines: one lane per harvesting thread, made on
// that thread and used by it alone.
class CHarvestLane {
 public:
  virtual ~CHarvestLane() = default;
  // The lines that follow are from the source named `name` (as the caller
  // gave it).
  virtual void BeginSource(const std::string& name) = 0;
  // One line as CP932 and its number in its source, counted from 1.
  virtual void Line(std::string_view cp932, int64_t lineNumber) = 0;
  // The end of a batch: the bytes made since the last spill are swapped
  // into `rows` (empty, its buffer kept for reuse).
  virtual void EndBatch(std::string& rows) = 0;
};

// Where a lane sends the bytes it has made when its own buffer is full.
using LaneSpill = std::function<void(std::string_view bytes)>;
// Makes a lane; its spill is valid for the lane's life.
using LaneFactory = std::function<std::unique_ptr<CHarvestLane>(const LaneSpill& spill)>;
// Receives the rows in input order, one call at a time (from whichever
// thread's turn it is). It may throw; the harvest then fails with that.
using RowSink = std::function<void(std::string_view bytes)>;

struct HarvestEngineSettings {
  // Harvesting threads: 0 as many as the process may use (UsableCpuCount),
  // 1 the reading thread alone.
  int threads = 0;
  // A batch holds about this many bytes of lines: enough that a worker's
  // turn at the lock and its wake-up are small beside its work.
  std::size_t batchBytes = 128 * 1024;
  // Bytes of lines handed to workers and not yet written, all batches
  // together (a batch larger than it goes when nothing else is in flight).
  std::size_t inFlightBytes = 4 << 20;
  // Rows held by batches waiting for their turn, all together.
  std::size_t heldBytes = 6 << 20;
  // A line longer than this is harvested by the reading thread, after every
  // batch before it is out, rather than copied into a batch of its own.
  std::size_t longestCopied = 1 << 20;
  // How long a worker with nothing to do looks out for the next batch
  // before it sleeps (0: it sleeps at once).
  std::chrono::microseconds idleSpin{50};
};

// The settings front ends start from (tests set small batches and bounds
// to try every path on small input).
HarvestEngineSettings DefaultHarvestSettings();
void SetDefaultHarvestSettings(const HarvestEngineSettings& settings);

// The processors this process may run on: its CPU set (sched_getaffinity),
// bounded by its control group's CPU quota; at least 1.
int UsableCpuCount();

// The testing seam for threads that cannot start: while set, every worker
// the engine would start fails as std::thread does when the system refuses
// (the environment variable NUMORA_FAIL_THREAD_START=1 sets it at start-up).
void SetWorkerStartsFail(bool fail);
bool WorkerStartsFail();
// Worker threads the engines of this process have started.
int64_t HarvestWorkerStarts();

class CHarvestEngine {
 public:
  // `decoder` decides each source's encoding and tells the lines left
  // unconverted (NoteUnconverted, in line order); the caller begins and
  // ends each source on it around Read.
  CHarvestEngine(CInputDecoder& decoder, LaneFactory lanes, RowSink sink, const HarvestEngineSettings& settings = {});
  // Stops the workers; rows not yet written are dropped.
  ~CHarvestEngine();
  CHarvestEngine(const CHarvestEngine&) = delete;
  CHarvestEngine& operator=(const CHarvestEngine&) = delete;

  // Reads `fd` to its end, a Ctrl-Z or a failed read, harvesting its lines
  // as the source `name`; returns once every row of it has been written.
  // `onPiece` hears the size of each piece read. Rethrows what a lane or
  // the sink threw (std::bad_alloc, an output error); what was written is
  // then the rows of the lines before the failure, in order, up to where
  // it was met.
  ReadEnd Read(const std::string& name, int fd, const CTextReader::PieceHandler& onPiece = {});
  // Bytes read from every source so far.
  int64_t GetBytesRead() const { return m_nBytesRead; }
  // Workers running now.
  int GetWorkerCount() const;

 private:
  struct LineRef {
    std::size_t offset;
    std::size_t size;
    int64_t number;
  };
  struct Job {
    int64_t seq = 0;
    const std::string* source = nullptr;
    LineForm form = LineForm::kAsIs;
    std::string bytes;
    // Where each line stands in `bytes`; none for a run, whose bytes are
    // whole lines with their line ends, the first numbered `firstNumber`.
    std::vector<LineRef> lines;
    int64_t firstNumber = 0;
    std::vector<std::string> held;     // its rows so far, in chunks, while it waits for its turn
    std::string tail;                  // and the last of them, as the lane made them
    std::vector<int64_t> unconverted;  // its lines left as their bytes
    bool direct = false;               // its turn came while it was harvested
    bool done = false;
  };
  // A harvesting thread's lane and the batch it works on.
  struct Hand {
    Hand() = default;
    Hand(const Hand&) = delete;
    Hand& operator=(const Hand&) = delete;
    // The lane may still spill as it goes (a buffer flushed on the way
    // out): with no batch, that goes nowhere.
    ~Hand() {
      job = nullptr;
      lane.reset();
    }
    std::unique_ptr<CHarvestLane> lane;
    Job* job = nullptr;
    // Woken alone when its batch's turn comes or a chunk is free for it.
    std::condition_variable wake;
    const std::string* source = nullptr;
    std::string converted;
    std::string tail;
    // Chunks given with its batch for the rows it holds, used first.
    std::vector<std::string> chunks;
    std::size_t chunksTaken = 0;  // by the batch it works on
    std::size_t chunksUsed = 0;   // by its last batch
    std::size_t rowBytes = 0;     // made from the batch it works on, but for the tail
    std::size_t allowed = 0;      // chunks it may make, counted among those made
  };

  // Whether `size` more bytes of lines fit in flight, with 1/`part` of the
  // room left free. With m_mutex held.
  bool HasRoom(std::size_t size, std::size_t part) const;
  // Whether a worker may begin the next batch handed on. With m_mutex held.
  bool MayTakeBatch() const;
  Job& Gathering();
  void AddLine(std::string_view line, int64_t number, const std::string* source);
  void AddRun(std::string_view lines, int64_t firstNumber, const std::string* source);
  void AddLong(std::string_view line, int64_t number, const std::string* source);
  // Hands the batch gathered to the workers, or harvests it here when no
  // worker runs.
  void Submit();
  // Waits until every batch handed on has been written; rethrows a failure.
  void WaitWritten();
  void RethrowFailure();
  void Fail(std::exception_ptr error);
  bool TryStartWorker();
  static void* WorkerMain(void* engine);
  void WorkerBody();
  void Stop();
  void RunWorker(Hand& hand);
  // The oldest batch queued, taken off the queue for `hand`, with chunks for
  // its rows. With m_mutex held.
  Job& TakeQueued(Hand& hand);
  // Harvests a batch taken off the queue and writes what may be written.
  void HarvestTaken(Hand& hand, Job& job);
  // Marks a harvested batch done, takes back the chunks its hand did not
  // use, and writes what may be written. With m_mutex held by `lock`.
  void Finish(Hand& hand, Job& job, std::unique_lock<std::mutex>& lock);
  // Returns a written batch's chunks to the pool. With m_mutex held.
  void GiveBackChunks(Job& job);
  // Harvests `job` with `hand`'s lane.
  void Harvest(Hand& hand, Job& job);
  // The lane's spill while it harvests `hand.job`.
  void Spill(Hand& hand, std::string_view bytes);
  // Writes what `job` holds (its chunks are given back under the lock).
  void WriteHeld(Job& job);
  // Wakes the lanes waiting whose batch's turn has come, as many of the
  // earliest others as there are free chunks, and an idle worker when a
  // batch may be begun. Called with m_mutex held.
  void WakeWaiting();
  // Lets `lock` go, then wakes the threads the work done under it has made
  // wakes for (m_nWorkWakes, m_bRoomWake).
  void UnlockAndWake(std::unique_lock<std::mutex>& lock);
  // Writes the finished batches whose turn has come. With m_mutex held by
  // `lock`, which it lets go while it writes.
  void DrainLocked(std::unique_lock<std::mutex>& lock);
  // What a written batch tells: its lines left unconverted.
  void Tell(Job& job);
  static void Clear(Job& job);
  void Recycle(std::unique_ptr<Job> job);
  Hand& ReadingHand();
  // The chunks the rows of `job` will likely fill, from the rows the lines
  // have made so far (0 while they make fewer bytes than they have).
  std::size_t LikelyChunks(const Job& job) const;
  // Returns once a batch is queued or the settings' idle spin has passed.
  void SpinForBatch() const;

  CInputDecoder& m_decoder;
  LaneFactory m_makeLane;
  RowSink m_sink;
  HarvestEngineSettings m_settings;
  int m_nMostWorkers;
  std::size_t m_nMostJobs;
  int64_t m_nBytesRead = 0;
  std::unique_ptr<Job> m_gathering;
  std::unique_ptr<Hand> m_readingHand;  // the reading thread's own lane
  std::deque<std::string> m_sourceNames;

  mutable std::mutex m_mutex;  // guards everything below
  std::condition_variable m_work;     // workers: a batch to take, or the end
  std::condition_variable m_room;     // the reading thread: room in flight, or all written
  std::vector<Hand*> m_waiting;       // lanes over the budget, until their turn or a free chunk
  std::vector<std::unique_ptr<Job>> m_inFlight;  // handed on, by seq modulo the bound
  std::vector<std::unique_ptr<Job>> m_spare;
  std::vector<Job*> m_queue;  // handed on, not yet taken (oldest first)
  std::size_t m_queueHead = 0;
  int64_t m_nextSeq = 0;
  int64_t m_nextWrite = 0;
  std::size_t m_nInFlightBytes = 0;
  std::vector<std::string> m_spareChunks;  // the rows held are kept in these
  std::size_t m_nChunks = 0;               // made so far
  std::size_t m_nMostChunks;
  int m_nIdle = 0;
  int m_nSpinning = 0;  // workers looking out for a batch, not yet asleep
  int m_nWorkWakes = 0;     // idle workers to wake once the lock is let go
  bool m_bRoomWake = false;  // the reading thread to wake once the lock is let go
  // Batches queued and not yet taken, for the workers looking out (which
  // read it without the lock).
  std::atomic<std::size_t> m_nQueued{0};
  int m_nWorkers = 0;
  bool m_noMoreWorkers = false;
  bool m_waitingRoom = false;
  bool m_stopping = false;
  bool m_writing = false;  // a thread is writing finished batches
  std::exception_ptr m_failure;
  // Bytes of lines harvested lately and of the rows they made.
  std::atomic<uint64_t> m_nLineBytes{0};
  std::atomic<uint64_t> m_nRowBytes{0};
  std::atomic<bool> m_failed{false};  // m_failure is set, for a look without the lock
  std::vector<std::unique_ptr<Hand>> m_hands;
  std::vector<pthread_t> m_threads;
};

}  // namespace numora
