#include "forms/BrowseAhead.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "files/PlatformFile.h"
#include "table/dBaseFile.h"

namespace {

// Records are read together when the bytes between them are fewer than
// this (reading them costs less than another read), up to MaxTogether bytes.
constexpr int64_t CloseBytes = 4096;
constexpr int64_t MaxTogether = 65536;
// The bytes a stretch holds at most, for tables of long records.
constexpr int64_t MaxStretchBytes = 1 << 20;
constexpr int64_t MinStretch = 24;  // more than a window's rows
// Set as a job's next read to stop it: no read is begun after it.
constexpr std::size_t Stopped = std::numeric_limits<std::size_t>::max() / 2;

int64_t StretchRecords(const dBaseFile& Table) {
  return std::clamp<int64_t>(MaxStretchBytes / std::max(1, Table.RecordLength), MinStretch, RecordsAhead::Span);
}

}  // namespace

// The reads of one stretch. The program's thread plans it whole; then the
// worker, and the program's thread too when it needs the stretch, take its
// reads one by one (Next) until none is left. Busy counts the reads being
// made, so that whoever stops the job knows when nothing writes into Into
// any more; Good counts those that delivered every byte.
struct RecordsAhead::Job {
  FileEnv* Files = nullptr;
  int Handle = -1;
  int64_t Header = 0;
  int64_t Length = 0;
  std::vector<std::pair<int32_t, std::size_t>> Missing;  // record, slot in Into; by record
  std::vector<std::size_t> Groups;  // where each read begins in Missing, then Missing's size
  Stretch Into;
  std::atomic<std::size_t> Next{0};
  std::atomic<std::size_t> Good{0};
  std::atomic<int> Busy{0};
  std::atomic<std::size_t> ByWorker{0};  // reads the worker made

  std::size_t Reads() const { return Groups.size() - 1; }
  int64_t Offset(std::size_t I) const { return Header + static_cast<int64_t>(Missing[I].first - 1) * Length; }

  bool Read(std::size_t Group, std::vector<uint8_t>& Scratch) {
    const std::size_t a = Groups[Group], e = Groups[Group + 1];
    const int64_t first = Offset(a);
    Scratch.resize(static_cast<std::size_t>(Offset(e - 1) + Length - first));
    std::size_t done = 0;
    if (Files->Read(Handle, first, Scratch.data(), Scratch.size(), done) != 0 || done != Scratch.size()) return false;
    const auto length = static_cast<std::size_t>(Length);
    for (std::size_t i = a; i < e; ++i)
      std::copy_n(Scratch.begin() + (Offset(i) - first), length,
                  Into.Bytes.begin() + static_cast<std::ptrdiff_t>(Missing[i].second * length));
    return true;
  }

  // Takes reads until none is left. A read is taken only once Busy counts
  // it, so Busy is 0 only when no read is being made.
  void Work(std::vector<uint8_t>& Scratch, bool Worker) {
    const std::size_t reads = Reads();
    for (;;) {
      Busy.fetch_add(1);
      const std::size_t g = Next.fetch_add(1);
      if (g < reads && Read(g, Scratch)) Good.fetch_add(1);
      if (g < reads && Worker) ByWorker.fetch_add(1);
      Busy.fetch_sub(1);
      if (g >= reads) return;
    }
  }

  // No read begins any more; returns when those begun are made.
  void Stop() {
    Next.store(Stopped);
    while (Busy.load() != 0) std::this_thread::yield();
  }

  bool Whole() const { return Good.load() == Reads(); }
};

namespace {

// The one thread, for the whole program, that makes the reads handed to it
// (a job it has not begun when another comes is left to its owner, which
// reads it itself). Made once and never ended (it sleeps when idle), so
// that no grid pays for making a thread and the program's end does not
// wait for it.
//
// Handing work to another thread can take long: waking one that sleeps
// costs hundreds of microseconds on a virtual machine, more than the reads
// it is to make, so after a job the worker waits awake (yielding) for the
// next one for a while; a page on after a page on asks for the next stretch
// within it. And a worker on the program thread's own processor runs only
// when that thread waits, which it does not while keys come: it is then
// moved off that processor (the first seen doing it moves).
class AheadWorker {
 public:
  static AheadWorker& Get() {
    static AheadWorker* worker = new AheadWorker();
    return *worker;
  }
  void Post(std::shared_ptr<RecordsAhead::Job> Job) {
    const int here = sched_getcpu();
    poster_.store(here);
    // Kept off the poster's processor before it is woken too: a thread
    // woken there waits for the program's thread to give it way.
    if (here >= 0 && (here == cpu_.load() || here != avoided_.load())) Avoid(here);
    {
      std::lock_guard<std::mutex> hold(lock_);
      job_ = std::move(Job);
      posted_.store(true);
    }
    wake_.notify_one();
  }

 private:
  static constexpr std::chrono::microseconds Awake{2000};
  static constexpr std::chrono::microseconds Share{20};

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  AheadWorker() {
    CPU_ZERO(&allowed_);
    if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) CPU_ZERO(&allowed_);
    // The thread starts with every signal blocked: they go to the program's
    // thread, as before there was a worker.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread t([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    thread_ = t.native_handle();
    t.detach();
  }

  // The worker on the processors it may use but Cpu.
  void Avoid(int Cpu) {
    if (Cpu >= CPU_SETSIZE || !CPU_ISSET(Cpu, &allowed_) || CPU_COUNT(&allowed_) < 2) return;
    cpu_set_t set = allowed_;
    CPU_CLR(Cpu, &set);
    if (pthread_setaffinity_np(thread_, sizeof set, &set) == 0) avoided_.store(Cpu);
  }

  void Run() {
    pthread_setname_np(pthread_self(), "rovana-ahead");  // as top and the debugger show it
    std::vector<uint8_t> scratch;
    for (;;) {
      // Awake: the processor paused between looks (a system call each
      // time would weigh on a processor that shares its core), given up
      // now and then to whatever else waits for it.
      const auto until = std::chrono::steady_clock::now() + Awake;
      for (auto yield = std::chrono::steady_clock::now() + Share; !posted_.load();) {
        for (int i = 0; i < 64 && !posted_.load(); ++i) Pause();
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) break;
        if (now >= yield) {
          cpu_.store(sched_getcpu());
          std::this_thread::yield();
          yield = now + Share;
        }
      }
      std::shared_ptr<RecordsAhead::Job> job;
      {
        std::unique_lock<std::mutex> hold(lock_);
        cpu_.store(-1);
        wake_.wait(hold, [this] { return job_ != nullptr; });
        job.swap(job_);
        posted_.store(false);
      }
      const int here = sched_getcpu();
      cpu_.store(here);
      if (here >= 0 && here == poster_.load()) Avoid(here);
      job->Work(scratch, true);
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::shared_ptr<RecordsAhead::Job> job_;
  std::atomic<bool> posted_{false};
  std::atomic<int> cpu_{-1};     // the worker's processor while awake, else -1
  std::atomic<int> poster_{-1};  // the processor of the last Post
  std::atomic<int> avoided_{-1}; // the processor the worker is kept off
  cpu_set_t allowed_;            // the program's processors
  pthread_t thread_{};
};

}  // namespace

RecordsAhead::RecordsAhead(bool Worker) : worker_(Worker) {}

RecordsAhead::~RecordsAhead() {
  if (job_) job_->Stop();
}

void RecordsAhead::Clear() {
  if (job_) job_->Stop();
  job_.reset();
  reading_ = -1;
  for (Stretch& s : slots_) s = Stretch{};
}

int RecordsAhead::Holding(const dBaseFile& Table, const RecordList& List, int64_t Place) const {
  const auto length = static_cast<std::size_t>(Table.RecordLength);
  for (int s = 0; s < Slots; ++s) {
    const Stretch& t = slots_[s];
    if (s == reading_ || !t.Valid || t.Writes != Table.DataFile.Writes || Place < t.From || Place >= t.From + t.Count ||
        t.Bytes.size() != t.Numbers.size() * length)
      continue;
    if (t.Numbers[static_cast<std::size_t>(Place - t.From)] == List[static_cast<std::size_t>(Place)]) return s;
  }
  return -1;
}

int RecordsAhead::Spare(const dBaseFile& Table, int64_t Near, int Keep) const {
  int spare = -1;
  int64_t farthest = -1;
  for (int s = 0; s < Slots; ++s) {
    if (s == Keep || s == reading_) continue;
    const Stretch& t = slots_[s];
    if (!t.Valid || t.Writes != Table.DataFile.Writes) return s;
    const int64_t distance = t.From > Near ? t.From - Near : Near - t.From;
    if (distance > farthest) spare = s, farthest = distance;
  }
  return spare;
}

// The records the stretch held already are copied; the others are listed
// to be read by file offset past the file layer's buffer (the buffer stays
// as the table's walks left it), records close together in one read. Writes
// go to the file at once, so the file's bytes are the table's.
std::shared_ptr<RecordsAhead::Job> RecordsAhead::Plan(const dBaseFile& Table, const RecordList& List, int64_t From,
                                                      int64_t Count) {
  auto job = std::make_shared<Job>();
  job->Files = &TheFileEnv();
  job->Handle = Table.DataFile.Handle;
  job->Header = Table.HeaderLength;
  job->Length = Table.RecordLength;
  const auto length = static_cast<std::size_t>(Table.RecordLength);
  const auto n = static_cast<std::size_t>(Count);
  Stretch& into = job->Into;
  into.From = From;
  into.Count = Count;
  into.Writes = Table.DataFile.Writes;
  into.Numbers.resize(n);
  into.Bytes.resize(n * length);
  for (std::size_t i = 0; i < n; ++i) {
    const int64_t place = From + static_cast<int64_t>(i);
    into.Numbers[i] = List[static_cast<std::size_t>(place)];
    if (const int s = Holding(Table, List, place); s >= 0) {
      const Stretch& held = slots_[s];
      std::copy_n(held.Bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(place - held.From) * length),
                  length, into.Bytes.begin() + static_cast<std::ptrdiff_t>(i * length));
    } else {
      job->Missing.emplace_back(into.Numbers[i], i);
    }
  }
  std::sort(job->Missing.begin(), job->Missing.end());
  const auto size = static_cast<int64_t>(length);
  job->Groups.push_back(0);
  for (std::size_t g = 0; g < job->Missing.size();) {
    std::size_t e = g + 1;
    while (e < job->Missing.size() && job->Offset(e) - job->Offset(g) + size <= MaxTogether &&
           job->Offset(e) - job->Offset(e - 1) - size < CloseBytes)
      ++e;
    job->Groups.push_back(e);
    g = e;
  }
  return job;
}

void RecordsAhead::Collect(const dBaseFile& Table, bool Help) {
  if (!job_) return;
  Job& job = *job_;
  if (Help) job.Work(scratch_, false);
  job.Stop();
  workerReads_ += static_cast<int64_t>(job.ByWorker.load());
  Stretch& slot = slots_[reading_];
  if (job.Whole() && job.Into.Writes == Table.DataFile.Writes) {
    slot = std::move(job.Into);  // the worker touches Into no more: no read is left to begin
    slot.Valid = true;
    ++taken_;
  } else {
    slot = Stretch{};
    ++dropped_;
  }
  reading_ = -1;
  job_.reset();
}

const uint8_t* RecordsAhead::At(dBaseFile& Table, const RecordList& List, int64_t Place, bool Forward, bool Back) {
  const auto size = static_cast<int64_t>(List.size());
  if (Table.DataFile.RecordSize != 1 || Table.RecordLength < 1 || !Table.DataFile.IsOpen() || Place < 0 || Place >= size)
    return nullptr;
  int s = Holding(Table, List, Place);
  if (s < 0 && job_) {
    const Stretch& r = slots_[reading_];
    // The bar is where the worker reads: what it has not begun is read
    // here, beside it; elsewhere, its read is stopped.
    Collect(Table, Place >= r.From && Place < r.From + r.Count);
    s = Holding(Table, List, Place);
  }
  if (s < 0) s = Load(Table, List, Place, Forward, Back);
  if (s < 0) return nullptr;
  ReadAhead(Table, List, slots_[s].From, slots_[s].Count, Place, Forward, Back);
  const Stretch& at = slots_[s];
  return at.Bytes.data() + static_cast<std::size_t>(Place - at.From) * static_cast<std::size_t>(Table.RecordLength);
}

// The records of the stretch around Place, read at once on this thread;
// the stretch beside it is handed to the worker first, so that the worker
// wakes while these are read.
int RecordsAhead::Load(dBaseFile& Table, const RecordList& List, int64_t Place, bool Forward, bool Back) {
  if (worker_) AheadWorker::Get();  // up before the first read is handed to it
  const auto size = static_cast<int64_t>(List.size());
  const int64_t count = std::min(StretchRecords(Table), size);
  // Most of the stretch lies where the bar is going.
  const int64_t lead = Forward ? count / 4 : Back ? count - 1 - count / 4 : count / 2;
  const int64_t from = std::clamp<int64_t>(Place - lead, 0, size - count);
  const std::shared_ptr<Job> job = Plan(Table, List, from, count);
  ReadAhead(Table, List, from, count, Place, Forward, Back);
  job->Work(scratch_, false);
  if (!job->Whole()) return -1;
  const int s = Spare(Table, Place, -1);
  slots_[s] = std::move(job->Into);
  slots_[s].Valid = true;
  return s;
}

// The stretch beside the one of Count places from From (the bar's) that
// is not held, handed to the worker: the one on the side the bar did not
// come from; after a jump (neither held) the one where the bar is going,
// else the one nearer to Place.
void RecordsAhead::ReadAhead(const dBaseFile& Table, const RecordList& List, int64_t From, int64_t Count, int64_t Place,
                             bool Forward, bool Back) {
  if (job_) return;  // one read ahead at a time
  const auto size = static_cast<int64_t>(List.size());
  const int64_t after = From + Count;
  const bool next = after < size && Holding(Table, List, after) < 0;
  const bool before = From > 0 && Holding(Table, List, From - 1) < 0;
  if (!next && !before) return;
  const bool on = next && (!before || Forward || (!Back && 2 * (Place - From) >= Count));
  const int64_t count = StretchRecords(Table);
  const int64_t from = on ? after : std::max<int64_t>(0, From - count);
  const int64_t n = on ? std::min(count, size - after) : From - from;
  // Not the slot of the bar's stretch (when it is held already).
  const int t = Spare(Table, Place, Holding(Table, List, Place));
  if (t < 0) return;
  job_ = Plan(Table, List, from, n);
  reading_ = t;
  slots_[t] = Stretch{};
  slots_[t].From = from;
  slots_[t].Count = n;
  if (worker_) AheadWorker::Get().Post(job_);
}

void RecordsAhead::FinishAhead() {
  if (job_) job_->Work(scratch_, false);
}
