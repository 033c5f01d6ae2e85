// The grid's ways to records on the generated table (1,000,000 records
// unless --records=N): each against the floor its goal names, measured
// alternately in the same run on the same warm files, with its peak
// resident size.
//   Find/NAME      F4: from record 1 to the match near the end (NAME holds
//                  "xwellma" only in the last records), file order;
//   Filter/NAME    F6 contains "xwellma" on NAME, the list of passing records
//                  made;
//     floor: the Select scan's (the DBF read whole, NAME tested in place);
//   Sort/NAME      F5 on NAME C(30): every record's number in NAME order;
//   Count/ID       F7 on ID N(8), whose 1,000,000 (10,000,000) values are all
//                  distinct;
//   Count/CITY/Sorted  F7 on CITY in a grid sorted by NAME (the sort's
//                  order held meanwhile; its peak resident size is the
//                  figure: the sort itself is not timed);
//     floor: the index build's (the DBF read once, a file of the NAME
//     index's size written once and synced).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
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
int64_t nameIndexBytes = 0;
const std::string Needle = "xwellma";
constexpr int NeedleRecords = 3;  // the last records but a few hold it

// Writes the needle into NAME of a few records near the end, and measures
// the size of the NAME index (the sort's floor writes a file of that size).
void PrepareTable() {
  dBaseFile t(base);
  t.TableOpen();
  for (int i = 0; i < NeedleRecords; ++i) {
    t.RecordGet(records - 10 - i);
    t.FieldPutN(2, "Qu" + Needle + std::to_string(i));
    t.RecordPut(t.RecordNumber);
  }
  t.IndexOn(base + "_NAME", "NAME");
  t.TableClose();
  nameIndexBytes = static_cast<int64_t>(std::filesystem::file_size(base + "_NAME.NDX"));
  std::filesystem::remove(base + "_NAME.NDX");
}

std::string UpperNeedle() {
  std::string key = Needle;
  for (char& c : key) c = static_cast<char>(c - 32);
  return key;
}

enum class Work { Find, Filter, Sort, Count, CountSorted };

void BM_Work(benchmark::State& State, Work What) {
  dBaseFile table(base);
  table.TableOpen();
  WarmFile(base + ".DBF");
  double total = 0, floor = 0;
  int64_t peak = 0;
  double found = 0;
  for (auto _ : State) {
    table.RecordGet(1);
    BrowseView view(table);
    RecordList order;
    ValueCounts values;
    if (What == Work::CountSorted) view.StepSort(2);
    ResetPeakResident();
    const auto start = std::chrono::steady_clock::now();
    switch (What) {
      case Work::Find: {
        FieldMatch match(table, 2, Needle, MatchRule::Contains);
        found = view.Find(match, true) ? table.RecordNumber : 0;
        break;
      }
      case Work::Filter:
        found = view.AddFilter(std::make_unique<FieldMatch>(table, 2, Needle, MatchRule::Contains)) ? static_cast<double>(view.Count()) : 0;
        break;
      case Work::Sort:
        found = SortRecords(table, 2, false, order) ? static_cast<double>(order.size()) : 0;
        break;
      case Work::Count:
        found = CountValues(table, 1, {}, values) ? static_cast<double>(values.First.size()) : 0;
        break;
      case Work::CountSorted:
        found = CountValues(table, 3, {}, values) ? static_cast<double>(values.First.size()) : 0;
        break;
    }
    const double seconds = Since(start);
    peak = std::max(peak, PeakResidentBytes());
    State.SetIterationTime(seconds);
    total += seconds;
    const auto floorStart = std::chrono::steady_clock::now();
    if (What == Work::Find || What == Work::Filter) {
      benchmark::DoNotOptimize(FloorPrefixScan(base + ".DBF", table, UpperNeedle()));
      floor += Since(floorStart);
    } else {
      floor += ReadWriteFloorSeconds(base, nameIndexBytes);
    }
  }
  const double n = static_cast<double>(State.iterations());
  State.counters["floor_ms"] = floor / n * 1e3;
  State.counters["floor_ratio"] = total / floor;
  State.counters["ns_per_record"] = total / n / records * 1e9;
  State.counters["peak_rss_mb"] = static_cast<double>(peak) / (1 << 20);
  State.counters["result"] = found;
  table.TableClose();
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  ScreenKitStart();
  BenchDirectory dir("bench-find");
  base = dir.Path("LARGE");
  if (!MakeBenchTable(base, records)) return 1;
  PrepareTable();
  const struct {
    const char* Name;
    Work What;
    int Iterations;
  } works[] = {{"Find/NAME", Work::Find, 10}, {"Filter/NAME", Work::Filter, 10}, {"Sort/NAME", Work::Sort, 3},
               {"Count/ID", Work::Count, 3}, {"Count/CITY/Sorted", Work::CountSorted, 3}};
  for (const auto& w : works)
    benchmark::RegisterBenchmark(w.Name, BM_Work, w.What)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(w.Iterations);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
