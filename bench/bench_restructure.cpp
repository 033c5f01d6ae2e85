// The rebuild under a new structure against its floor, measured in the same
// run. Each iteration copies the pristine table to the working one (not
// timed), then times the floor (reading the old files whole and writing new
// files of the rebuilt size, put on stable storage as the rebuild's are) and
// the rebuild with one field widened (NAME C(30) to C(40)); floor_ratio is
// the rebuild's time over the floor's.
//   Restructure/FieldWidened: the plain table.
//   Restructure/FieldWidenedWithMemos: the memo variant (NOTES memo on 30%
//     of the records), whose memos are copied into the new memo file.
// Both with their peak resident size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "files/PlatformFile.h"
#include "screen/ErrorReport.h"
#include "table/TableRestructure.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
BenchDirectory* dir = nullptr;

int64_t FileBytes(const std::string& Path) {
  int64_t bytes = 0;
  ReadWholeFile(Path, [&](const char*, std::size_t n) { bytes += static_cast<int64_t>(n); });
  return bytes;
}

void BM_Restructure(benchmark::State& State, bool WithMemo) {
  const std::string pristine = dir->Path(WithMemo ? "MEMO" : "PLAIN");
  const std::string work = dir->Path("WORK"), floorFile = dir->Path("FLOOR");
  if (!MakeBenchTable(pristine, records, WithMemo)) return State.SkipWithError("cannot write the table");
  const std::vector<std::string> extensions = WithMemo ? std::vector<std::string>{".DBF", ".DBT"}
                                                       : std::vector<std::string>{".DBF"};
  double floor = 0, rebuild = 0;
  int64_t peak = 0;
  for (auto _ : State) {
    for (const std::string& e : extensions)
      if (!CopyWholeFile(pristine + e, work + e)) return State.SkipWithError("cannot copy the table");
    dBaseFile table(work);
    table.TableOpen();
    TableStructure s = StructureOf(table);
    s[static_cast<std::size_t>(table.FieldNumberOf("NAME") - 1)].Length = 40;
    const int64_t newBytes = table.HeaderLength + static_cast<int64_t>(table.RecordCount) * (table.RecordLength + 10) + 1;
    // The floor: the same bytes read and written.
    auto start = std::chrono::steady_clock::now();
    for (const std::string& e : extensions) FileBytes(work + e);
    WriteNewFile(floorFile + ".DBF", newBytes);
    if (WithMemo) WriteNewFile(floorFile + ".DBT", FileBytes(work + ".DBT"));
    floor += Since(start);
    ResetPeakResident();
    start = std::chrono::steady_clock::now();
    const RestructureResult result = TableRestructure(table, s);
    const double seconds = Since(start);
    if (!result.Done) return State.SkipWithError("the rebuild failed");
    peak = std::max(peak, PeakResidentBytes());
    table.TableClose();
    rebuild += seconds;
    State.SetIterationTime(seconds);
  }
  for (const std::string& e : extensions) {
    TheFileEnv().Remove(floorFile + e);
    TheFileEnv().Remove(work + e);
  }
  for (const std::string& e : extensions) TheFileEnv().Remove(pristine + e);
  const auto n = static_cast<double>(State.iterations());
  State.counters["floor_ms"] = floor / n * 1e3;
  State.counters["floor_ratio"] = rebuild / floor;
  State.counters["us_per_record"] = rebuild / n / records * 1e6;
  State.counters["peak_rss_mb"] = static_cast<double>(peak) / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory directory("bench-restructure");
  dir = &directory;
  benchmark::RegisterBenchmark("Restructure/FieldWidened", BM_Restructure, false)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Restructure/FieldWidenedWithMemos", BM_Restructure, true)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
