// Opening a table and showing its first record in the record form, for a
// table of 1,000 records and one of 1,000,000 (timed alternately, so that
// both meet the same machine; size_ratio is the large table's time over the
// small one's), with and without the NAME index; and, on the large table
// with its NAME index active, the record after and before the current one
// in index order and a record read by number (the index positioned on it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "app/AppWindows.h"
#include "platform/Keyboard.h"
#include "screen/ErrorReport.h"
#include "screen/ScreenKit.h"
#include "screen/Windows.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
std::string small, large;  // table paths without extension; the NAME index is <path>_NAME

void Warm(const std::string& Base) {
  WarmFile(Base + ".DBF");
  WarmFile(Base + "_NAME.NDX");
}

// The table opened, the index attached, the first record shown in the form
// (ESC leaves it at once), the table closed.
double OpenAndShow(HeadlessBackend& Machine, const std::string& Base, bool Indexed) {
  Machine.Key(Keys::Esc);
  const auto start = std::chrono::steady_clock::now();
  {
    dBaseFile table(Base);
    table.TableOpen();
    if (Indexed) table.IndexAttach(Base + "_NAME");
    OpenWindow(MainWindow);
    table.RecordGet(TopRecord);
    table.RecordEdit();
    CloseWindow(MainWindow);
    table.TableClose();
  }
  return Since(start);
}

void BM_OpenFirstRecord(benchmark::State& State, bool Indexed) {
  HeadlessMachine machine;
  Warm(small);
  Warm(large);
  double timeSmall = 0, timeLarge = 0;
  for (auto _ : State) {
    timeSmall += OpenAndShow(*machine, small, Indexed);
    const double seconds = OpenAndShow(*machine, large, Indexed);
    timeLarge += seconds;
    State.SetIterationTime(seconds);
  }
  const auto n = static_cast<double>(State.iterations());
  State.counters["us_1000"] = timeSmall / n * 1e6;
  State.counters["us_large"] = timeLarge / n * 1e6;
  State.counters["size_ratio"] = timeLarge / timeSmall;
}

// Steps through the large table in NAME order, starting over at the ends.
void BM_IndexStep(benchmark::State& State, int32_t Code) {
  dBaseFile table(large);
  table.TableOpen();
  table.IndexAttach(large + "_NAME");
  Warm(large);
  const int32_t restart = Code == NextRecord ? TopRecord : BottomRecord;
  table.RecordGet(restart);
  for (auto _ : State) {
    table.RecordGet(Code);
    if (table.AtEnd) table.RecordGet(restart);
  }
  table.TableClose();
}

void BM_RecordByNumber(benchmark::State& State) {
  dBaseFile table(large);
  table.TableOpen();
  table.IndexAttach(large + "_NAME");
  Warm(large);
  std::mt19937 rng(3);
  for (auto _ : State) table.RecordGet(1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(records)));
  table.TableClose();
}


}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  ScreenKitStart();
  DefineAppWindows();
  BenchDirectory dir("bench-browse");
  small = dir.Path("SMALL");
  large = dir.Path("LARGE");
  if (!MakeBenchTableWithNameIndex(small, std::min<int32_t>(1000, records)) || !MakeBenchTableWithNameIndex(large, records)) {
    std::fprintf(stderr, "cannot write the tables in %s\n", dir.Path("").c_str());
    return 1;
  }
  benchmark::RegisterBenchmark("OpenFirstRecord/Plain", BM_OpenFirstRecord, false)
      ->UseManualTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("OpenFirstRecord/NameIndex", BM_OpenFirstRecord, true)
      ->UseManualTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("IndexOrder/NextRecord", BM_IndexStep, NextRecord)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("IndexOrder/PrevRecord", BM_IndexStep, PrevRecord)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("IndexOrder/RecordByNumber", BM_RecordByNumber)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
