// Conditions and replacements over the generated table (1,000,000 records
// unless --records=N; 10% of them deleted), each against the floor its goal
// names, measured alternately in the same run on the same warm files:
//   Filter/Expression  the grid's F6 X on CITY = "OSLO" .AND. SALARY > 1000
//                      (the list of passing records made);
//   Count/Expression   rovana --count TABLE --where with the same condition
//                      (the table opened, every record tested, the number
//                      printed);
//     floor: the grid's F6 equals filter on CITY alone ("Oslo", which the
//     equals filter finds regardless of case);
//   Replace/SALARY     TableReplace of SALARY WITH SALARY * 1.1 on every live
//                      record (a new DBF written, synced and renamed into
//                      place);
//     floor: TablePack of the same table (also a new DBF written, synced and
//     renamed), each on a fresh copy of the pristine table made untimed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "app/CountCommand.h"
#include "forms/BrowseView.h"
#include "screen/ErrorReport.h"
#include "screen/ScreenKit.h"
#include "table/RecordCondition.h"
#include "table/TableReplace.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
std::string base;
const char* const Condition = "CITY = \"OSLO\" .AND. SALARY > 1000";
constexpr int16_t CityField = 3;

// The grid's F6 equals filter on CITY: the number of records it passes.
double EqualsFilter(dBaseFile& Table) {
  Table.RecordGet(1);
  BrowseView view(Table);
  return view.AddFilter(std::make_unique<FieldMatch>(Table, CityField, "Oslo", MatchRule::Equals))
             ? static_cast<double>(view.Count())
             : 0;
}

enum class Work { Filter, Count };

void BM_Condition(benchmark::State& State, Work What) {
  dBaseFile table(base);
  table.TableOpen();
  WarmFile(base + ".DBF");
  double total = 0, floor = 0, result = 0, floorResult = 0;
  DataCommand count;
  count.What = DataCommand::Kind::Count;
  count.Table = base;
  count.Where = Condition;
  for (auto _ : State) {
    table.RecordGet(1);
    // The verb opens the table itself: the floor's is closed meanwhile.
    if (What == Work::Count) table.TableClose();
    auto start = std::chrono::steady_clock::now();
    if (What == Work::Filter) {
      BrowseView view(table);
      auto condition = std::make_unique<RecordCondition>(table);
      std::string why;
      if (!condition->Parse(Condition, why)) return State.SkipWithError(why.c_str());
      result = view.SetCondition(std::move(condition)) ? static_cast<double>(view.Count()) : 0;
    } else {
      // The verb as the command line runs it.
      if (CountCommand(count) != 0) return State.SkipWithError("the count failed");
    }
    const double seconds = Since(start);
    State.SetIterationTime(seconds);
    total += seconds;
    if (What == Work::Count) table.TableOpen();
    start = std::chrono::steady_clock::now();
    floorResult = EqualsFilter(table);
    floor += Since(start);
  }
  const double n = static_cast<double>(State.iterations());
  State.counters["floor_ms"] = floor / n * 1e3;
  State.counters["floor_ratio"] = total / floor;
  State.counters["ns_per_record"] = total / n / records * 1e9;
  State.counters["result"] = result;
  State.counters["floor_result"] = floorResult;
  table.TableClose();
}

void BM_Replace(benchmark::State& State) {
  const std::string work = base + "_WORK";
  double total = 0, floor = 0;
  int32_t changed = 0;
  for (auto _ : State) {
    WarmFile(base + ".DBF");
    if (!CopyWholeFile(base + ".DBF", work + ".DBF")) return State.SkipWithError("cannot copy the table");
    double seconds = 0;
    {
      dBaseFile table(work);
      table.TableOpen();
      ReplaceList list(table);
      std::string why;
      if (!list.Parse("SALARY WITH SALARY * 1.1", why)) return State.SkipWithError(why.c_str());
      const auto start = std::chrono::steady_clock::now();
      changed = TableReplace(table, list, nullptr, false).Changed;
      table.TableClose();
      seconds = Since(start);
    }
    State.SetIterationTime(seconds);
    total += seconds;
    WarmFile(base + ".DBF");
    if (!CopyWholeFile(base + ".DBF", work + ".DBF")) return State.SkipWithError("cannot copy the table");
    {
      dBaseFile table(work);
      table.TableOpen();
      const auto start = std::chrono::steady_clock::now();
      table.TablePack();
      table.TableClose();
      const double packSeconds = Since(start);
      floor += packSeconds;
      std::fprintf(stderr, "Replace: %.3f s, pack %.3f s (%.2f x)\n", seconds, packSeconds, seconds / packSeconds);
    }
  }
  std::remove((work + ".DBF").c_str());
  const double n = static_cast<double>(State.iterations());
  State.counters["floor_ms"] = floor / n * 1e3;
  State.counters["floor_ratio"] = total / floor;
  State.counters["us_per_record"] = total / n / records * 1e6;
  State.counters["result"] = changed;
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  ScreenKitStart();
  BenchDirectory dir("bench-where");
  base = dir.Path("LARGE");
  if (!MakeBenchTable(base, records, false, true)) return 1;
  benchmark::RegisterBenchmark("Filter/Expression", BM_Condition, Work::Filter)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(10);
  benchmark::RegisterBenchmark("Count/Expression", BM_Condition, Work::Count)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(10);
  benchmark::RegisterBenchmark("Replace/SALARY", BM_Replace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
