// Index engine benchmarks on a generated table (1,000,000 records unless
// --records=N or ROVANA_BENCH_RECORDS says otherwise):
//   IndexOn on NAME C(30), ID N(8) and SALARY N(10,2), each against its floor
//   measured alternately in the same run (reading the table and writing the
//   index file once: floor_ratio), with its peak resident size and the bytes
//   it sent towards the disk (disk_mb: the index alone when no scratch page
//   went out);
//   IndexOn on UPPER(NAME), an expression of the language, against IndexOn
//   on NAME built alternately in the same iteration (ratio_to_name);
//   Ndx_Skip per step; positioning on a random record (by its key, and by the
//   walk through the index); RecordPut with a changed key.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "index/NdxIndex.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
std::string base;  // the table's path without extension

std::string IndexPath(const std::string& Name) { return base + "_" + Name; }

std::unique_ptr<dBaseFile> OpenTable() {
  auto t = std::make_unique<dBaseFile>(base);
  t->TableOpen();
  return t;
}

// Bytes this process has sent towards the disk, less those dropped before
// they went (a scratch file's pages removed while still only in memory).
int64_t DiskBytes() {
  std::FILE* f = std::fopen("/proc/self/io", "r");
  if (!f) return 0;
  char line[128];
  int64_t w = 0, c = 0;
  while (std::fgets(line, sizeof line, f)) {
    long long v = 0;
    if (std::sscanf(line, "write_bytes: %lld", &v) == 1) w = v;
    if (std::sscanf(line, "cancelled_write_bytes: %lld", &v) == 1) c = v;
  }
  std::fclose(f);
  return w - c;
}

// Each iteration builds the index (timed) and then measures the floor on the
// index's size: the two alternate on the same warm table.
void BM_IndexOn(benchmark::State& State, const std::string& Expression) {
  WarmFile(base + ".DBF");
  double total = 0, floor = 0, best = 0, bestFloor = 0;
  int64_t peak = 0, toDisk = 0;
  for (auto _ : State) {
    auto t = OpenTable();
    ResetPeakResident();
    const int64_t disk = DiskBytes();
    const auto start = std::chrono::steady_clock::now();
    t->IndexOn(IndexPath(Expression), Expression);
    const double seconds = Since(start);
    toDisk = std::max(toDisk, DiskBytes() - disk);
    peak = std::max(peak, PeakResidentBytes());
    State.SetIterationTime(seconds);
    total += seconds;
    t->TableClose();
    const double floorSeconds = ReadWriteFloorSeconds(base, static_cast<int64_t>(std::filesystem::file_size(IndexPath(Expression) + ".NDX")));
    floor += floorSeconds;
    // Each iteration on its own line: on a shared disk they differ by more
    // than the mean shows.
    std::fprintf(stderr, "IndexOn %s: %.3f s, floor %.3f s (%.2f x)\n", Expression.c_str(), seconds, floorSeconds, seconds / floorSeconds);
    if (best == 0 || seconds < best) best = seconds, bestFloor = floorSeconds;
  }
  const double n = static_cast<double>(State.iterations());
  State.counters["floor_s"] = floor / n;
  State.counters["floor_ratio"] = total / floor;
  State.counters["us_per_record"] = total / n / records * 1e6;
  State.counters["best_us_per_record"] = best / records * 1e6;
  State.counters["best_floor_ratio"] = best / bestFloor;
  State.counters["peak_rss_mb"] = static_cast<double>(peak) / (1 << 20);
  State.counters["disk_mb"] = static_cast<double>(toDisk) / (1 << 20);  // the index alone when no scratch page went out
}

// Each iteration builds the index on NAME and the one on Expression, each
// timed, in turn first (the second build of a pair meets the first's file
// still going to the disk): the expression's build against the field's on
// the same warm table.
void BM_IndexOnExpression(benchmark::State& State, const std::string& Expression) {
  WarmFile(base + ".DBF");
  double total = 0, name = 0, best = 0, bestName = 0;
  int64_t peak = 0;
  int64_t round = 0;
  std::vector<double> ratios;
  for (auto _ : State) {
    double seconds[2] = {0, 0};
    for (int step = 0; step < 2; ++step) {
      const int k = (step + round) % 2;
      auto t = OpenTable();
      ResetPeakResident();
      const auto start = std::chrono::steady_clock::now();
      t->IndexOn(IndexPath(k == 0 ? "name" : "expression"), k == 0 ? "NAME" : Expression);
      seconds[k] = Since(start);
      if (k == 1) peak = std::max(peak, PeakResidentBytes());
      t->TableClose();
    }
    ++round;
    State.SetIterationTime(seconds[1]);
    total += seconds[1];
    name += seconds[0];
    std::fprintf(stderr, "IndexOn %s: %.3f s, NAME %.3f s (%.2f x)\n", Expression.c_str(), seconds[1], seconds[0],
                 seconds[1] / seconds[0]);
    if (best == 0 || seconds[1] < best) best = seconds[1], bestName = seconds[0];
    ratios.push_back(seconds[1] / seconds[0]);
  }
  const double n = static_cast<double>(State.iterations());
  std::sort(ratios.begin(), ratios.end());
  State.counters["median_ratio_to_name"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  State.counters["name_s"] = name / n;
  State.counters["ratio_to_name"] = total / name;
  State.counters["best_ratio_to_name"] = best / bestName;
  State.counters["us_per_record"] = total / n / records * 1e6;
  State.counters["peak_rss_mb"] = static_cast<double>(peak) / (1 << 20);
}

// The NAME index, built once for the benchmarks that read it, and read once
// before each of them.
std::string NameIndex() {
  static const std::string path = [] {
    auto t = OpenTable();
    t->IndexOn(IndexPath("nav"), "NAME");
    t->TableClose();
    return IndexPath("nav");
  }();
  WarmFile(path + ".NDX");
  WarmFile(base + ".DBF");
  return path;
}

int32_t RandomRecord(std::mt19937& Rng) { return 1 + static_cast<int32_t>(Rng() % static_cast<uint32_t>(records)); }

void BM_NdxSkip(benchmark::State& State) {
  NdxIndex x;
  Ndx_Open(x, NameIndex());
  Ndx_Skip(x, -3);
  for (auto _ : State) {
    benchmark::DoNotOptimize(Ndx_Skip(x, -1));
    if (x.AtBoundary) Ndx_Skip(x, -3);
  }
  Ndx_Close(x);
}

// What RecordGet does for a record number with the index active: the master
// positioned on the record by the record's stored key.
void BM_GotoRecordByKey(benchmark::State& State) {
  const std::string index = NameIndex();
  auto t = OpenTable();
  t->IndexAttach(index);
  TableIndex& x = *t->IndexList[0];
  std::mt19937 rng(1);
  for (auto _ : State) {
    x.CurrentRecord = 0;  // no shortcut: every run searches
    benchmark::DoNotOptimize(t->IndexGotoRecord(x, RandomRecord(rng)));
  }
  t->TableClose();
}

// Ndx_GotoRecord without the key: the walk in key order.
void BM_GotoRecordByWalk(benchmark::State& State) {
  NdxIndex x;
  Ndx_Open(x, NameIndex());
  std::mt19937 rng(1);
  for (auto _ : State) {
    x.CurrentRecord = 0;
    benchmark::DoNotOptimize(Ndx_GotoRecord(x, RandomRecord(rng)));
  }
  Ndx_Close(x);
}

// A record read by number, its NAME changed, written back: the key moves in
// the master index. Only RecordPut is timed.
void BM_RecordPutChangedKey(benchmark::State& State) {
  const std::string index = NameIndex();
  auto t = OpenTable();
  t->IndexAttach(index);
  std::mt19937 rng(2);
  for (auto _ : State) {
    State.PauseTiming();
    t->RecordGet(RandomRecord(rng));
    std::string name = t->FieldGetN(2);
    name[0] = static_cast<char>('A' + rng() % 26);
    t->FieldPutN(2, name);
    State.ResumeTiming();
    t->RecordPut(t->RecordNumber);
  }
  t->TableClose();
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory dir("bench-index");
  if (!EnoughRoom(dir.Path(""), records, 2)) return 0;
  base = dir.Path("LARGE");
  if (!MakeBenchTable(base, records)) return 1;
  for (const char* field : {"NAME", "ID", "SALARY"}) {
    benchmark::RegisterBenchmark((std::string("IndexOn/") + field).c_str(), BM_IndexOn, std::string(field))
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  }
  benchmark::RegisterBenchmark("IndexOn/UPPER(NAME)", BM_IndexOnExpression, std::string("UPPER(NAME)"))
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  benchmark::RegisterBenchmark("NdxSkip", BM_NdxSkip);
  benchmark::RegisterBenchmark("GotoRecord/ByKey", BM_GotoRecordByKey)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("GotoRecord/ByWalk", BM_GotoRecordByWalk)->Unit(benchmark::kMillisecond)->Iterations(10);
  benchmark::RegisterBenchmark("RecordPut/ChangedKey", BM_RecordPutChangedKey)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
