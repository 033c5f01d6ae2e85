#include "table/RecordStretches.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include "files/BufferedFile.h"
#include "table/dBaseFile.h"
#include "util/WorkerPool.h"

namespace {
constexpr std::size_t ReadBytes = std::size_t{1} << 20;  // of one transfer
}

std::size_t RecordStretchCount(const dBaseFile& Table, int32_t Per) {
  const int64_t n = std::max<int32_t>(Table.RecordCount, 0);
  return static_cast<std::size_t>((n + Per - 1) / Per);
}

bool EachRecordStretch(const dBaseFile& Table, WorkerPool& Workers, int32_t Per,
                       const std::function<bool(const RecordStretch&)>& Visit,
                       const std::function<void(int32_t)>& Done) {
  const std::size_t stretches = RecordStretchCount(Table, Per);
  if (stretches == 0) return true;
  const auto length = static_cast<std::size_t>(Table.RecordLength);
  std::atomic<std::size_t> next{0};
  std::atomic<int32_t> visited{0};
  std::atomic<bool> stop{false};
  std::atomic<int> failure{0};
  const std::size_t threads = std::max<std::size_t>(Workers.Threads(), 1);
  const int32_t readRecords = static_cast<int32_t>(std::max<std::size_t>(1, ReadBytes / length));
  std::vector<std::future<void>> running;
  running.reserve(threads);
  for (std::size_t w = 0; w < threads; ++w)
    running.push_back(Workers.Submit([&, w] {
      std::vector<uint8_t> bytes;
      for (;;) {
        const std::size_t i = next.fetch_add(1);
        if (i >= stretches || stop.load(std::memory_order_relaxed)) return;
        const int32_t first = static_cast<int32_t>(static_cast<int64_t>(i) * Per + 1);
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(Per, static_cast<int64_t>(Table.RecordCount) - first + 1));
        // Read a megabyte or so at a time, the stretch's pieces in order.
        for (int32_t from = first; from < first + count;) {
          const int32_t piece = std::min(first + count - from, readRecords);
          bytes.resize(static_cast<std::size_t>(piece) * length);
          const int code = FileReadDetached(Table.DataFile, Table.HeaderLength + static_cast<int64_t>(from - 1) * Table.RecordLength,
                                            bytes.data(), bytes.size());
          if (code != 0) {
            int none = 0;
            failure.compare_exchange_strong(none, code);
            stop.store(true);
            return;
          }
          if (!Visit({w, i, from, piece, bytes.data()})) {
            stop.store(true);
            return;
          }
          from += piece;
        }
        visited.fetch_add(count, std::memory_order_relaxed);
      }
    }));
  for (auto& r : running)
    while (r.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
      if (Done) Done(visited.load(std::memory_order_relaxed));
  if (Done) Done(visited.load());
  if (failure.load() != 0) {
    FileReportFailure(Table.DataFile, failure.load());
    return false;
  }
  return true;
}
