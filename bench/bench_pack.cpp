// The pack against its floors measured in the same run, each iteration first
// copying the pristine files to the working table (the floor, timed) and then
// packing that copy (timed); floor_ratio is the pack's time over the copy's.
//   TablePack/Memo10PercentDeleted: the memo variant (NOTES memo on 30% of
//     the records), 10% deleted; floor: copying the DBF and the DBT.
//   TablePack/NameIndexRebuilt: the plain variant, 10% deleted, with the NAME
//     index attached, packed and the index rebuilt (what the Pack command
//     does); floor: copying the DBF and the NDX, each put on stable storage
//     as the pack and the build do with their files. With its peak resident
//     size.
// Each variant's table is made when its benchmark first runs (a filter that
// leaves the memo variant out spares its files).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "screen/ErrorReport.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
BenchDirectory* dir = nullptr;

void BM_TablePack(benchmark::State& State) {
  const std::string pristine = dir->Path("MEMO"), work = dir->Path("WORK");
  static const bool made = MakeBenchTable(pristine, records, true, true);
  if (!made) return State.SkipWithError("cannot write the table");
  double floor = 0, pack = 0;
  int32_t live = 0;
  for (auto _ : State) {
    WarmFile(pristine + ".DBF");
    WarmFile(pristine + ".DBT");
    auto start = std::chrono::steady_clock::now();
    if (!CopyWholeFile(pristine + ".DBF", work + ".DBF") || !CopyWholeFile(pristine + ".DBT", work + ".DBT"))
      State.SkipWithError("cannot copy the table");
    floor += Since(start);
    dBaseFile table(work);
    table.TableOpen();
    start = std::chrono::steady_clock::now();
    table.TablePack();
    const double seconds = Since(start);
    live = table.RecordCount;
    table.TableClose();
    pack += seconds;
    State.SetIterationTime(seconds);
  }
  const auto n = static_cast<double>(State.iterations());
  State.counters["floor_ms"] = floor / n * 1e3;
  State.counters["floor_ratio"] = pack / floor;
  State.counters["live_records"] = live;
}

void BM_PackWithIndex(benchmark::State& State) {
  const std::string pristine = dir->Path("PLAIN"), work = dir->Path("WORK");
  static const bool made = [&] {
    if (!MakeBenchTable(pristine, records, false, true)) return false;
    dBaseFile table(pristine);
    table.TableOpen();
    table.IndexOn(pristine + "_NAME", "NAME");
    table.TableClose();
    return true;
  }();
  if (!made) return State.SkipWithError("cannot write the table");
  double floor = 0, pack = 0;
  int64_t peak = 0;
  int32_t live = 0;
  for (auto _ : State) {
    WarmFile(pristine + ".DBF");
    WarmFile(pristine + "_NAME.NDX");
    auto start = std::chrono::steady_clock::now();
    if (!CopyWholeFile(pristine + ".DBF", work + ".DBF", true) ||
        !CopyWholeFile(pristine + "_NAME.NDX", work + "_NAME.NDX", true))
      State.SkipWithError("cannot copy the table");
    floor += Since(start);
    dBaseFile table(work);
    table.TableOpen();
    table.IndexAttach(work + "_NAME");
    ResetPeakResident();
    start = std::chrono::steady_clock::now();
    table.TablePack();
    table.IndexOn(work + "_NAME", "NAME");
    table.IndexAttach(work + "_NAME");
    const double seconds = Since(start);
    peak = std::max(peak, PeakResidentBytes());
    live = table.RecordCount;
    table.TableClose();
    pack += seconds;
    State.SetIterationTime(seconds);
  }
  const auto n = static_cast<double>(State.iterations());
  State.counters["floor_ms"] = floor / n * 1e3;
  State.counters["floor_ratio"] = pack / floor;
  State.counters["us_per_record"] = pack / n / records * 1e6;
  State.counters["peak_rss_mb"] = static_cast<double>(peak) / (1 << 20);
  State.counters["live_records"] = live;
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory directory("bench-pack");
  dir = &directory;
  benchmark::RegisterBenchmark("TablePack/Memo10PercentDeleted", BM_TablePack)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("TablePack/NameIndexRebuilt", BM_PackWithIndex)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
