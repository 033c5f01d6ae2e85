// The grid's sort (F5) and value count (F7) on the generated table
// (1,000,000 records unless --records=N) against the plain read of the
// table, timed alternately in the same run on the same warm file (which of
// the two goes first alternates from one iteration to the next), with the
// peak resident size of the work:
//   Sort/NAME    F5 on NAME C(30): the grid's view sorted (every record's
//                number in NAME order, the current record found in it);
//   Sort/SALARY  F5 on SALARY N(10,2); Sort/BORN F5 on BORN D;
//   Count/CITY   F7 on CITY C(20): its 25 values with their counts;
//   Count/ID     F7 on ID N(8), whose values are all distinct;
//     floor: the DBF read whole with a 1 MB buffer (read_ms); read_ratio is
//     the work's total time over the floor's, best_ratio the iteration whose
//     work took least, against its own floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "forms/BrowseOrder.h"
#include "forms/BrowseView.h"
#include "screen/ErrorReport.h"
#include "screen/ScreenKit.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
std::string base;

enum class Work { Sort, Count };

double ReadFloorSeconds() {
  const auto start = std::chrono::steady_clock::now();
  int64_t sum = 0;
  ReadWholeFile(base + ".DBF", [&](const char* Chunk, std::size_t Count) { sum += Chunk[Count - 1]; });
  benchmark::DoNotOptimize(sum);
  return Since(start);
}

void BM_Work(benchmark::State& State, Work What, int16_t Field) {
  dBaseFile table(base);
  table.TableOpen();
  WarmFile(base + ".DBF");
  double total = 0, floor = 0, best = 0, bestFloor = 1;
  int64_t peak = 0;
  double found = 0;
  bool floorFirst = false;
  for (auto _ : State) {
    double seconds = 0, floorSeconds = 0;
    if (floorFirst) floorSeconds = ReadFloorSeconds();
    table.RecordGet(1);
    {
      BrowseView view(table);
      ValueCounts values;
      ResetPeakResident();
      const auto start = std::chrono::steady_clock::now();
      if (What == Work::Sort)
        found = view.StepSort(Field) ? static_cast<double>(view.Count()) : 0;
      else
        found = CountValues(table, Field, {}, values) ? static_cast<double>(values.First.size()) : 0;
      seconds = Since(start);
      peak = std::max(peak, PeakResidentBytes());
    }
    if (!floorFirst) floorSeconds = ReadFloorSeconds();
    floorFirst = !floorFirst;
    State.SetIterationTime(seconds);
    if (best == 0 || seconds < best) {
      best = seconds;
      bestFloor = floorSeconds;
    }
    total += seconds;
    floor += floorSeconds;
  }
  const double n = static_cast<double>(State.iterations());
  State.counters["read_ms"] = floor / n * 1e3;
  State.counters["read_ratio"] = total / floor;
  State.counters["best_ms"] = best * 1e3;
  State.counters["best_ratio"] = best / bestFloor;
  State.counters["peak_rss_mb"] = static_cast<double>(peak) / (1 << 20);
  State.counters["result"] = found;
  table.TableClose();
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  ScreenKitStart();
  BenchDirectory dir("bench-order");
  base = dir.Path("LARGE");
  if (!MakeBenchTable(base, records)) return 1;
  const struct {
    const char* Name;
    Work What;
    int16_t Field;
  } works[] = {{"Sort/NAME", Work::Sort, 2},   {"Sort/SALARY", Work::Sort, 5}, {"Sort/BORN", Work::Sort, 4},
               {"Count/CITY", Work::Count, 3}, {"Count/ID", Work::Count, 1}};
  for (const auto& w : works)
    benchmark::RegisterBenchmark(w.Name, BM_Work, w.What, w.Field)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
