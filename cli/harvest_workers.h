// numora-cli harvest on several threads: the reading thread decodes and
// numbers the lines and gathers them into batches; each worker harvests a
// batch with a lookup, export stream and row printer of its own into memory;
// the finished batches are written in input order. The dictionaries are
// only read by the workers (every index over them is built when they are
// opened).
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli_common.h"
#include "export_lines.h"
#include "harvest.h"
#include "harvest_rows.h"
#include "number_lookup.h"
#include "row_format.h"
#include "tel_database.h"

namespace numora::cli {

// One harvest's chain: lines looked up over the forward dictionary, their
// rows through an export stream to the row printer and `out`.
class CHarvestChain {
 public:
  CHarvestChain(Output& out, const RowLayout& layout, const CTelDataBase& forward, const CTelDataBase& reverse,
                const CHarvestOptions& options);
  CHarvestChain(const CHarvestChain&) = delete;  // its parts point at each other
  CHarvestChain& operator=(const CHarvestChain&) = delete;

  // A new file (its name as given; "-" for standard input).
  void BeginSource(const std::string& name) { m_printer.BeginSource(name); }
  // One line (CP932) and its number in its file.
  void Line(std::string_view line, int64_t lineNumber) {
    m_printer.BeginLine(lineNumber);
    m_harvester.HarvestLine(line);
  }

  int64_t GetLineCount() const { return m_harvester.GetLineCount(); }
  int64_t GetNumberCount() const { return m_harvester.GetNumberCount(); }
  int64_t GetRowCount() const { return m_rows.GetRowCount(); }

 private:
  CNumberLookup m_lookup;
  CHarvestRows m_printer;
  CExportStream m_rows;
  CHarvester m_harvester;
};

struct HarvestSetup {
  bool rawCp932 = false;
  RowLayout layout;  // its header is the reading thread's
  const CTelDataBase* forward = nullptr;
  const CTelDataBase* reverse = nullptr;
  CHarvestOptions options;
};

// When harvest uses threads, and how.
struct HarvestThreading {
  // Threads harvesting (0: one per core). One means no workers at all.
  int threads = 0;
  // Workers start once this many bytes have been read, or before a file
  // that would pass it: below it a harvest takes a few tens of
  // milliseconds, too little to pay for the threads, and input typed or
  // piped slowly streams out line by line as before.
  int64_t startAfter = 4 << 20;
  // A batch holds about this many bytes of lines; a longer line is the
  // reading thread's to harvest (see WaitWritten), not copied.
  std::size_t batchBytes = 64 * 1024;
  // Rows a batch makes beyond this wait for the batch's turn and are then
  // written as made: a batch of lines full of numbers (each number's first
  // row repeats its line) holds no more than this.
  std::size_t heldOutput = 8 << 20;
};
// The threading of the harvests made afterwards (tests try the paths on
// small input), and the threads a harvest would use.
void SetHarvestThreading(const HarvestThreading& threading);
const HarvestThreading& GetHarvestThreading();
int HarvestThreadCount();
// How many harvests have started workers in this process.
int64_t HarvestWorkerStarts();

class CHarvestWorkers {
 public:

  // Starts `workers` threads. Rows go to standard output.
  CHarvestWorkers(const HarvestSetup& setup, int workers);
  // Stops the workers; batches not yet written are dropped.
  ~CHarvestWorkers();
  CHarvestWorkers(const CHarvestWorkers&) = delete;
  CHarvestWorkers& operator=(const CHarvestWorkers&) = delete;

  // A line for the batch being gathered, from the file `source` names (the
  // string must outlive the workers). The batch is handed on when it is full
  // or from another file.
  void Add(std::string_view line, int64_t lineNumber, const std::string* source);
  // Whole lines, each with its line end as read, the first numbered
  // `firstNumber`: a batch of their own, handed on at once (after the lines
  // gathered one by one). A run should hold no more than a batch.
  void AddRun(std::string_view lines, int64_t firstNumber, const std::string* source);
  // Hands the batch gathered so far to the workers. Waits while as many
  // batches as the bound allows are in flight. Rethrows a worker's failure.
  void Submit();
  // Hands on the batch gathered and waits until every batch has been
  // written: standard output is then the caller's until the next line.
  // Rethrows a worker's failure (an output error, std::bad_alloc).
  void WaitWritten();

  // Totals of the batches harvested so far.
  int64_t GetLineCount() const { return m_nLines.load(std::memory_order_relaxed); }
  int64_t GetNumberCount() const { return m_nNumbers.load(std::memory_order_relaxed); }
  int64_t GetRowCount() const { return m_nRows.load(std::memory_order_relaxed); }

 private:
  struct LineRef {
    std::size_t offset;
    std::size_t size;
    int64_t number;
  };
  struct Job {
    int64_t seq = 0;
    const std::string* source = nullptr;
    std::string bytes;
    // Where each line stands in `bytes`; none for a run, whose bytes are
    // whole lines with their line ends, the first numbered `firstNumber`.
    std::vector<LineRef> lines;
    int64_t firstNumber = 0;
    std::string out;      // its rows, while it waits for its turn
    bool direct = false;  // its turn came while it was harvested: rows go straight out
    bool done = false;
  };
  class Worker;

  // Room made at once for the rows of a batch, which are mostly a few
  // times its lines: a buffer grown step by step would take fresh pages at
  // every step, and the system fills each page on first touch. Untouched
  // room costs nothing.
  std::size_t RowsReserved() const { return std::min(m_threading.batchBytes, m_threading.heldOutput / 8) * 8; }
  // The batch being gathered, a recycled one when there is one.
  Job& Gathering();
  // Ends the workers, whatever they were doing.
  void Stop();
  void Run(Worker& worker);
  // Writes the finished batches whose turn has come, in order.
  void Drain();
  // Waits until batch `seq` is the next to be written; false when the
  // harvest is failing.
  bool WaitTurn(int64_t seq);
  void Fail(std::exception_ptr error);
  void RethrowFailure();

  // Batches in flight for each worker: a few, so that a worker the system
  // stops for a while holds up neither the other workers nor the reading.
  static constexpr std::size_t kInFlightPerWorker = 4;

  HarvestSetup m_setup;
  HarvestThreading m_threading;
  std::size_t m_nInFlight;  // the bound on batches handed on but not written
  std::unique_ptr<Job> m_gathering;

  std::mutex m_mutex;  // guards everything below but the counts
  std::condition_variable m_changed;
  std::vector<std::unique_ptr<Job>> m_slots;  // in flight, by seq modulo their count
  std::vector<std::unique_ptr<Job>> m_spare;  // written, their buffers kept for reuse
  std::vector<Job*> m_queue;                  // handed on, not yet taken (oldest first)
  std::size_t m_queueHead = 0;
  int64_t m_nextSeq = 0;    // the seq of the next batch handed on
  int64_t m_nextWrite = 0;  // the seq of the next batch to be written
  bool m_stopping = false;
  std::exception_ptr m_failure;
  std::mutex m_writing;  // one thread writes finished batches at a time

  std::atomic<int64_t> m_nLines{0};
  std::atomic<int64_t> m_nNumbers{0};
  std::atomic<int64_t> m_nRows{0};
  std::vector<std::thread> m_threads;
};

}  // namespace numora::cli
