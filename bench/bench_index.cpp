// Index engine benchmarks on a generated table (1,000,000 records unless
// --records=N or ROVANA_BENCH_RECORDS says otherwise):
//   IndexOn on NAME C(30), ID N(8) and SALARY N(10,2), each with the time of a
//   plain sort of the same keys in the same run as the floor (floor_ratio);
//   Ndx_Skip per step; positioning on a random record (by its key, and by the
//   walk through the index); RecordPut with a changed key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LargeTable.h"
#include "index/NdxIndex.h"
#include "screen/ErrorReport.h"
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

double Since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// The floor: the keys IndexOn would compute (numbers as numbers), sorted with
// their record numbers so that equal keys stay in record order. Only the
// sort is timed.
double SortSeconds(const std::string& Expression) {
  auto t = OpenTable();
  int16_t field = 0;
  t->FieldLocate(Expression, field);
  std::vector<std::pair<std::string, int32_t>> text;
  std::vector<std::pair<double, int32_t>> numbers;
  for (t->RecordGet(TopRecord); !t->AtEnd; t->RecordGet(NextRecord)) {
    if (t->FieldList[static_cast<std::size_t>(field - 1)].FieldType == 'N')
      numbers.push_back({t->NumberGetN(field), t->RecordNumber});
    else
      text.push_back({t->FieldGetN(field), t->RecordNumber});
  }
  t->TableClose();
  const auto start = std::chrono::steady_clock::now();
  std::sort(text.begin(), text.end());
  std::sort(numbers.begin(), numbers.end());
  benchmark::DoNotOptimize(text.data());
  benchmark::DoNotOptimize(numbers.data());
  return Since(start);
}

void BM_SortFloor(benchmark::State& State, const std::string& Expression) {
  for (auto _ : State) State.SetIterationTime(SortSeconds(Expression));
}

void BM_IndexOn(benchmark::State& State, const std::string& Expression) {
  const double floor = SortSeconds(Expression);
  WarmFile(base + ".DBF");
  double total = 0;
  for (auto _ : State) {
    auto t = OpenTable();
    const auto start = std::chrono::steady_clock::now();
    t->IndexOn(IndexPath(Expression), Expression);
    const double seconds = Since(start);
    State.SetIterationTime(seconds);
    total += seconds;
    t->TableClose();
  }
  const double each = total / static_cast<double>(State.iterations());
  State.counters["floor_s"] = floor;
  State.counters["floor_ratio"] = each / floor;
  State.counters["us_per_record"] = each / records * 1e6;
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
  NdxIndex& x = *t->IndexList[0];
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
  SetErrorHandler([](int16_t Code, const std::string& Text) { std::fprintf(stderr, "Error %d %s\n", Code, Text.c_str()); });
  const auto dir = std::filesystem::temp_directory_path() / ("rovana-bench-index-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  base = (dir / "LARGE").string();
  LargeTableOptions options;
  options.Records = records;
  if (!WriteLargeTable(base, options)) {
    std::fprintf(stderr, "cannot write the table in %s\n", dir.c_str());
    return 1;
  }
  for (const char* field : {"NAME", "ID", "SALARY"}) {
    benchmark::RegisterBenchmark((std::string("SortFloor/") + field).c_str(), BM_SortFloor, std::string(field))
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark((std::string("IndexOn/") + field).c_str(), BM_IndexOn, std::string(field))
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  benchmark::RegisterBenchmark("NdxSkip", BM_NdxSkip);
  benchmark::RegisterBenchmark("GotoRecord/ByKey", BM_GotoRecordByKey)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("GotoRecord/ByWalk", BM_GotoRecordByWalk)->Unit(benchmark::kMillisecond)->Iterations(10);
  benchmark::RegisterBenchmark("RecordPut/ChangedKey", BM_RecordPutChangedKey)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}
