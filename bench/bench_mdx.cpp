// MDX benchmarks on a generated table (1,000,000 records unless --records=N
// or ROVANA_BENCH_RECORDS says otherwise):
//   one tag on NAME C(30) built into an MDX against the NDX build of the
//   same key, measured alternately in the same run from the same keys
//   (ratio_to_ndx; the NDX build is the floor): each build is fed every
//   record's NAME bytes from the table read into memory beforehand, sorts
//   them and writes its file, synced;
//   opening a 4-tag MDX (NAME, CITY, ID numeric, BORN date): the file read,
//   each tag opened and positioned on its first entry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "index/MdxFile.h"
#include "index/MdxKey.h"
#include "index/MdxTag.h"
#include "index/NdxBuilder.h"
#include "index/NdxIndex.h"
#include "util/Bytes.h"

namespace {

int32_t records = 1000000;
std::string base;
std::vector<uint8_t> table;  // the DBF's bytes
int32_t headerLength = 0, recordLength = 0;

struct FieldAt {
  int32_t From = 0, Length = 0;
};

FieldAt Field(const char* Name) {
  int32_t from = 1;
  for (std::size_t at = 32; at + 32 <= static_cast<std::size_t>(headerLength) && table[at] != 0x0D; at += 32) {
    const int32_t length = table[at + 16];
    if (std::strncmp(reinterpret_cast<const char*>(&table[at]), Name, 11) == 0) return {from, length};
    from += length;
  }
  return {};
}

// Every record's bytes of F given to Add, in record order.
template <class AddKey>
bool Feed(FieldAt F, const AddKey& Add) {
  for (int32_t r = 1; r <= records; ++r) {
    const uint8_t* rec = table.data() + headerLength + static_cast<std::size_t>(r - 1) * recordLength;
    if (!Add(rec + F.From, r)) return false;
  }
  return true;
}

double BuildNdx(const std::string& Path) {
  const FieldAt name = Field("NAME");
  const auto start = std::chrono::steady_clock::now();
  NdxIndex x;
  NdxShape(x, "NAME", static_cast<int16_t>(name.Length), 'C');
  {
    NdxBuilder b(x, Path, records);
    Feed(name, [&](const uint8_t* K, int32_t R) { return b.AddKey(K, R); });
    b.Finish();
  }
  const double s = Since(start);
  x.Close();
  return s;
}

double BuildMdx(const std::string& Path) {
  const FieldAt name = Field("NAME");
  std::filesystem::remove(Path);
  const auto start = std::chrono::steady_clock::now();
  MdxFile f;
  f.Create(Path, "LARGE");
  {
    TagInfo info{"NAME", "NAME", "", false, false, false, 'C', static_cast<int16_t>(name.Length), ""};
    std::unique_ptr<IndexBuilder> b = f.BuildTag(info, records);
    Feed(name, [&](const uint8_t* K, int32_t R) { return b->AddKey(K, R); });
    b->Finish();
  }
  f.Close();
  return Since(start);
}

void BM_TagBuild(benchmark::State& State) {
  double mdx = 0, ndx = 0;
  int64_t round = 0;
  std::vector<double> ratios;
  for (auto _ : State) {
    double s[2] = {0, 0};
    for (int step = 0; step < 2; ++step) {
      const int k = static_cast<int>((step + round) % 2);
      s[k] = k == 0 ? BuildNdx(base + "_NAME") : BuildMdx(base + ".MDX");
    }
    ++round;
    State.SetIterationTime(s[1]);
    mdx += s[1];
    ndx += s[0];
    ratios.push_back(s[1] / s[0]);
    std::fprintf(stderr, "MDX tag on NAME: %.3f s, NDX %.3f s (%.2f x)\n", s[1], s[0], s[1] / s[0]);
  }
  std::sort(ratios.begin(), ratios.end());
  // The last tag built holds every record (not timed).
  MdxFile f;
  std::vector<std::pair<std::string, int32_t>> all;
  if (f.Open(base + ".MDX"))
    if (std::unique_ptr<TableIndex> x = f.OpenTag("NAME")) static_cast<MdxTag&>(*x).Walk(all);
  State.counters["entries"] = static_cast<double>(all.size());
  const double n = static_cast<double>(State.iterations());
  State.counters["ndx_s"] = ndx / n;
  State.counters["ratio_to_ndx"] = mdx / ndx;
  State.counters["median_ratio_to_ndx"] = ratios[ratios.size() / 2];
  State.counters["us_per_record"] = mdx / n / records * 1e6;
}

// A 4-tag file, built once.
std::string FourTags() {
  static const std::string path = [] {
    const std::string p = base + "_FOUR.MDX";
    MdxFile f;
    f.Create(p, "LARGE");
    struct Tag {
      const char* Name;
      char Type;
    } tags[] = {{"NAME", 'C'}, {"CITY", 'C'}, {"ID", 'N'}, {"BORN", 'D'}};
    for (const Tag& t : tags) {
      const FieldAt field = Field(t.Name);
      TagInfo info{t.Name, t.Name, "", false, false, false, t.Type, static_cast<int16_t>(field.Length), ""};
      std::unique_ptr<IndexBuilder> b = f.BuildTag(info, records);
      Feed(field, [&](const uint8_t* K, int32_t R) { return b->AddText(K, static_cast<std::size_t>(field.Length), R); });
      b->Finish();
    }
    return p;
  }();
  WarmFile(path);
  return path;
}

void BM_OpenFourTags(benchmark::State& State) {
  const std::string path = FourTags();
  for (auto _ : State) {
    MdxFile f;
    f.Open(path);
    for (const TagInfo& t : f.Tags()) {
      std::unique_ptr<TableIndex> x = f.OpenTag(t.Name);
      benchmark::DoNotOptimize(x->Skip(-3));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory dir("bench-mdx");
  if (!EnoughRoom(dir.Path(""), records, 2)) return 0;
  base = dir.Path("LARGE");
  if (!MakeBenchTable(base, records)) return 1;
  {
    std::ifstream in(base + ".DBF", std::ios::binary);
    table.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    headerLength = GetLE16(table.data() + 8);
    recordLength = GetLE16(table.data() + 10);
  }
  benchmark::RegisterBenchmark("TagBuild/NAME", BM_TagBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
  benchmark::RegisterBenchmark("OpenFourTags", BM_OpenFourTags)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
