// Bytes the terminal display sends (UTF-8 xterm) per key: the Select list's
// bar moved one row, the list moved one page, the record form stepped to the
// next record (F10), and a present with nothing changed. The bound for a bar
// move is the two changed rows drawn whole: each row's cells plus one cursor
// position and one colour change. Counters are bytes per key; the time is
// that of the whole present.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numeric>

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

std::string base;
constexpr int ListX1 = 10, ListX2 = 70;  // the Select list's window (StartMatchList)

// Every key is read after a present, an extended key (0, then its scan
// code) after two. The first present shows the screen the keys start from;
// each key's change is in the presents before the next key: all the bytes
// after the first present, over the keys.
double BytesPerKey(const std::vector<std::size_t>& Presents, int Keys) {
  if (Presents.empty() || Keys == 0) return -1;
  return static_cast<double>(std::accumulate(Presents.begin() + 1, Presents.end(), std::size_t{0})) / Keys;
}

// The Select list of the names beginning with "AN"; Keys moves the bar,
// ESC leaves. Bytes of the presents made for each of the keys.
double ListBytesPerKey(CountingTerminal& Machine, uint8_t Scan, int Keys) {
  Machine.PresentBytes.clear();
  for (int i = 0; i < Keys; ++i) Machine.Ext(Scan);
  Machine.Key(Keys::Esc);
  Matches.BuildMatches("NAME", "an", "NAME");
  Matches.ClearMatches();
  return BytesPerKey(Machine.PresentBytes, Keys);
}

void BM_ListBar(benchmark::State& State, uint8_t Scan, int Keys) {
  CountingTerminal machine;
  dBaseFile table(base);
  table.TableOpen();
  StartMatchList(table);
  WarmFile(base + ".DBF");
  double bytes = 0;
  for (auto _ : State) bytes = ListBytesPerKey(machine, Scan, Keys);
  State.counters["bytes_per_key"] = bytes;
  // Two rows of the list's interior drawn whole: cells, cursor position, colour.
  const int cells = ListX2 - ListX1 - 1;
  const std::size_t row = static_cast<std::size_t>(cells) + std::string("\x1b[22;11H").size() +
                          AttributeSgr(0x71, 3, false).size();
  State.counters["two_rows_bytes"] = static_cast<double>(2 * row);
  table.TableClose();
}

// F10 in the record form: the record is stored and the next one shown.
void BM_FormNextRecord(benchmark::State& State) {
  CountingTerminal machine;
  dBaseFile table(base);
  table.TableOpen();
  const int keys = 50;
  double bytes = 0;
  for (auto _ : State) {
    machine.PresentBytes.clear();
    for (int i = 0; i < keys; ++i) machine.Ext(Keys::F10);
    machine.Key(Keys::Esc);
    table.RecordGet(TopRecord);
    EditCommand(table);
    bytes = BytesPerKey(machine.PresentBytes, keys);
  }
  State.counters["bytes_per_key"] = bytes;
  table.TableClose();
}

void BM_PresentUnchanged(benchmark::State& State) {
  CountingTerminal machine;
  PlatformPresent();
  for (auto _ : State) PlatformPresent();
  State.counters["bytes_per_present"] =
      machine.PresentBytes.size() > 1 ? static_cast<double>(machine.PresentBytes.back()) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  ScreenKitStart();
  DefineAppWindows();
  BenchDirectory dir("bench-screen");
  base = dir.Path("LARGE");
  if (!MakeBenchTable(base, records)) return 1;
  benchmark::RegisterBenchmark("Screen/ListBarDown", BM_ListBar, Keys::Down, 15)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("Screen/ListPageDown", BM_ListBar, Keys::PgDn, 15)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("Screen/FormNextRecord", BM_FormNextRecord)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("Screen/PresentUnchanged", BM_PresentUnchanged);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
