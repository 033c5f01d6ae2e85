// The data verbs against their floors, measured in the same run:
//   Data/ExportCsv: --export of the generated table (10% deleted) to a CSV
//     file; floor: reading the DBF and writing a file of the CSV's size, put
//     on stable storage as the export puts its file.
//   Data/ImportCsv: --import of that CSV into a new, empty table of the same
//     structure; floor: reading the CSV and writing a file of the new DBF's
//     size, left to the system to put on disk as the appends are.
// floor_ratio is the verb's time over its floor's; peak_rss_mb the peak
// resident size while the verb ran.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "app/DataCommands.h"
#include "files/PlatformFile.h"
#include "table/TableCreate.h"

namespace {

int32_t records = 1000000;
BenchDirectory* dir = nullptr;

int64_t SizeOf(const std::string& Path) {
  struct stat st;
  return ::stat(Path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Bytes bytes written to a new file with one buffer, left to the system to
// put on disk (as the import leaves its appends).
void WriteUnsynced(const std::string& Path, int64_t Bytes) {
  std::vector<char> buffer(FloorBufferSize, 'x');
  std::FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) return;
  for (int64_t done = 0; done < Bytes;) {
    const auto n = static_cast<std::size_t>(std::min<int64_t>(Bytes - done, static_cast<int64_t>(buffer.size())));
    if (std::fwrite(buffer.data(), 1, n, f) != n) break;
    done += static_cast<int64_t>(n);
  }
  std::fclose(f);
}

std::string Table() { return dir->Path("PEOPLE"); }
std::string Csv() { return dir->Path("people.csv"); }

bool MakeOnce() {
  static bool made = false;
  if (made) return true;
  made = MakeBenchTable(Table(), records, false, true);
  return made;
}

DataCommand ExportToCsv() {
  DataCommand c;
  c.What = DataCommand::Kind::Export;
  c.Table = Table();
  c.File = Csv();
  return c;
}

void Report(benchmark::State& State, double Verb, double Floor, int64_t Peak) {
  const auto n = static_cast<double>(State.iterations());
  State.counters["floor_ms"] = Floor / n * 1e3;
  State.counters["floor_ratio"] = Verb / Floor;
  State.counters["us_per_record"] = Verb / n / records * 1e6;
  State.counters["peak_rss_mb"] = static_cast<double>(Peak) / (1 << 20);
}

void BM_ExportCsv(benchmark::State& State) {
  if (!MakeOnce()) return State.SkipWithError("cannot write the table");
  double floor = 0, verb = 0;
  int64_t peak = 0;
  for (auto _ : State) {
    WarmFile(Table() + ".DBF");
    ResetPeakResident();
    auto start = std::chrono::steady_clock::now();
    if (RunDataCommand(ExportToCsv()) != 0) return State.SkipWithError("the export failed");
    const double seconds = Since(start);
    peak = std::max(peak, PeakResidentBytes());
    verb += seconds;
    State.SetIterationTime(seconds);
    const int64_t bytes = SizeOf(Csv());
    start = std::chrono::steady_clock::now();
    ReadWholeFile(Table() + ".DBF", [](const char*, std::size_t) {});
    WriteNewFile(dir->Path("floor.out"), bytes);
    floor += Since(start);
    std::remove(dir->Path("floor.out").c_str());
  }
  State.counters["csv_mb"] = static_cast<double>(SizeOf(Csv())) / (1 << 20);
  Report(State, verb, floor, peak);
}

void BM_ImportCsv(benchmark::State& State) {
  if (!MakeOnce()) return State.SkipWithError("cannot write the table");
  if (SizeOf(Csv()) == 0 && RunDataCommand(ExportToCsv()) != 0) return State.SkipWithError("the export failed");
  const std::vector<FieldDefinition> fields = {{"ID", 'N', 8, 0},    {"NAME", 'C', 30, 0},    {"CITY", 'C', 20, 0},
                                               {"BORN", 'D', 0, 0},  {"SALARY", 'N', 10, 2}, {"ACTIVE", 'L', 0, 0}};
  const std::string target = dir->Path("COPY");
  DataCommand c;
  c.What = DataCommand::Kind::Import;
  c.File = Csv();
  c.Table = target;
  double floor = 0, verb = 0;
  int64_t peak = 0;
  for (auto _ : State) {
    std::remove((target + ".DBF").c_str());
    if (!TableCreate(target, fields).Created) return State.SkipWithError("cannot make the table");
    WarmFile(Csv());
    ResetPeakResident();
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    if (RunDataCommand(c) != 0) return State.SkipWithError("the import failed");
    const double seconds = Since(start);
    peak = std::max(peak, PeakResidentBytes());
    verb += seconds;
    State.SetIterationTime(seconds);
    const int64_t bytes = SizeOf(target + ".DBF");
    start = std::chrono::steady_clock::now();
    ReadWholeFile(Csv(), [](const char*, std::size_t) {});
    WriteUnsynced(dir->Path("floor.out"), bytes);
    floor += Since(start);
    std::remove(dir->Path("floor.out").c_str());
  }
  Report(State, verb, floor, peak);
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory directory("bench-data");
  dir = &directory;
  benchmark::RegisterBenchmark("Data/ExportCsv", BM_ExportCsv)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Data/ImportCsv", BM_ImportCsv)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
