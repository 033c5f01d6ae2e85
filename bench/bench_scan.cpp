// The Select command's scan (BuildMatches: every record read in physical
// order with RecordGet, NAME taken with KeyEvaluate, upper-cased and compared
// with the search text) against its floor measured in the same run: the DBF
// read whole with a 1 MB buffer and the same prefix test on every record.
// The two are timed alternately on the same warm file; floor_ratio is the
// scan's time over the floor's. SelectScan/NAME/Memo and /VisualFoxProMemo:
// the same scan of the dBase III table with its memo field and of the same
// records as a Visual FoxPro table (binary ID and memo pointers, an FPT).
#include <benchmark/benchmark.h>

#include <algorithm>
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

void BM_SelectScan(benchmark::State& State, const std::string& Base) {
  CountingTerminal machine;
  dBaseFile table(Base);
  table.TableOpen();
  StartMatchList(table);
  WarmFile(Base + ".DBF");
  std::string key = SearchText;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  double floor = 0, scan = 0, best = 0, bestFloor = 0;
  int64_t floorFound = 0;
  for (auto _ : State) {
    auto start = std::chrono::steady_clock::now();
    floorFound = FloorPrefixScan(Base + ".DBF", table, key);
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
  benchmark::RegisterBenchmark("SelectScan/NAME", BM_SelectScan, base)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  // The dialects side by side: each table is made only when its benchmark runs.
  for (const bool fox : {false, true}) {
    const std::string name = fox ? "VisualFoxProMemo" : "Memo";
    const std::string path = dir.Path(fox ? "VFPMEMO" : "MEMO");
    benchmark::RegisterBenchmark(("SelectScan/NAME/" + name).c_str(), [path, fox](benchmark::State& State) {
      static std::vector<std::string> made;  // one closure type for both: the tables made so far
      if (std::find(made.begin(), made.end(), path) == made.end()) {
        if (!MakeBenchTable(path, records, true, false, fox)) return State.SkipWithError("cannot write the table");
        made.push_back(path);
      }
      BM_SelectScan(State, path);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
