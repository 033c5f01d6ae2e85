// What showing the progress costs: TablePack (the plain table, 10% deleted)
// and IndexOn (NAME C(30), ID N(8)) on the application's table type, whose
// progress window is drawn and presented through the terminal writer on a
// steady clock, against the same work on the engine's table type, whose
// progress reports do nothing. The two are timed alternately, on the same
// files; progress_ratio is the total time with the display over the total
// without (the goal: at most 1.02), best_ratio the same for the fastest run
// of each, median_pair_ratio the median of the two runs' ratio in each turn.
// display_share is the same figure from the cost of one record report with
// and without the display (measured alone, so free of the drift between
// runs) times the records reported, over the time without; ReportCost shows
// those two costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "app/AppTable.h"
#include "app/AppWindows.h"
#include "app/Rovana.h"
#include "platform/Platform.h"
#include "screen/ErrorReport.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
std::string pristine, work;

// The terminal writer as the program drives it, on the real clock (the
// headless machine's clock stands still).
class ClockedTerminal : public CountingTerminal {
 public:
  int64_t Milliseconds() override { return SteadyMilliseconds(); }
};

std::unique_ptr<dBaseFile> Open(const std::string& Name, bool Shown) {
  std::unique_ptr<dBaseFile> t = Shown ? std::make_unique<AppTable>(Name) : std::make_unique<dBaseFile>(Name);
  t->TableOpen();
  return t;
}

struct Timings {
  double plain = 0, shown = 0, bestPlain = 1e9, bestShown = 1e9;
  std::vector<double> pairs;  // shown over plain, per iteration
  void Add(double Plain, double Shown) {
    plain += Plain;
    shown += Shown;
    bestPlain = std::min(bestPlain, Plain);
    bestShown = std::min(bestShown, Shown);
    pairs.push_back(Shown / Plain);
  }
  void Report(benchmark::State& State, std::size_t Presents) {
    const auto n = static_cast<double>(State.iterations());
    std::sort(pairs.begin(), pairs.end());
    State.counters["plain_ms"] = plain / n * 1e3;
    State.counters["shown_ms"] = shown / n * 1e3;
    State.counters["progress_ratio"] = shown / plain;
    State.counters["best_ratio"] = bestShown / bestPlain;
    State.counters["median_pair_ratio"] = pairs.empty() ? 0 : pairs[pairs.size() / 2];
    State.counters["presents"] = static_cast<double>(Presents) / n;
  }
};

// One timed pack of a fresh copy of the pristine table.
double PackOnce(bool Shown) {
  WarmFile(pristine + ".DBF");
  if (!CopyWholeFile(pristine + ".DBF", work + ".DBF")) return 0;
  auto t = Open(work, Shown);
  const auto start = std::chrono::steady_clock::now();
  t->TablePack();
  const double seconds = Since(start);
  t->TableClose();
  return seconds;
}

double IndexOnce(bool Shown, const std::string& Expression) {
  WarmFile(pristine + ".DBF");
  auto t = Open(pristine, Shown);
  const auto start = std::chrono::steady_clock::now();
  t->IndexOn(work + "_" + Expression, Expression);
  const double seconds = Since(start);
  t->TableClose();
  return seconds;
}

// Seconds a record report takes on the table type: the fastest of three
// runs of 10,000,000 reports with the window open.
double ReportSeconds(bool Shown) {
  constexpr int32_t Reports = 10000000;
  auto t = Open(pristine, Shown);
  dBaseFile* table = t.get();
  benchmark::DoNotOptimize(table);
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    table->ReportProgress(-1, 2, Reports);
    const auto start = std::chrono::steady_clock::now();
    for (int32_t n = 1; n <= Reports; ++n) table->ReportProgress(2, n, 0);
    best = std::min(best, Since(start) / Reports);
    table->ReportProgress(0, 0, 0);
  }
  t->TableClose();
  return best;
}

template <typename Work>
void Alternate(benchmark::State& State, ClockedTerminal& Machine, Work&& Run) {
  Timings times;
  Machine.PresentBytes.clear();
  bool shownFirst = false;
  for (auto _ : State) {
    // Each iteration runs both, in turns of order, so that drift of the
    // machine falls on both alike.
    double seconds[2] = {};
    for (const bool shown : {shownFirst, !shownFirst}) seconds[shown] = Run(shown);
    times.Add(seconds[0], seconds[1]);
    shownFirst = !shownFirst;
    State.SetIterationTime(seconds[1]);
  }
  times.Report(State, Machine.PresentBytes.size());
  // The same share from the cost of one report, free of the machine's drift
  // between runs: what the display adds to each of the records reported,
  // over the time the work takes without it.
  const double added = ReportSeconds(true) - ReportSeconds(false);
  State.counters["display_share"] = added * records / (times.plain / static_cast<double>(State.iterations()));
}

// One record report with the application's window open (Shown) or on the
// engine's table, through the table's method table as the engines call it:
// the difference is what the display adds to each record of a pack or an
// index build.
void BM_ReportCost(benchmark::State& State, bool Shown) {
  std::unique_ptr<dBaseFile> t = Shown ? std::make_unique<AppTable>(pristine) : std::make_unique<dBaseFile>(pristine);
  dBaseFile* table = t.get();
  benchmark::DoNotOptimize(table);
  table->ReportProgress(-1, 2, records);
  int32_t n = 0;
  for (auto _ : State) table->ReportProgress(2, ++n, 0);
  table->ReportProgress(0, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory dir("bench-progress");
  pristine = dir.Path("PRISTINE");
  work = dir.Path("WORK");
  if (!MakeBenchTable(pristine, records, false, true)) return 1;
  ClockedTerminal machine;
  StartModules();
  DefineAppWindows();
  benchmark::RegisterBenchmark("Progress/TablePack", [&](benchmark::State& State) {
    Alternate(State, machine, PackOnce);
  })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  for (const char* field : {"NAME", "ID"}) {
    const std::string expression = field;
    benchmark::RegisterBenchmark(("Progress/IndexOn/" + expression).c_str(), [&machine, expression](benchmark::State& State) {
      Alternate(State, machine, [&](bool Shown) { return IndexOnce(Shown, expression); });
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  }
  benchmark::RegisterBenchmark("Progress/ReportCost/Shown", BM_ReportCost, true);
  benchmark::RegisterBenchmark("Progress/ReportCost/Plain", BM_ReportCost, false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
