// The Select command's scan (BuildMatches: every record read in physical
// order with RecordGet, NAME taken with KeyEvaluate, upper-cased and compared
// with the search text) against its floor measured in the same run: the DBF
// read whole with a 1 MB buffer and the same prefix test on every record.
// The two are timed alternately on the same warm file; floor_ratio is the
// scan's time over the floor's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "app/MatchList.h"
#include "platform/Keyboard.h"
#include "screen/ErrorReport.h"
#include "screen/ScreenKit.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
std::string base;
// Few names begin so: the list to sort stays small and the scan is what is timed.
const std::string SearchText = "zelmor";

void BM_SelectScan(benchmark::State& State) {
  CountingTerminal machine;
  dBaseFile table(base);
  table.TableOpen();
  StartMatchList(table);
  WarmFile(base + ".DBF");
  std::string key = SearchText;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  double floor = 0, scan = 0, best = 0, bestFloor = 0;
  int64_t floorFound = 0;
  for (auto _ : State) {
    auto start = std::chrono::steady_clock::now();
    floorFound = FloorPrefixScan(base + ".DBF", table, key);
    const double floorSeconds = Since(start);
    floor += floorSeconds;
    machine.Key(Keys::Esc);  // leaves the list at once
    start = std::chrono::steady_clock::now();
    Matches.BuildMatches("NAME", SearchText, "NAME");
    const double seconds = Since(start);
    scan += seconds;
    if (best == 0 || seconds < best) best = seconds, bestFloor = floorSeconds;
    State.SetIterationTime(seconds);
  }
  Matches.ClearMatches();
  const auto n = static_cast<double>(State.iterations());
  State.counters["floor_ms"] = floor / n * 1e3;
  State.counters["floor_ratio"] = scan / floor;
  State.counters["matches"] = static_cast<double>(floorFound);
  State.counters["ns_per_record"] = scan / n / records * 1e9;
  State.counters["best_ns_per_record"] = best / records * 1e9;
  State.counters["best_floor_ratio"] = best / bestFloor;
  table.TableClose();
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  ScreenKitStart();
  BenchDirectory dir("bench-scan");
  if (!EnoughRoom(dir.Path(""), records, 1)) return 0;
  base = dir.Path("LARGE");
  if (!MakeBenchTable(base, records)) return 1;
  benchmark::RegisterBenchmark("SelectScan/NAME", BM_SelectScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
