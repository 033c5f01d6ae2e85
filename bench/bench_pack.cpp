// TablePack of the memo variant (NOTES memo on 30% of the records, 10% of
// the records deleted) against its floor measured in the same run: copying
// the DBF and the DBT with a 1 MB buffer. Each iteration copies the pristine
// files to the working table (the floor, timed) and packs that copy (timed);
// floor_ratio is the pack's time over the copy's.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "screen/ErrorReport.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
std::string pristine, work;

bool CopyTable() {
  return CopyWholeFile(pristine + ".DBF", work + ".DBF") && CopyWholeFile(pristine + ".DBT", work + ".DBT");
}

void BM_TablePack(benchmark::State& State) {
  double floor = 0, pack = 0;
  int32_t live = 0;
  for (auto _ : State) {
    WarmFile(pristine + ".DBF");
    WarmFile(pristine + ".DBT");
    auto start = std::chrono::steady_clock::now();
    if (!CopyTable()) State.SkipWithError("cannot copy the table");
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

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory dir("bench-pack");
  pristine = dir.Path("PRISTINE");
  work = dir.Path("WORK");
  if (!MakeBenchTable(pristine, records, true, true)) return 1;
  benchmark::RegisterBenchmark("TablePack/Memo10PercentDeleted", BM_TablePack)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
