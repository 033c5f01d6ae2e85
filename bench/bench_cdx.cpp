// FoxPro compact index benchmarks on a generated table (1,000,000 records
// unless --records=N or ROVANA_BENCH_RECORDS says otherwise):
//   one tag built on NAME C(30): as a standalone compact IDX through IndexOn
//   (what --index does for a .IDX name) and as a tag of a CDX (CdxFile's
//   BuildTag fed from the records where they lie), each against IndexOn of
//   the NDX on NAME built alternately in the same iteration (ratio_to_ndx);
//   opening a CDX of four tags (NAME, CITY, ID, SALARY), listing them and
//   standing each on its first entry, against opening the NAME NDX four times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "index/CdxFile.h"
#include "index/IndexFiles.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
std::string base;

std::unique_ptr<dBaseFile> OpenTable() {
  auto t = std::make_unique<dBaseFile>(base);
  t->TableOpen();
  return t;
}

// IndexOn NAME into File: the NDX when it has no extension, else the IDX.
double TimeIndexOn(const std::string& File) {
  auto t = OpenTable();
  const auto start = std::chrono::steady_clock::now();
  t->IndexOn(File, "NAME");
  const double s = Since(start);
  t->TableClose();
  return s;
}
double TimeNdxBuild() { return TimeIndexOn(base + "_NAME"); }
double TimeIdxBuild() { return TimeIndexOn(base + "_NAME.IDX"); }

// Tag Expression (a character field Width wide, or a number) of a new CDX at Path.
bool BuildTag(dBaseFile& T, CdxFile& File, const std::string& Expression) {
  int16_t field = 0;
  T.FieldLocate(Expression, field);
  const dBaseFile::FieldPlace place = T.PlaceOf(field);
  const bool number = T.FieldList[static_cast<std::size_t>(field - 1)].FieldType == 'N';
  TagInfo info;
  info.Name = Expression;
  info.Expression = Expression;
  info.KeyType = number ? 'N' : 'C';
  info.KeyLength = static_cast<int16_t>(number ? 8 : place.Length);
  auto build = File.BuildTag(info, T.RecordCount);
  bool ok = true;
  T.EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
    ok = (number ? build->AddText(Record + place.From, place.Length, N) : build->AddKey(Record + place.From, N));
    return ok;
  });
  return ok && build->Finish();
}

double TimeCdxTagBuild() {
  const std::string path = base + "_ONE.CDX";
  std::filesystem::remove(path);
  auto t = OpenTable();
  const auto start = std::chrono::steady_clock::now();
  CdxFile file;
  const bool ok = file.Create(path) && BuildTag(*t, file, "NAME");
  file.Close();
  const double s = Since(start);
  t->TableClose();
  if (!ok) std::fprintf(stderr, "the CDX tag build failed\n");
  return s;
}

// Each iteration builds the NDX (the floor) and then the compact tag, or
// the tag first and the NDX after, in turn.
void BM_TagBuild(benchmark::State& State, bool InCdx) {
  WarmFile(base + ".DBF");
  double total = 0, ndx = 0;
  int iteration = 0;
  for (auto _ : State) {
    const bool ndxFirst = iteration++ % 2 == 0;
    double floor = ndxFirst ? TimeNdxBuild() : 0;
    const double seconds = InCdx ? TimeCdxTagBuild() : TimeIdxBuild();
    if (!ndxFirst) floor = TimeNdxBuild();
    State.SetIterationTime(seconds);
    total += seconds;
    ndx += floor;
    std::fprintf(stderr, "%s NAME: %.3f s, NDX %.3f s (%.2f x)\n", InCdx ? "CDX tag" : "IDX", seconds, floor, seconds / floor);
  }
  State.counters["ndx_ms"] = ndx / static_cast<double>(State.iterations()) * 1000;
  State.counters["ratio_to_ndx"] = total / ndx;
}

void BM_OpenCdx(benchmark::State& State) {
  const std::string path = base + "_FOUR.CDX";
  {
    auto t = OpenTable();
    CdxFile file;
    if (!file.Create(path)) return;
    for (const char* tag : {"NAME", "CITY", "ID", "SALARY"}) BuildTag(*t, file, tag);
    file.Close();
    t->TableClose();
    TimeNdxBuild();
  }
  WarmFile(path);
  double total = 0, floor = 0;
  for (auto _ : State) {
    const auto start = std::chrono::steady_clock::now();
    CdxFile file;
    file.Open(path);
    for (const TagInfo& info : file.Tags()) {
      auto tag = file.OpenTag(info.Name);
      if (tag) benchmark::DoNotOptimize(tag->Skip(-3));
    }
    file.Close();
    const double seconds = Since(start);
    State.SetIterationTime(seconds);
    total += seconds;
    const auto ndxStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) {
      auto index = IndexOpen(base + "_NAME");
      if (index) {
        benchmark::DoNotOptimize(index->Skip(-3));
        index->Close();
      }
    }
    floor += Since(ndxStart);
  }
  State.counters["ndx4_us"] = floor / static_cast<double>(State.iterations()) * 1e6;
  State.counters["ratio_to_ndx4"] = total / floor;
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory dir("bench-cdx");
  if (!EnoughRoom(dir.Path(""), records, 3)) return 0;
  base = dir.Path("LARGE");
  if (!MakeBenchTable(base, records)) return 1;
  benchmark::RegisterBenchmark("TagBuild/IDX/NAME", BM_TagBuild, false)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
  benchmark::RegisterBenchmark("TagBuild/CDX/NAME", BM_TagBuild, true)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
  benchmark::RegisterBenchmark("OpenCdx/FourTags", BM_OpenCdx)->UseManualTime()->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
