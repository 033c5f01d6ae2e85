// Resident size while the million-record table is browsed and edited, and
// while a Select matches every record. The table and its NAME index are made
// by a child process, so that this process starts small. Figures in MB:
// peak_mb is the peak resident size of the browsing (goal: below 20);
// over_list_mb is the Select's peak growth beyond the match list's own size
// (goal: below 20).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "app/AppWindows.h"
#include "app/MatchList.h"
#include "app/RecordCommands.h"
#include "platform/Keyboard.h"
#include "screen/ErrorReport.h"
#include "screen/ScreenKit.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
std::string base;
constexpr double MB = 1024.0 * 1024.0;

bool MakeTableInChild() {
  const pid_t child = fork();
  if (child == 0) {
    _exit(MakeBenchTableWithNameIndex(base, records) ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The Edit command in NAME order: 2,000 records stepped through with F10
// (each stored and the next shown), every 10th with its NAME changed (a key
// moved in the index); then 2,000 records read by number.
void BM_BrowseAndEdit(benchmark::State& State) {
  HeadlessMachine machine;
  std::mt19937 rng(5);
  for (auto _ : State) {
    ResetPeakResident();
    dBaseFile table(base);
    table.TableOpen();
    table.IndexAttach(base + "_NAME");
    for (int i = 0; i < 2000; ++i) {
      if (i % 10 == 0) {
        machine->Ext(Keys::Down);  // to NAME, the second field
        machine->Type(std::string(1, static_cast<char>('A' + rng() % 26)));
        machine->Key(Keys::Enter);
      }
      machine->Ext(Keys::F10);
    }
    machine->Key(Keys::Esc);
    EditCommand(table);
    for (int i = 0; i < 2000; ++i) table.RecordGet(1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(records)));
    State.counters["peak_mb"] = static_cast<double>(PeakResidentBytes()) / MB;
    table.TableClose();
  }
}

void BM_SelectEveryRecord(benchmark::State& State) {
  HeadlessMachine machine;
  dBaseFile table(base);
  table.TableOpen();
  StartMatchList(table);
  for (auto _ : State) {
    const int64_t before = ResidentBytes();
    ResetPeakResident();
    machine->Key(Keys::Esc);
    Matches.BuildMatches("NAME", "", "NAME");  // an empty text matches every record
    const int64_t peak = PeakResidentBytes();
    State.counters["matches"] = Matches.MatchCount;
    State.counters["list_mb"] = static_cast<double>(Matches.MatchBytes) / MB;
    State.counters["over_list_mb"] = static_cast<double>(peak - before - Matches.MatchBytes) / MB;
    State.counters["before_mb"] = static_cast<double>(before) / MB;
    Matches.ClearMatches();
  }
  table.TableClose();
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory dir("bench-memory");
  base = dir.Path("LARGE");
  if (!MakeTableInChild()) {
    std::fprintf(stderr, "cannot make the table %s\n", base.c_str());
    return 1;
  }
  ScreenKitStart();
  DefineAppWindows();
  benchmark::RegisterBenchmark("Memory/BrowseAndEdit", BM_BrowseAndEdit)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("Memory/SelectEveryRecord", BM_SelectEveryRecord)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
