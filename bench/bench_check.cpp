// The reading check (--check) on a generated table (1,000,000 records unless
// --records=N or ROVANA_BENCH_RECORDS says otherwise), each with its peak
// resident size:
//   Check/Table: TableCheck against its floor, the DBF read whole with a 1 MB
//     buffer, timed alternately (floor_ratio);
//   Check/NameIndex: the index build on NAME (IndexOn, what --index does) and
//     then the check of that index against the table (IndexCheck), timed in
//     the same iteration: build_ratio is the check's time over the build's,
//     whole_ratio the check of table and index together over the build's.
// At 64,000,000 records and more, the table needs about 5 GB of the
// temporary folder: without room the program says so and skips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "table/TableCheck.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
std::string base;

// Every problem line counts: a generated table is sound.
void Expect(benchmark::State& State, const std::vector<std::string>& Lines) {
  if (!Lines.empty()) State.SkipWithError(("the check found: " + Lines.front()).c_str());
}

void BM_CheckTable(benchmark::State& State) {
  WarmFile(base + ".DBF");
  double floor = 0, check = 0;
  int64_t peak = 0;
  for (auto _ : State) {
    auto start = std::chrono::steady_clock::now();
    int64_t sum = 0;
    ReadWholeFile(base + ".DBF", [&](const char* Bytes, std::size_t Count) { sum += Bytes[Count - 1]; });
    benchmark::DoNotOptimize(sum);
    floor += Since(start);
    dBaseFile table(base);
    table.TableOpen();
    ResetPeakResident();
    start = std::chrono::steady_clock::now();
    const auto lines = TableCheck(table);
    const double seconds = Since(start);
    peak = std::max(peak, PeakResidentBytes());
    Expect(State, lines);
    table.TableClose();
    check += seconds;
    State.SetIterationTime(seconds);
  }
  const auto n = static_cast<double>(State.iterations());
  State.counters["floor_ms"] = floor / n * 1e3;
  State.counters["floor_ratio"] = check / floor;
  State.counters["ns_per_record"] = check / n / records * 1e9;
  State.counters["peak_rss_mb"] = static_cast<double>(peak) / (1 << 20);
}

void BM_CheckNameIndex(benchmark::State& State) {
  WarmFile(base + ".DBF");
  const std::string index = base + "_NAME";
  double build = 0, check = 0, whole = 0;
  int64_t peak = 0;
  for (auto _ : State) {
    dBaseFile table(base);
    table.TableOpen();
    auto start = std::chrono::steady_clock::now();
    table.IndexOn(index, "NAME");
    table.IndexCloseAll();
    build += Since(start);
    ResetPeakResident();
    start = std::chrono::steady_clock::now();
    const auto lines = IndexCheck(table, index);
    const double seconds = Since(start);
    Expect(State, lines);
    start = std::chrono::steady_clock::now();
    Expect(State, TableCheck(table));
    whole += Since(start) + seconds;
    peak = std::max(peak, PeakResidentBytes());
    table.TableClose();
    check += seconds;
    State.SetIterationTime(seconds);
  }
  const auto n = static_cast<double>(State.iterations());
  State.counters["build_ms"] = build / n * 1e3;
  State.counters["build_ratio"] = check / build;
  State.counters["whole_ratio"] = whole / build;
  State.counters["ns_per_record"] = check / n / records * 1e9;
  State.counters["peak_rss_mb"] = static_cast<double>(peak) / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory dir("bench-check");
  if (!EnoughRoom(dir.Path(""), records, 2)) return 0;
  base = dir.Path("LARGE");
  if (!MakeBenchTable(base, records)) return 1;
  benchmark::RegisterBenchmark("Check/Table", BM_CheckTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Check/NameIndex", BM_CheckNameIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
