// The pack against its floors measured in the same run, each iteration first
// copying the pristine files to the working table (the floor, timed) and then
// packing that copy (timed); floor_ratio is the pack's time over the copy's.
//   TablePack/Memo10PercentDeleted: the memo variant (NOTES memo on 30% of
//     the records), 10% deleted; floor: copying the DBF and the DBT.
//   TablePack/VisualFoxProMemo10PercentDeleted: the same records as a Visual
//     FoxPro table with its FPT; floor: copying the DBF and the FPT.
//   TablePack/NameIndexRebuilt: the plain variant, 10% deleted, with the NAME
//     index attached, packed and the index rebuilt (what the Pack command
//     does); floor: copying the DBF and the NDX, each put on stable storage
//     as the pack and the build do with their files.
// Both with their peak resident size.
// Each variant's table is made when its benchmark first runs (a filter that
// leaves the memo variant out spares its files).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "screen/ErrorReport.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
BenchDirectory* dir = nullptr;

// One variant of the pack: the memo table alone, or the plain table with
// its NAME index rebuilt after the pack.
struct Variant {
  bool WithIndex = false;
  bool VisualFoxPro = false;
  std::string Pristine;
  std::vector<std::string> Extensions;  // the files copied by the floor
};

bool MakeVariant(const Variant& V) {
  if (!MakeBenchTable(V.Pristine, records, !V.WithIndex, true, V.VisualFoxPro)) return false;
  if (V.WithIndex) {
    dBaseFile table(V.Pristine);
    table.TableOpen();
    table.IndexOn(V.Pristine + "_NAME", "NAME");
    table.TableClose();
  }
  return true;
}

void BM_TablePack(benchmark::State& State, const Variant& V) {
  const std::string work = dir->Path("WORK");
  static std::vector<std::string> made;
  if (std::find(made.begin(), made.end(), V.Pristine) == made.end()) {
    if (!MakeVariant(V)) return State.SkipWithError("cannot write the table");
    made.push_back(V.Pristine);
  }
  double floor = 0, pack = 0, best = 0, bestFloor = 0;
  int64_t peak = 0;
  int32_t live = 0;
  for (auto _ : State) {
    for (const std::string& e : V.Extensions) WarmFile(V.Pristine + e);
    auto start = std::chrono::steady_clock::now();
    for (const std::string& e : V.Extensions)
      if (!CopyWholeFile(V.Pristine + e, work + e, V.WithIndex)) State.SkipWithError("cannot copy the table");
    const double floorSeconds = Since(start);
    floor += floorSeconds;
    dBaseFile table(work);
    table.TableOpen();
    if (V.WithIndex) table.IndexAttach(work + "_NAME");
    ResetPeakResident();
    start = std::chrono::steady_clock::now();
    // What the Pack command does: the index built from the packed records
    // and switched with them, then attached.
    if (V.WithIndex) {
      table.TablePack({{work + "_NAME", "NAME"}});
      table.IndexAttach(work + "_NAME");
    } else {
      table.TablePack();
    }
    const double seconds = Since(start);
    peak = std::max(peak, PeakResidentBytes());
    live = table.RecordCount;
    table.TableClose();
    pack += seconds;
    // Each iteration on its own line: on a shared disk they differ by more
    // than the mean shows.
    std::fprintf(stderr, "TablePack: %.3f s, floor %.3f s (%.2f x)\n", seconds, floorSeconds, seconds / floorSeconds);
    if (best == 0 || seconds < best) best = seconds, bestFloor = floorSeconds;
    State.SetIterationTime(seconds);
  }
  const auto n = static_cast<double>(State.iterations());
  State.counters["floor_ms"] = floor / n * 1e3;
  State.counters["floor_ratio"] = pack / floor;
  State.counters["us_per_record"] = pack / n / records * 1e6;
  State.counters["best_us_per_record"] = best / records * 1e6;
  State.counters["best_floor_ratio"] = best / bestFloor;
  State.counters["peak_rss_mb"] = static_cast<double>(peak) / (1 << 20);
  State.counters["live_records"] = live;
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory directory("bench-pack");
  if (!EnoughRoom(directory.Path(""), records, 3)) return 0;
  dir = &directory;
  const Variant memo{false, false, dir->Path("MEMO"), {".DBF", ".DBT"}};
  const Variant indexed{true, false, dir->Path("PLAIN"), {".DBF", "_NAME.NDX"}};
  const Variant foxMemo{false, true, dir->Path("VFPMEMO"), {".DBF", ".FPT"}};
  benchmark::RegisterBenchmark("TablePack/Memo10PercentDeleted", BM_TablePack, memo)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("TablePack/VisualFoxProMemo10PercentDeleted", BM_TablePack, foxMemo)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("TablePack/NameIndexRebuilt", BM_TablePack, indexed)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
