/*
 * Harvests input on a pool of threads and writes the rows to standard output in input order. The
 * reading side gathers lines into a Job, and Submit numbers it, stores it in a ring of slots and
 * queues it. A worker harvests the job and marks it done; Drain then writes finished jobs by
 * number and keeps their buffers for reuse. The ring limits the batches in flight, so a fast
 * reader waits. The first exception stops the workers and is rethrown to the reading side.
 */
#include "harvest_workers.h"

#include <cstdio>

#include "text_scan.h"

namespace numora::cli {

CHarvestChain::CHarvestChain(Output& out, const RowLayout& layout, const CTelDataBase& forward,
                             const CTelDataBase& reverse, const CHarvestOptions& options)
    : m_lookup(forward, reverse),
      m_printer(out, layout, m_lookup),
      m_rows(&forward.m_Carrier, [this](const CEntryView& row) { m_printer.Take(row); }),
      m_harvester(m_lookup, options) {
  // The list is built after the lookup that fills it, so the two are joined here, before any line
  // is harvested.
  m_lookup.SetResultList(&m_rows);
  if (!layout.IsStoredForm()) {
    m_harvester.SetFieldObserver([this](int32_t index, std::string_view field, std::string_view looked) {
      m_printer.OnField(index, field, looked);
    });
  }
}

namespace {

HarvestThreading g_threading;
std::atomic<int64_t> g_workerStarts{0};

// Thrown inside a worker whose batch is given up because the harvest failed
// elsewhere.
struct Abandoned {};

}  // namespace

// A pool copies these settings when it is built, so a later change does not reach a pool already
// running.
void SetHarvestThreading(const HarvestThreading& threading) { g_threading = threading; }
const HarvestThreading& GetHarvestThreading() { return g_threading; }

int HarvestThreadCount() {
  if (g_threading.threads > 0) return g_threading.threads;
  // The standard library may return 0 here when the count is unknown; one thread is used then.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

int64_t HarvestWorkerStarts() { return g_workerStarts.load(); }

// A worker's own chain, its rows gathered for its batch.
class CHarvestWorkers::Worker {
 public:
  explicit Worker(CHarvestWorkers& pool)
      : m_pool(pool),
        m_out(pool.m_setup.rawCp932, [this](std::string_view bytes) { Take(bytes); }, pool.m_threading.heldOutput),
        m_chain(m_out, pool.m_setup.layout, *pool.m_setup.forward, *pool.m_setup.reverse, pool.m_setup.options) {
    m_out.Reserve(pool.RowsReserved());
  }

  void Harvest(Job& job) {
    m_job = &job;
    // Addresses are compared, not names, so each source needs a string of its own that stays alive
    // and unchanged while the pool works.
    if (job.source != m_source) {
      m_chain.BeginSource(*job.source);
      m_source = job.source;
    }
    const int64_t lines = m_chain.GetLineCount();
    const int64_t numbers = m_chain.GetNumberCount();
    const int64_t rows = m_chain.GetRowCount();
    // No line references means the job came from AddRun: its lines are found here and numbered on
    // from firstNumber, so 101 gives 101, 102, 103.
    if (job.lines.empty()) {
      int64_t number = job.firstNumber;
      text_scan::ForEachEndedLine(job.bytes, [&](std::string_view line) { m_chain.Line(line, number++); });
    } else {
      for (const LineRef& line : job.lines) {
        m_chain.Line(std::string_view(job.bytes.data() + line.offset, line.size), line.number);
      }
    }
    // Some rows are already out, so the rest must follow them now. Flush sends them through Take,
    // which needs m_job, so m_job is cleared only afterwards.
    if (job.direct) {
      m_out.Flush();
    } else {
      m_out.Take(job.out);  // its buffer serves the batch after
    }
    m_job = nullptr;
    m_pool.m_nLines.fetch_add(m_chain.GetLineCount() - lines, std::memory_order_relaxed);
    m_pool.m_nNumbers.fetch_add(m_chain.GetNumberCount() - numbers, std::memory_order_relaxed);
    m_pool.m_nRows.fetch_add(m_chain.GetRowCount() - rows, std::memory_order_relaxed);
  }

  // The batch is given up: what its output still holds goes nowhere.
  void Drop() { m_job = nullptr; }

 private:
  void Take(std::string_view bytes) {
    Job* job = m_job;
    if (job == nullptr) return;
    // The rows held have reached the bound. Every batch before this one is
    // out once its turn comes, and none after it goes out before it is
    // done: its rows may go straight out from then on.
    if (!job->direct && !m_pool.WaitTurn(job->seq)) throw Abandoned{};
    job->direct = true;
    // No lock is needed for this write: Drain stops at this batch until it is marked done, so no
    // other worker writes meanwhile.
    WriteChecked(stdout, bytes);
  }

  CHarvestWorkers& m_pool;
  Job* m_job = nullptr;
  const std::string* m_source = nullptr;
  Output m_out;
  CHarvestChain m_chain;
};

CHarvestWorkers::CHarvestWorkers(const HarvestSetup& setup, int workers)
    : m_setup(setup), m_threading(g_threading), m_nInFlight(kInFlightPerWorker * static_cast<std::size_t>(workers)) {
  // Each worker's row printer writes a header when it is built, which would put one into the
  // output for every worker.
  m_setup.layout.header = false;
  m_slots.resize(m_nInFlight);
  g_workerStarts.fetch_add(1);
  try {
    for (int i = 0; i < workers; ++i) {
      m_threads.emplace_back([this] {
        try {
          Worker worker(*this);
          Run(worker);
        } catch (...) {
          Fail(std::current_exception());
        }
      });
    }
  } catch (...) {
    // The destructor does not run when a constructor throws, and destroying a thread that can
    // still be joined ends the program, so the threads already started are joined first.
    Stop();
    throw;
  }
}

CHarvestWorkers::~CHarvestWorkers() { Stop(); }

// Batches still queued are dropped, so a caller that wants all its rows calls WaitWritten first. A
// second call does no harm, as no threads are left to join.
void CHarvestWorkers::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  for (std::thread& thread : m_threads) {
    if (thread.joinable()) thread.join();
  }
  m_threads.clear();
}

void CHarvestWorkers::Run(Worker& worker) {
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait(lock, [&] { return m_stopping || m_failure || m_queueHead < m_queue.size(); });
      if (m_stopping || m_failure) return;
      job = m_queue[m_queueHead++];
      if (m_queueHead == m_queue.size()) {
        m_queue.clear();
        m_queueHead = 0;
      }
    }
    try {
      worker.Harvest(*job);
    } catch (const Abandoned&) {
      worker.Drop();
      return;
    } catch (...) {
      worker.Drop();
      throw;
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      job->done = true;
    }
    Drain();
  }
}

// Whichever worker finishes the next batch due writes it and the finished ones behind it: with 4
// and 5 done while 3 runs, the end of 3 releases all three. m_writing is taken before m_mutex and
// held throughout to keep the order, while m_mutex is free during the write itself.
void CHarvestWorkers::Drain() {
  const std::lock_guard<std::mutex> writing(m_writing);
  for (;;) {
    Job* job = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_failure || m_nextWrite == m_nextSeq) return;
      job = m_slots[static_cast<std::size_t>(m_nextWrite) % m_nInFlight].get();
      if (!job->done) return;
    }
    // Done and not yet written: no other thread touches it.
    if (!job->out.empty()) WriteChecked(stdout, job->out);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Its buffers serve a later batch: fresh ones would cost page faults
      // for every batch.
      std::unique_ptr<Job>& slot = m_slots[static_cast<std::size_t>(m_nextWrite) % m_nInFlight];
      slot->bytes.clear();
      slot->lines.clear();
      slot->out.clear();
      slot->direct = false;
      // A reused job still marked done would be written before it was harvested.
      slot->done = false;
      m_spare.push_back(std::move(slot));
      ++m_nextWrite;
    }
    m_changed.notify_all();
  }
}

// The queue is first in, first out, so every earlier batch is already with another worker or
// finished, and the turn comes unless the pool stops or fails.
bool CHarvestWorkers::WaitTurn(int64_t seq) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [&] { return m_stopping || m_failure || m_nextWrite == seq; });
  return !m_stopping && !m_failure;
}

void CHarvestWorkers::Fail(std::exception_ptr error) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_failure) m_failure = std::move(error);
  }
  m_changed.notify_all();
}

void CHarvestWorkers::RethrowFailure() {
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    failure = m_failure;
  }
  if (failure) std::rethrow_exception(failure);
}

void CHarvestWorkers::Add(std::string_view line, int64_t lineNumber, const std::string* source) {
  if (m_gathering && !m_gathering->lines.empty() &&
      (m_gathering->source != source || m_gathering->bytes.size() + line.size() > m_threading.batchBytes)) {
    Submit();
  }
  Job& job = Gathering();
  job.source = source;
  // An offset is kept because bytes may move as it grows, which would leave a pointer or view
  // dangling.
  job.lines.push_back(LineRef{job.bytes.size(), line.size(), lineNumber});
  job.bytes.append(line);
}

void CHarvestWorkers::AddRun(std::string_view lines, int64_t firstNumber, const std::string* source) {
  if (lines.empty()) return;
  // Lines gathered so far come before this run in the input, so they get their number first.
  Submit();
  Job& job = Gathering();
  job.source = source;
  job.firstNumber = firstNumber;
  job.bytes.assign(lines);
  Submit();
}

CHarvestWorkers::Job& CHarvestWorkers::Gathering() {
  if (!m_gathering) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_spare.empty()) {
        m_gathering = std::move(m_spare.back());
        m_spare.pop_back();
      }
    }
    if (!m_gathering) {
      m_gathering = std::make_unique<Job>();
      m_gathering->bytes.reserve(m_threading.batchBytes);
      m_gathering->out.reserve(RowsReserved());
    }
  }
  return *m_gathering;
}

void CHarvestWorkers::Submit() {
  if (!m_gathering || (m_gathering->lines.empty() && m_gathering->bytes.empty())) {
    RethrowFailure();
    return;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  // A slot is free once its former batch is written. With 8 slots, batch 12 waits until batch 4 is
  // out, as both use slot 4.
  m_changed.wait(lock, [&] {
    return m_failure || m_nextSeq - m_nextWrite < static_cast<int64_t>(m_nInFlight);
  });
  if (m_failure) {
    // RethrowFailure locks the same mutex, so it must be released first.
    lock.unlock();
    RethrowFailure();
  }
  // The slot takes ownership below, so the pointer for the queue is fetched before the move.
  Job* job = m_gathering.get();
  job->seq = m_nextSeq;
  m_slots[static_cast<std::size_t>(m_nextSeq) % m_nInFlight] = std::move(m_gathering);
  ++m_nextSeq;
  m_queue.push_back(job);
  lock.unlock();
  m_changed.notify_all();
}

void CHarvestWorkers::WaitWritten() {
  Submit();
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_failure || m_nextWrite == m_nextSeq; });
  }
  RethrowFailure();
}

}  // namespace numora::cli
