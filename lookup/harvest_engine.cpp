#include "harvest_engine.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>

#include "text_scan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace numora {

namespace {

bool FailFromEnvironment() {
  const char* value = std::getenv("NUMORA_FAIL_THREAD_START");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

std::atomic<bool> g_startsFail{FailFromEnvironment()};
std::atomic<int64_t> g_workerStarts{0};
HarvestEngineSettings g_defaults;

// A worker's stack: its lane goes no deeper than a few calls with small
// buffers, and the system's default (8 MB, taken from the address space
// whether used or not) would let an address-space limit stop threads that
// need a fraction of it.
constexpr std::size_t kWorkerStack = std::size_t{1} << 20;

// The buffers a batch keeps for the next one: a batch that once held far
// more (a long line, dense rows) gives its memory back rather than keep it
// for every later batch.
constexpr std::size_t kKeptBuffer = 256 * 1024;

void Shed(std::string& buffer) {
  if (buffer.capacity() > kKeptBuffer) {
    std::string().swap(buffer);
  } else {
    buffer.clear();
  }
}

// Held rows are kept in chunks of this size, made once and used again by
// batch after batch: a buffer grown for each batch would leave each
// worker's allocator holding its largest batch for good.
constexpr std::size_t kChunk = 64 * 1024;

// The chunks free before a lane waiting for one is woken.
constexpr std::size_t kWakeChunks = 8;

// The bytes of lines whose rows tell how many rows the next lines make.
constexpr uint64_t kRecentLines = 4 << 20;

// The most chunks a worker is given with a batch.
constexpr std::size_t kGrantedChunks = 4;

// A pause in a loop that waits on another processor's store.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Thrown inside a lane whose batch is given up because the harvest failed
// elsewhere or is stopping.
struct Abandoned {};

// The CPUs the control group's quota allows (cgroup v2 cpu.max), or 0 when
// there is no quota.
int QuotaCpus() {
  std::ifstream self("/proc/self/cgroup");
  std::string line;
  std::string path;
  while (std::getline(self, line)) {
    if (line.starts_with("0::")) path = line.substr(3);
  }
  if (path.empty() || path.find("..") != std::string::npos) return 0;
  std::ifstream max("/sys/fs/cgroup" + path + "/cpu.max");
  std::string quota;
  long long period = 0;
  if (!(max >> quota >> period) || quota == "max" || period <= 0) return 0;
  char* end = nullptr;
  const long long q = std::strtoll(quota.c_str(), &end, 10);
  if (end == quota.c_str() || q <= 0) return 0;
  return static_cast<int>(std::max<long long>(1, (q + period - 1) / period));
}

}  // namespace

int UsableCpuCount() {
  int count = 0;
  // A large set needs a larger mask: grow it until the call takes it.
  for (int cpus = 1024; cpus <= (1 << 16) && count == 0; cpus *= 4) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    if (::sched_getaffinity(0, size, set) == 0) {
      count = CPU_COUNT_S(size, set);
    } else if (errno != EINVAL) {
      CPU_FREE(set);
      break;
    }
    CPU_FREE(set);
  }
  if (count <= 0) count = static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
  const int quota = QuotaCpus();
  if (quota > 0) count = std::min(count, quota);
  return std::max(count, 1);
}

HarvestEngineSettings DefaultHarvestSettings() { return g_defaults; }
void SetDefaultHarvestSettings(const HarvestEngineSettings& settings) { g_defaults = settings; }

void SetWorkerStartsFail(bool fail) { g_startsFail.store(fail); }
bool WorkerStartsFail() { return g_startsFail.load(); }
int64_t HarvestWorkerStarts() { return g_workerStarts.load(); }

CHarvestEngine::CHarvestEngine(CInputDecoder& decoder, LaneFactory lanes, RowSink sink,
                               const HarvestEngineSettings& settings)
    : m_decoder(decoder), m_makeLane(std::move(lanes)), m_sink(std::move(sink)), m_settings(settings) {
  m_settings.batchBytes = std::max<std::size_t>(m_settings.batchBytes, 1);
  const int threads = m_settings.threads > 0 ? m_settings.threads : UsableCpuCount();
  // One thread is the reading thread alone: a worker beside it would only
  // take turns with it.
  m_nMostWorkers = threads >= 2 ? threads : 0;
  // A few batches for each worker, so that one the system stops for a while
  // holds up neither the others nor the reading.
  m_nMostJobs = static_cast<std::size_t>(2 * m_nMostWorkers + 2);
  m_inFlight.resize(m_nMostJobs);
  m_nMostChunks = std::max<std::size_t>(m_settings.heldBytes / kChunk, 1);
  m_threads.reserve(static_cast<std::size_t>(m_nMostWorkers));
  m_queue.reserve(m_nMostJobs);  // never more are queued: handing a batch on allocates nothing
}

CHarvestEngine::~CHarvestEngine() { Stop(); }

int CHarvestEngine::GetWorkerCount() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_nWorkers;
}

void CHarvestEngine::Stop() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    WakeWaiting();
  }
  m_work.notify_all();
  m_room.notify_all();
  for (const pthread_t thread : m_threads) ::pthread_join(thread, nullptr);
  m_threads.clear();
}

ReadEnd CHarvestEngine::Read(const std::string& name, int fd, const CTextReader::PieceHandler& onPiece) {
  // Each source its own name, kept while the engine lives: batches and lanes
  // tell sources apart by it, even when two have the same name.
  m_sourceNames.push_back(name);
  const std::string* source = &m_sourceNames.back();
  CTextReader reader(m_decoder, [&](std::string_view line, int64_t number) {
    if (line.size() > m_settings.longestCopied) {
      AddLong(line, number, source);
    } else {
      AddLine(line, number, source);
    }
  });
  reader.SetRunSink([&](std::string_view run, int64_t first) { AddRun(run, first, source); }, m_settings.batchBytes);
  const int64_t before = m_nBytesRead;
  reader.SetPieceHandler([&](std::size_t bytes) {
    m_nBytesRead = before + reader.GetBytesRead();
    // The lines of a piece wait for no later read: input that comes slowly
    // gives its rows as it comes.
    Submit();
    if (onPiece) onPiece(bytes);
  });
  ReadEnd end;
  try {
    end = reader.Read(fd);
    m_nBytesRead = before + reader.GetBytesRead();
    // A failed read ends the source where it failed: its unfinished last
    // line is not harvested.
    if (end.how != ReadEnd::How::kReadError) reader.Finish();
    WaitWritten();
  } catch (...) {
    // The rows of the lines read before the failure still go out, as they
    // would have one by one.
    try {
      WaitWritten();
    } catch (...) {
    }
    throw;
  }
  return end;
}

CHarvestEngine::Job& CHarvestEngine::Gathering() {
  if (!m_gathering) {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_spare.empty()) {
        m_gathering = std::move(m_spare.back());
        m_spare.pop_back();
      }
    }
    if (!m_gathering) {
      m_gathering = std::make_unique<Job>();
      m_gathering->bytes.reserve(m_settings.batchBytes);
    }
  }
  return *m_gathering;
}

void CHarvestEngine::AddLine(std::string_view line, int64_t number, const std::string* source) {
  if (m_gathering && !m_gathering->lines.empty() &&
      (m_gathering->source != source || m_gathering->bytes.size() + line.size() > m_settings.batchBytes)) {
    Submit();
  }
  const LineForm form = m_decoder.FormOf(line);
  Job& job = Gathering();
  job.source = source;
  job.form = form;  // the lines before it were ASCII, which any form passes
  job.lines.push_back(LineRef{job.bytes.size(), line.size(), number});
  job.bytes.append(line);
}

void CHarvestEngine::AddRun(std::string_view lines, int64_t firstNumber, const std::string* source) {
  if (lines.empty()) return;
  Submit();
  if (lines.size() > m_settings.longestCopied) {
    // A run this long is one line (runs are cut at a batch's size).
    text_scan::ForEachEndedLine(lines, [&](std::string_view line) { AddLong(line, firstNumber++, source); });
    return;
  }
  const LineForm form = m_decoder.FormOf(lines);
  Job& job = Gathering();
  job.source = source;
  job.form = form;
  job.firstNumber = firstNumber;
  job.bytes.assign(lines);
  Submit();
}

void CHarvestEngine::AddLong(std::string_view line, int64_t number, const std::string* source) {
  Submit();
  WaitWritten();
  Hand& hand = ReadingHand();
  if (hand.source != source) {
    hand.lane->BeginSource(*source);
    hand.source = source;
  }
  bool unconverted = false;
  const std::string_view text = CInputDecoder::Decode(m_decoder.FormOf(line), line, hand.converted, unconverted);
  Job direct;
  direct.direct = true;
  hand.job = &direct;
  try {
    hand.lane->Line(text, number);
    hand.lane->EndBatch(hand.tail);
    Spill(hand, hand.tail);
  } catch (...) {
    hand.job = nullptr;
    hand.tail.clear();
    throw;
  }
  hand.job = nullptr;
  Shed(hand.tail);
  Shed(hand.converted);
  if (unconverted) m_decoder.NoteUnconverted(number);
}

CHarvestEngine::Hand& CHarvestEngine::ReadingHand() {
  if (!m_readingHand) {
    m_readingHand = std::make_unique<Hand>();
    Hand* hand = m_readingHand.get();
    m_readingHand->lane = m_makeLane([this, hand](std::string_view bytes) { Spill(*hand, bytes); });
  }
  return *m_readingHand;
}

void CHarvestEngine::Submit() {
  RethrowFailure();
  if (!m_gathering || (m_gathering->lines.empty() && m_gathering->bytes.empty())) return;
  std::unique_ptr<Job> job = std::move(m_gathering);
  const std::size_t size = job->bytes.size();
  bool workers = false;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A batch far from full while no worker runs is the first lines of
    // small or slow input: not worth a thread. (Runs end at the last line
    // end that fits, so a full one is a little short of the size.) The
    // first batch is harvested here in any case: its rows tell whether the
    // lines are worth workers at all.
    // Its rows would fill the budget for held rows by themselves (lines of
    // hundreds of numbers): workers would only wait by turns and copy the
    // rows once more. It is harvested here, straight out, once the batches
    // before it are, and starts no worker.
    const bool alone = m_nMostWorkers > 0 && LikelyChunks(*job) >= std::max<std::size_t>(m_nMostChunks / 2, 1);
    const bool start = !alone && m_nMostWorkers > 0 && !m_noMoreWorkers && m_nIdle + m_nSpinning == 0 &&
                       m_nWorkers < m_nMostWorkers &&
                       (m_nWorkers > 0 || (size >= m_settings.batchBytes / 2 &&
                                           m_nLineBytes.load(std::memory_order_relaxed) > 0));
    if (start) {
      lock.unlock();
      TryStartWorker();
      lock.lock();
    }
    workers = m_nWorkers > 0;
    if (workers && alone) {
      lock.unlock();
      WaitWritten();
      workers = false;
    }
    while (workers && !HasRoom(size, 1) && !m_failure && !m_stopping) {
      if (MayTakeBatch()) {
        // Rather than sleep until the workers make room, this thread
        // harvests the oldest batch handed on itself: the batches queued
        // meanwhile keep the workers busy, so that none of them sleeps and
        // has to be woken again, which costs more than a batch's reading.
        if (!m_readingHand) {
          lock.unlock();
          ReadingHand();
          lock.lock();
          continue;
        }
        Job& taken = TakeQueued(*m_readingHand);
        lock.unlock();
        try {
          HarvestTaken(*m_readingHand, taken);
        } catch (const Abandoned&) {
          // The harvest failed elsewhere: that failure is rethrown below.
        } catch (...) {
          // The batch will never be done: the workers and the waits stop.
          Fail(std::current_exception());
          throw;
        }
        lock.lock();
        continue;
      }
      // Woken once half the room is free, not for every batch written: each
      // wake-up costs the time the system takes to run this thread again,
      // which would otherwise be spent for every batch.
      m_waitingRoom = true;
      m_room.wait(lock, [&] { return m_failure || m_stopping || HasRoom(size, 2); });
      m_waitingRoom = false;
    }
    if (workers) {
      if (!m_failure && !m_stopping) {
        // Queued first: a batch counted in flight and never queued would be
        // waited for for ever, were the queue to fail to grow.
        m_queue.push_back(job.get());
        m_nQueued.store(m_queue.size() - m_queueHead, std::memory_order_release);
        job->seq = m_nextSeq++;
        m_nInFlightBytes += size;
        m_inFlight[static_cast<std::size_t>(job->seq) % m_nMostJobs] = std::move(job);
        // The next batch's buffers while the lock is held anyway.
        if (!m_spare.empty()) {
          m_gathering = std::move(m_spare.back());
          m_spare.pop_back();
        }
        // A worker looking out takes the batch without being woken.
        if (m_nIdle > 0 && m_queue.size() - m_queueHead > static_cast<std::size_t>(m_nSpinning)) {
          lock.unlock();
          m_work.notify_one();
        }
        return;
      }
    }
  }
  if (workers) {
    RethrowFailure();
    return;
  }
  // No worker runs, so no batch is in flight: this one is written now.
  Hand& hand = ReadingHand();
  job->direct = true;
  try {
    Harvest(hand, *job);
  } catch (...) {
    hand.job = nullptr;
    throw;
  }
  Tell(*job);
  Recycle(std::move(job));
}

namespace {

// glibc gives each thread that allocates a malloc arena of its own, and
// each arena reserves 64 MB of address space at once. Under a limit on the
// address space (ulimit -v, prlimit --as) one worker's reservation can
// leave the rest of the harvest without room, where the process would fit
// many times over. So under such a limit the workers share the one arena
// the program started with.
void ShareArenasUnderAnAddressLimit() {
#if defined(__GLIBC__)
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) ::mallopt(M_ARENA_MAX, 1);
  });
#endif
}

}  // namespace

bool CHarvestEngine::TryStartWorker() {
  ShareArenasUnderAnAddressLimit();
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nWorkers;
  }
  int error = EAGAIN;
  if (!g_startsFail.load()) {
    pthread_attr_t attr;
    error = ::pthread_attr_init(&attr);
    if (error == 0) {
      ::pthread_attr_setstacksize(&attr, kWorkerStack);
      pthread_t thread;
      error = ::pthread_create(&thread, &attr, &CHarvestEngine::WorkerMain, this);
      ::pthread_attr_destroy(&attr);
      if (error == 0) {
        m_threads.push_back(thread);  // reserved for the most workers
        g_workerStarts.fetch_add(1);
        return true;
      }
    }
  }
  // The system will not start another thread (a limit on threads or on the
  // address space): the harvest goes on with the workers it has, or on this
  // thread alone. That is no failure of the harvest.
  const std::lock_guard<std::mutex> lock(m_mutex);
  --m_nWorkers;
  m_noMoreWorkers = true;
  return false;
}

void* CHarvestEngine::WorkerMain(void* engine) {
  static_cast<CHarvestEngine*>(engine)->WorkerBody();
  return nullptr;
}

void CHarvestEngine::WorkerBody() {
  try {
    Hand hand;
    hand.lane = m_makeLane([this, &hand](std::string_view bytes) { Spill(hand, bytes); });
    RunWorker(hand);
  } catch (...) {
    Fail(std::current_exception());
  }
}

void CHarvestEngine::RunWorker(Hand& hand) {
  // One lock for each batch: the batch harvested is marked done, what may
  // be written is written, and the next batch is taken, all in one go. Each
  // taking of the lock is a chance to wait for it, and with many workers a
  // wait is a sleep and a wake-up.
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (!m_stopping && !m_failure && !MayTakeBatch() && m_settings.idleSpin.count() > 0) {
      // Looks out for the next batch a moment before sleeping: waking a
      // sleeping thread costs the thread that hands the batch on more than
      // the batch's reading, and on a virtual machine far more.
      ++m_nSpinning;
      UnlockAndWake(lock);
      SpinForBatch();
      lock.lock();
      --m_nSpinning;
    } else if (m_nWorkWakes > 0 || m_bRoomWake) {
      UnlockAndWake(lock);
      lock.lock();
      continue;
    }
    ++m_nIdle;
    m_work.wait(lock, [&] { return m_stopping || m_failure || MayTakeBatch(); });
    --m_nIdle;
    if (m_stopping || m_failure) return;
    Job& job = TakeQueued(hand);
    UnlockAndWake(lock);
    try {
      Harvest(hand, job);
    } catch (const Abandoned&) {
      hand.job = nullptr;
      return;
    } catch (...) {
      hand.job = nullptr;
      throw;
    }
    lock.lock();
    Finish(hand, job, lock);
  }
}

CHarvestEngine::Job& CHarvestEngine::TakeQueued(Hand& hand) {
  Job* job = m_queue[m_queueHead++];
  if (m_queueHead == m_queue.size()) {
    m_queue.clear();
    m_queueHead = 0;
  }
  m_nQueued.store(m_queue.size() - m_queueHead, std::memory_order_relaxed);
  // The chunks its rows are likely to fill come with it, so that they are
  // held without taking the lock again; those it does not use come back
  // when the batch is done. Chunks not yet made are allowed rather than
  // made here, under the lock.
  if (m_waiting.empty() && job->seq != m_nextWrite) {
    std::size_t want = std::max(LikelyChunks(*job), std::min(hand.chunksUsed, kGrantedChunks));
    while (want > 0 && !m_spareChunks.empty()) {
      hand.chunks.push_back(std::move(m_spareChunks.back()));
      m_spareChunks.pop_back();
      --want;
    }
    const std::size_t made = std::min(want, m_nMostChunks - m_nChunks);
    m_nChunks += made;
    hand.allowed += made;
  }
  return *job;
}

void CHarvestEngine::Finish(Hand& hand, Job& job, std::unique_lock<std::mutex>& lock) {
  job.done = true;
  for (std::string& chunk : hand.chunks) m_spareChunks.push_back(std::move(chunk));
  hand.chunks.clear();
  m_nChunks -= hand.allowed;
  hand.allowed = 0;
  DrainLocked(lock);
}

void CHarvestEngine::HarvestTaken(Hand& hand, Job& job) {
  try {
    Harvest(hand, job);
  } catch (...) {
    hand.job = nullptr;
    throw;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  Finish(hand, job, lock);
  UnlockAndWake(lock);
}

void CHarvestEngine::UnlockAndWake(std::unique_lock<std::mutex>& lock) {
  const int work = std::exchange(m_nWorkWakes, 0);
  const bool room = std::exchange(m_bRoomWake, false);
  lock.unlock();
  for (int i = 0; i < work; ++i) m_work.notify_one();
  if (room) m_room.notify_one();
}

void CHarvestEngine::SpinForBatch() const {
  const auto until = std::chrono::steady_clock::now() + m_settings.idleSpin;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (m_nQueued.load(std::memory_order_acquire) > 0) return;
      CpuRelax();
    }
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

void CHarvestEngine::Harvest(Hand& hand, Job& job) {
  hand.job = &job;
  hand.chunksTaken = 0;
  hand.rowBytes = 0;
  if (job.source != hand.source) {
    hand.lane->BeginSource(*job.source);
    hand.source = job.source;
  }
  CHarvestLane& lane = *hand.lane;
  const auto line = [&](std::string_view raw, int64_t number) {
    bool unconverted = false;
    const std::string_view text = CInputDecoder::Decode(job.form, raw, hand.converted, unconverted);
    if (unconverted) job.unconverted.push_back(number);
    lane.Line(text, number);
  };
  if (job.lines.empty()) {
    int64_t number = job.firstNumber;
    text_scan::ForEachEndedLine(job.bytes, [&](std::string_view raw) { line(raw, number++); });
  } else {
    for (const LineRef& ref : job.lines) line(std::string_view(job.bytes.data() + ref.offset, ref.size), ref.number);
  }
  lane.EndBatch(hand.tail);
  if (job.direct) {
    Spill(hand, hand.tail);
    hand.tail.clear();
  } else {
    // The last rows, less than the lane's own buffer, go with the batch as
    // they are, without a copy or the lock: their buffer is the one the
    // lane takes back for its next batch.
    job.tail.swap(hand.tail);
    hand.tail.clear();
  }
  hand.chunksUsed = hand.chunksTaken;
  m_nRowBytes.fetch_add(hand.rowBytes + job.tail.size(), std::memory_order_relaxed);
  if (m_nLineBytes.fetch_add(job.bytes.size(), std::memory_order_relaxed) > kRecentLines) {
    // The recent lines count the most: the file may change its kind of
    // lines. (A count lost to another thread's meanwhile matters little.)
    m_nLineBytes.store(m_nLineBytes.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
    m_nRowBytes.store(m_nRowBytes.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
  }
  hand.job = nullptr;
}

void CHarvestEngine::Spill(Hand& hand, std::string_view bytes) {
  Job* job = hand.job;
  if (job == nullptr) return;
  hand.rowBytes += bytes.size();
  while (!bytes.empty()) {
    if (job->direct) {
      m_sink(bytes);
      return;
    }
    if (!job->held.empty() && job->held.back().size() < kChunk) {
      // The batch is this thread's alone until it is done.
      std::string& last = job->held.back();
      const std::size_t n = std::min(kChunk - last.size(), bytes.size());
      last.append(bytes.data(), n);
      bytes.remove_prefix(n);
      continue;
    }
    ++hand.chunksTaken;
    if (!hand.chunks.empty()) {
      job->held.push_back(std::move(hand.chunks.back()));
      hand.chunks.pop_back();
      continue;
    }
    if (hand.allowed > 0) {
      std::string chunk;
      chunk.reserve(kChunk);
      --hand.allowed;  // counted among those made when it was allowed
      job->held.push_back(std::move(chunk));
      continue;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      if (m_failure || m_stopping) throw Abandoned{};
      if (m_nextWrite == job->seq) {
        // Every batch before this one is out, and none after it goes out
        // before it is done: its rows go straight out from here on.
        job->direct = true;
        lock.unlock();
        WriteHeld(*job);
        lock.lock();
        GiveBackChunks(*job);
        UnlockAndWake(lock);
        break;
      }
      if (!m_spareChunks.empty()) {
        job->held.push_back(std::move(m_spareChunks.back()));
        m_spareChunks.pop_back();
        break;
      }
      if (m_nChunks < m_nMostChunks) {
        ++m_nChunks;
        lock.unlock();
        std::string chunk;
        chunk.reserve(kChunk);
        job->held.push_back(std::move(chunk));
        break;
      }
      m_waiting.push_back(&hand);
      hand.wake.wait(lock);
      m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &hand));
    }
  }
}

std::size_t CHarvestEngine::LikelyChunks(const Job& job) const {
  const uint64_t lines = m_nLineBytes.load(std::memory_order_relaxed);
  const uint64_t rows = m_nRowBytes.load(std::memory_order_relaxed);
  if (lines == 0 || rows <= lines) return 0;
  // As many rows for its size as the lines so far made for theirs; the last
  // of them stay in the lane's buffer.
  const long double likely =
      static_cast<long double>(job.bytes.size()) * static_cast<long double>(rows) / static_cast<long double>(lines);
  return static_cast<std::size_t>(std::min<long double>(likely / kChunk, static_cast<long double>(m_nMostChunks)));
}

bool CHarvestEngine::HasRoom(std::size_t size, std::size_t part) const {
  const std::size_t jobs = static_cast<std::size_t>(m_nextSeq - m_nextWrite);
  if (jobs == 0) return true;  // a batch larger than the bound goes alone
  return jobs * part < m_nMostJobs + (part - 1) && (m_nInFlightBytes + size) * part <= m_settings.inFlightBytes;
}

bool CHarvestEngine::MayTakeBatch() const {
  if (m_queueHead == m_queue.size()) return false;
  // While the held rows fill their budget, a batch begun now would soon wait
  // halfway: only the batch whose turn it is, which writes straight out,
  // is begun then. So rows that outweigh their lines (a line of hundreds
  // of numbers) keep as many threads busy as the budget feeds.
  const Job& next = *m_queue[m_queueHead];
  if (next.seq == m_nextWrite) return true;
  // Begun only when the chunks free can hold the rows it is likely to make:
  // with rows that outweigh their lines, more batches begun would only take
  // the chunks from each other and wait by turns.
  const std::size_t need = std::max(std::min<std::size_t>(kWakeChunks, m_nMostChunks), LikelyChunks(next));
  return m_spareChunks.size() + (m_nMostChunks - m_nChunks) >= need;
}

void CHarvestEngine::WakeWaiting() {
  // Told once the lock is let go (UnlockAndWake): a thread woken while it
  // is held would only wake to wait for it.
  if (m_nIdle > m_nWorkWakes && MayTakeBatch()) ++m_nWorkWakes;
  if (m_waiting.empty()) return;
  if (m_failure || m_stopping) {
    for (Hand* hand : m_waiting) hand->wake.notify_one();
    return;
  }
  // The earliest batches first: the one whose turn it is never waits long,
  // and the others take the chunks in the order they will be written.
  std::sort(m_waiting.begin(), m_waiting.end(), [](const Hand* a, const Hand* b) { return a->job->seq < b->job->seq; });
  // A lane woken for a chunk or two would soon wait again: each is woken
  // for a few, which also keeps the wake-ups few when rows are plenty.
  const std::size_t grant = std::min<std::size_t>(kWakeChunks, m_nMostChunks);
  std::size_t free = m_spareChunks.size() + (m_nMostChunks - m_nChunks);
  for (Hand* hand : m_waiting) {
    if (hand->job->seq == m_nextWrite) {
      hand->wake.notify_one();
    } else if (free >= grant) {
      free -= grant;
      hand->wake.notify_one();
    }
  }
}

void CHarvestEngine::WriteHeld(Job& job) {
  for (const std::string& chunk : job.held) m_sink(chunk);
  if (!job.tail.empty()) m_sink(job.tail);
  job.tail.clear();
}

void CHarvestEngine::GiveBackChunks(Job& job) {
  if (job.held.empty()) return;
  for (std::string& chunk : job.held) {
    chunk.clear();
    m_spareChunks.push_back(std::move(chunk));
  }
  job.held.clear();
  WakeWaiting();
}

void CHarvestEngine::DrainLocked(std::unique_lock<std::mutex>& lock) {
  if (m_writing) return;  // the thread writing takes this batch too (it looks again under the lock)
  m_writing = true;
  for (;;) {
    Job* job = m_nextWrite < m_nextSeq ? m_inFlight[static_cast<std::size_t>(m_nextWrite) % m_nMostJobs].get()
                                       : nullptr;
    if (m_failure || job == nullptr || !job->done) break;
    lock.unlock();
    // Done and not yet written: no other thread touches it.
    try {
      WriteHeld(*job);
      Tell(*job);
    } catch (...) {
      lock.lock();
      m_writing = false;
      lock.unlock();
      throw;
    }
    lock.lock();
    GiveBackChunks(*job);
    m_nInFlightBytes -= job->bytes.size();

    std::unique_ptr<Job>& slot = m_inFlight[static_cast<std::size_t>(m_nextWrite) % m_nMostJobs];
    ++m_nextWrite;
    std::unique_ptr<Job> written = std::move(slot);
    Clear(*written);
    m_spare.push_back(std::move(written));
    if ((m_waitingRoom && HasRoom(0, 2)) || m_nextWrite == m_nextSeq) m_bRoomWake = true;
    WakeWaiting();
  }
  m_writing = false;
}

void CHarvestEngine::Tell(Job& job) {
  for (const int64_t number : job.unconverted) m_decoder.NoteUnconverted(number);
}

void CHarvestEngine::Clear(Job& job) {
  Shed(job.bytes);
  Shed(job.tail);
  job.held.clear();  // empty once written
  job.lines.clear();
  job.unconverted.clear();
  job.direct = false;
  job.done = false;
}

void CHarvestEngine::Recycle(std::unique_ptr<Job> job) {
  Clear(*job);
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_spare.push_back(std::move(job));
}

void CHarvestEngine::WaitWritten() {
  Submit();
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_waitingRoom = true;
    m_room.wait(lock, [&] { return m_failure || m_stopping || m_nextWrite == m_nextSeq; });
    m_waitingRoom = false;
  }
  RethrowFailure();
}

void CHarvestEngine::Fail(std::exception_ptr error) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_failure) {
      m_failure = std::move(error);
      m_failed.store(true, std::memory_order_release);
    }
    WakeWaiting();
  }
  m_work.notify_all();
  m_room.notify_all();
}

void CHarvestEngine::RethrowFailure() {
  // Asked for every batch: the lock, which the workers take often, only
  // once there is a failure to take.
  if (!m_failed.load(std::memory_order_acquire)) return;
  std::exception_ptr failure;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    failure = m_failure;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace numora
