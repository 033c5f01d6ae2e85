// Keys in the grid (F2 in the record form) on the large table, at its first
// records and at its last, in file order and in the order of the NAME index:
// the bar moved one row, the window scrolled by one record, a page on. Each
// key's time runs from its first byte read to the next key's (the present
// through the terminal writer included); its bytes are those the terminal
// writer sends for it. The same step in the record form (F10: the record
// stored, the next one shown) is measured alongside. size_ratio compares
// the last records with the first; two_rows_bytes is the bound for a bar
// moved one row (two grid rows drawn whole with a cursor position and a
// colour change each). The grid's keys are also measured with the grid sorted
// by NAME (F5) and filtered on it (F6), beside those in the table's order,
// with the peak resident size while they ran.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "app/AppWindows.h"
#include "app/RecordCommands.h"
#include "files/PlatformFile.h"
#include "platform/Keyboard.h"
#include "screen/ErrorReport.h"
#include "screen/ScreenKit.h"
#include "screen/Windows.h"
#include "table/dBaseFile.h"

namespace {

std::string base;
int32_t records = 1000000;
constexpr int GridRows = 20;  // MainWindow: 22 rows, less the header and status lines
constexpr int KeyCount = 15;

// The system's file reads, counted: calls and bytes (the read-ahead's
// worker thread reads too).
class CountingFiles : public FileEnv {
 public:
  CountingFiles() { InstallFileEnv(this); }
  ~CountingFiles() override { InstallFileEnv(nullptr); }
  int Read(int Handle, int64_t Offset, void* Destination, std::size_t Count, std::size_t& Done) override {
    ++Reads;
    const int code = FileEnv::Read(Handle, Offset, Destination, Count, Done);
    Bytes += Done;
    return code;
  }
  std::atomic<int64_t> Reads{0};
  std::atomic<int64_t> Bytes{0};
};
CountingFiles* files = nullptr;

// The counting terminal, with the time each key byte was asked for and the
// file reads made until then.
class KeyClock : public CountingTerminal {
 public:
  uint8_t ReadKey() override {
    Stamps.push_back(std::chrono::steady_clock::now());
    Reads.push_back(files ? files->Reads.load() : 0);
    ReadBytes.push_back(files ? files->Bytes.load() : 0);
    return CountingTerminal::ReadKey();
  }
  void Start() {
    Stamps.clear();
    Reads.clear();
    ReadBytes.clear();
    PresentBytes.clear();
  }
  std::vector<std::chrono::steady_clock::time_point> Stamps;
  std::vector<int64_t> Reads, ReadBytes;
};

enum class Where { First, Last };

// The table on a record at its start or near its end (room left for the
// keys after it), in the order in use.
void Position(dBaseFile& Table, Where At, int Room) {
  if (At == Where::First) return Table.RecordGet(TopRecord);
  Table.RecordGet(BottomRecord);
  for (int i = 0; i < Room; ++i) Table.RecordGet(PrevRecord);
}

struct KeyCost {
  double Seconds = 0;
  double Bytes = 0;      // sent to the terminal
  double Reads = 0;      // file reads made
  double ReadBytes = 0;  // bytes they read
};

// From byte First of the script come KeyCount measured keys, each
// extended key two bytes; the last byte read starts the key after them.
KeyCost Measure(const KeyClock& Clock, std::size_t First) {
  const std::size_t last = First + 2 * KeyCount;
  KeyCost cost;
  if (Clock.Stamps.size() <= last || Clock.PresentBytes.size() <= last) return cost;
  cost.Seconds = std::chrono::duration<double>(Clock.Stamps[last] - Clock.Stamps[First]).count() / KeyCount;
  // The present before each byte shows what the byte before it changed.
  cost.Bytes = static_cast<double>(std::accumulate(Clock.PresentBytes.begin() + static_cast<long>(First) + 1,
                                                   Clock.PresentBytes.begin() + static_cast<long>(last) + 1,
                                                   std::size_t{0})) /
               KeyCount;
  cost.Reads = static_cast<double>(Clock.Reads[last] - Clock.Reads[First]) / KeyCount;
  cost.ReadBytes = static_cast<double>(Clock.ReadBytes[last] - Clock.ReadBytes[First]) / KeyCount;
  return cost;
}

// The grid's order while the keys are measured: the table's, sorted by NAME
// (F5 on it), or filtered to the NAMEs that hold an "e" (F6 on it).
enum class View { Table, Sorted, Filtered };

// The key bytes that set the view up after F2.
std::size_t SetView(KeyClock& Clock, View In) {
  if (In == View::Table) return 0;
  Clock.Ext(Keys::Right);  // the NAME column
  if (In == View::Sorted) {
    Clock.Ext(63);  // F5
    return 4;
  }
  Clock.Ext(64);  // F6, "e", Enter, then Enter on "contains"
  Clock.Key('e');
  Clock.Key(Keys::Enter);
  Clock.Key(Keys::Enter);
  return 7;
}

// F2, the view, Lead keys to set the bar, then the measured keys, then ESC.
KeyCost GridKeys(KeyClock& Clock, dBaseFile& Table, uint8_t Scan, int Lead, Where At, View In = View::Table) {
  Position(Table, At, Lead + KeyCount * GridRows + 2 * GridRows);
  Clock.Start();
  Clock.Ext(Keys::F2);
  const std::size_t setUp = SetView(Clock, In);
  for (int i = 0; i < Lead; ++i) Clock.Ext(Keys::Down);
  for (int i = 0; i < KeyCount; ++i) Clock.Ext(Scan);
  Clock.Key(Keys::Esc);
  OpenWindow(MainWindow);
  Table.RecordEdit();
  CloseWindow(MainWindow);
  return Measure(Clock, 2 + setUp + 2 * static_cast<std::size_t>(Lead));
}

// The same step in the record form: F10 stores the record and shows the next.
KeyCost FormKeys(KeyClock& Clock, dBaseFile& Table, Where At) {
  Position(Table, At, KeyCount + 2);
  Clock.Start();
  for (int i = 0; i < KeyCount; ++i) Clock.Ext(Keys::F10);
  Clock.Key(Keys::Esc);
  EditCommand(Table);
  return Measure(Clock, 0);
}

enum class Move { Bar, Scroll, Page, Form };

KeyCost KeysOf(KeyClock& Clock, dBaseFile& Table, Move What, Where At, View In) {
  switch (What) {
    case Move::Bar:  // from the first row: the bar stays inside the window
      return GridKeys(Clock, Table, Keys::Down, 0, At, In);
    case Move::Scroll:  // from the last row: each key scrolls by one
      return GridKeys(Clock, Table, Keys::Down, GridRows - 1, At, In);
    case Move::Page:
      return GridKeys(Clock, Table, Keys::PgDn, 0, At, In);
    case Move::Form:
      break;
  }
  return FormKeys(Clock, Table, At);
}

double Median(std::vector<double> Values) {
  if (Values.empty()) return -1;
  std::sort(Values.begin(), Values.end());
  const std::size_t n = Values.size();
  return n % 2 == 1 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

void BM_Key(benchmark::State& State, Move What, bool Indexed) {
  KeyClock clock;
  dBaseFile table(base);
  table.TableOpen();
  if (Indexed) table.IndexAttach(base + "_NAME");
  WarmFile(base + ".DBF");
  if (Indexed) WarmFile(base + "_NAME.NDX");
  KeyCost first, last;
  for (auto _ : State) {
    for (Where at : {Where::First, Where::Last}) (at == Where::First ? first : last) = KeysOf(clock, table, What, at, View::Table);
    State.SetIterationTime(last.Seconds);
  }
  State.counters["us_first"] = first.Seconds * 1e6;
  State.counters["us_last"] = last.Seconds * 1e6;
  State.counters["size_ratio"] = first.Seconds > 0 ? last.Seconds / first.Seconds : -1;
  State.counters["bytes_first"] = first.Bytes;
  State.counters["bytes_last"] = last.Bytes;
  State.counters["reads_per_key"] = last.Reads;
  const std::size_t row = 78 + std::string("\x1b[22;11H").size() + AttributeSgr(0x71, 3, false).size();
  State.counters["two_rows_bytes"] = static_cast<double>(2 * row);
  table.TableClose();
}

// A sorted or filtered grid's keys, each measured beside the same keys in
// the table's order in the same iteration (which of the two goes first
// alternates), so that the machine's load weighs on both alike. The
// figures are medians over the iterations; ratio_* is the view's time over
// the table order's, iteration by iteration.
void BM_ViewKey(benchmark::State& State, Move What, View In) {
  KeyClock clock;
  dBaseFile table(base);
  table.TableOpen();
  WarmFile(base + ".DBF");
  std::vector<double> us[2], tableUs[2], ratio[2];
  KeyCost seen, tableSeen;
  int round = 0;
  ResetPeakResident();
  for (auto _ : State) {
    double spent = 0;
    for (Where at : {Where::First, Where::Last}) {
      const int w = at == Where::First ? 0 : 1;
      KeyCost view, plain;
      if (round % 2 == 0) {
        plain = KeysOf(clock, table, What, at, View::Table);
        view = KeysOf(clock, table, What, at, In);
      } else {
        view = KeysOf(clock, table, What, at, In);
        plain = KeysOf(clock, table, What, at, View::Table);
      }
      us[w].push_back(view.Seconds * 1e6);
      tableUs[w].push_back(plain.Seconds * 1e6);
      ratio[w].push_back(plain.Seconds > 0 ? view.Seconds / plain.Seconds : -1);
      spent += view.Seconds;
      seen = view;
      tableSeen = plain;
    }
    ++round;
    State.SetIterationTime(spent / 2);
  }
  State.counters["us_first"] = Median(us[0]);
  State.counters["us_last"] = Median(us[1]);
  State.counters["table_us_first"] = Median(tableUs[0]);
  State.counters["table_us_last"] = Median(tableUs[1]);
  State.counters["ratio_first"] = Median(ratio[0]);
  State.counters["ratio_last"] = Median(ratio[1]);
  State.counters["ratio_max"] = std::max(*std::max_element(ratio[0].begin(), ratio[0].end()),
                                         *std::max_element(ratio[1].begin(), ratio[1].end()));
  State.counters["reads_per_key"] = seen.Reads;
  State.counters["read_bytes_per_key"] = seen.ReadBytes;
  State.counters["table_reads_per_key"] = tableSeen.Reads;
  State.counters["bytes_last"] = seen.Bytes;
  State.counters["peak_mb"] = static_cast<double>(PeakResidentBytes()) / (1 << 20);  // the sort or filter's list included
  table.TableClose();
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  ScreenKitStart();
  DefineAppWindows();
  CountingFiles counting;
  files = &counting;
  BenchDirectory dir("bench-grid");
  base = dir.Path("LARGE");
  if (!MakeBenchTableWithNameIndex(base, records)) return 1;
  const struct {
    const char* Name;
    Move What;
  } moves[] = {{"BarDown", Move::Bar}, {"ScrollDown", Move::Scroll}, {"PageDown", Move::Page}, {"FormF10", Move::Form}};
  for (bool indexed : {false, true}) {
    for (const auto& m : moves) {
      const std::string name = std::string("Grid/") + m.Name + (indexed ? "/NameIndex" : "/Plain");
      benchmark::RegisterBenchmark(name.c_str(), BM_Key, m.What, indexed)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond)
          ->Iterations(20);
    }
  }
  // The same keys in a sorted and in a filtered grid (each iteration sorts
  // or filters anew, so fewer of them), beside those in the table's order.
  for (const View in : {View::Sorted, View::Filtered}) {
    for (const auto& m : moves) {
      if (m.What == Move::Form) continue;
      const std::string name = std::string("Grid/") + m.Name + (in == View::Sorted ? "/SortedByName" : "/FilteredOnName");
      benchmark::RegisterBenchmark(name.c_str(), BM_ViewKey, m.What, in)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond)
          ->Iterations(7);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
