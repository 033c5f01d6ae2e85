/*
 * Splits a table's records into numbered stretches that worker threads claim from a shared atomic
 * counter. A worker reads its stretch in pieces into a buffer of its own and hands the bytes to
 * Visit, while the calling thread waits on a condition variable and tells the progress. A failed
 * read or a false from Visit raises a stop flag; the stretches left are still claimed and counted,
 * unread, because the caller returns only once the count of finished stretches is full.
 */
#include "table/RecordStretches.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "files/BufferedFile.h"
#include "table/dBaseFile.h"
#include "util/WorkerPool.h"

namespace {
constexpr std::size_t ReadBytes = std::size_t{1} << 20;  // of one transfer
}

std::size_t RecordStretchCount(const dBaseFile& Table, int32_t Per) {
  const int64_t n = std::max<int32_t>(Table.RecordCount, 0);
  // Rounds up: 1001 records with Per 500 give (1001 + 499) / 500 = 3 stretches, and an empty table
  // gives 0. Per must be above 0.
  return static_cast<std::size_t>((n + Per - 1) / Per);
}

bool EachRecordStretch(const dBaseFile& Table, WorkerPool& Workers, int32_t Per,
                       const std::function<bool(const RecordStretch&)>& Visit,
                       const std::function<void(int32_t)>& Done) {
  const std::size_t stretches = RecordStretchCount(Table, Per);
  if (stretches == 0) return true;
  const auto length = static_cast<std::size_t>(Table.RecordLength);
  const std::size_t threads = std::max<std::size_t>(Workers.Threads(), 1);
  const int32_t readRecords = static_cast<int32_t>(std::max<std::size_t>(1, ReadBytes / length));
  // The walk ends when every stretch is taken and done, not when every
  // worker has run: a worker woken late (a busy machine) finds nothing
  // left and touches only this shared state, which it keeps alive.
  struct Walk {
    std::atomic<std::size_t> Next{0};
    std::atomic<int32_t> Visited{0};
    std::atomic<bool> Stop{false};
    std::atomic<int> Failure{0};
    std::mutex Lock;
    std::condition_variable Ended;
    std::size_t Finished = 0;  // stretches done or given up, under Lock
  };
  const auto walk = std::make_shared<Walk>();
  const auto finish = [](Walk& W, std::size_t Total) {
    std::lock_guard<std::mutex> hold(W.Lock);
    if (++W.Finished == Total) W.Ended.notify_all();
  };
  // Table and Visit are captured by reference, which holds because this function does not return
  // before the last stretch is finished.
  for (std::size_t w = 0; w < threads; ++w)
    Workers.Submit([walk, w, stretches, readRecords, length, Per, &Table, &Visit, finish] {
      Walk& k = *walk;
      std::vector<uint8_t> bytes;
      for (std::size_t i = k.Next.fetch_add(1); i < stretches; i = k.Next.fetch_add(1)) {
        // With Per 500 and 1001 records, stretch 2 starts at record 1001 and its count is cut to
        // 1.
        const int32_t first = static_cast<int32_t>(static_cast<int64_t>(i) * Per + 1);
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(Per, static_cast<int64_t>(Table.RecordCount) - first + 1));
        // Read a megabyte or so at a time, the stretch's pieces in order.
        for (int32_t from = first; from < first + count && !k.Stop.load(std::memory_order_relaxed);) {
          const int32_t piece = std::min(first + count - from, readRecords);
          bytes.resize(static_cast<std::size_t>(piece) * length);
          const int code = FileReadDetached(Table.DataFile, Table.HeaderLength + static_cast<int64_t>(from - 1) * Table.RecordLength,
                                            bytes.data(), bytes.size());
          if (code != 0) {
            int none = 0;
            // Succeeds only while Failure is still 0, so the first failure is the one reported.
            k.Failure.compare_exchange_strong(none, code);
            k.Stop.store(true);
          } else if (!Visit({w, i, from, piece, bytes.data()})) {
            k.Stop.store(true);
          }
          from += piece;
        }
        k.Visited.fetch_add(count, std::memory_order_relaxed);
        finish(k, stretches);
      }
    });
  {
    std::unique_lock<std::mutex> hold(walk->Lock);
    // Wakes every 20 ms to tell the progress. The lock is let go around Done, or workers would
    // block in finish meanwhile.
    while (!walk->Ended.wait_for(hold, std::chrono::milliseconds(20), [&] { return walk->Finished == stretches; }))
      if (Done) {
        hold.unlock();
        Done(walk->Visited.load(std::memory_order_relaxed));
        hold.lock();
      }
  }
  if (Done) Done(walk->Visited.load());
  if (walk->Failure.load() != 0) {
    FileReportFailure(Table.DataFile, walk->Failure.load());
    return false;
  }
  return true;
}
