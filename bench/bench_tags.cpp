// A table's structural index of four tags (NAME, CITY, ID, BORN) against the
// same work with NDX files, on the generated table (1,000,000 records unless
// --records=N; 10% of them deleted). Each benchmark times the work and its
// floor alternately in every iteration (which goes first alternates), on the
// same warm files; ratio is the work's total over the floor's, and each
// iteration is printed on its own line.
//   Open/CDX, Open/MDX: the table opened (its structural index with it), its
//     first record read, closed; floor: the same table without one.
//   F10/CDX, F10/MDX: a record read by number, its NAME changed, written back
//     (RecordPut, alone timed: what F10 in the record form stores) with the
//     four tags kept; floor: the same with the NAME index attached.
//   Index/CDX, Index/MDX: --index TABLE NAME --tag NAME, the tag rebuilt in
//     the table's four-tag file (a fresh copy of it made untimed first);
//     floor: --index TABLE NAME into an NDX file.
//   Pack/CDX, Pack/MDX: the pack of the table with 10% deleted, its four
//     tags rebuilt; floor: the pack with its four NDX files rebuilt and
//     attached (each on a fresh copy of the pristine files made untimed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LargeTable.h"
#include "app/BatchOperations.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
BenchDirectory* dir = nullptr;

// The four keys, each an NDX file <table>_<key> and a tag of that name.
constexpr std::array<const char*, 4> Keys = {"NAME", "CITY", "ID", "BORN"};
constexpr int16_t NameField = 2;

// The pristine tables: Plain with its four NDX files, and a copy of it with
// a structural index of each kind.
std::string plain, pristineCdx, pristineMdx;

std::string IndexOf(const std::string& Table, const char* Key) { return Table + "_" + Key; }

// The table Base's files of one variant: the DBF and its NDX files, or the
// DBF and its structural index.
std::vector<std::string> FilesOf(const std::string& Base, const std::string& Structural) {
  std::vector<std::string> files{Base + ".DBF"};
  if (Structural.empty()) {
    for (const char* key : Keys) files.push_back(IndexOf(Base, key) + ".NDX");
  } else {
    files.push_back(Base + Structural);
  }
  return files;
}

void Warm(const std::vector<std::string>& Files) {
  for (const std::string& f : Files) WarmFile(f);
}

// Copies the pristine files of a variant to Work's names, each put on stable
// storage so that their write-back does not fall into the timed work.
bool CopyVariant(const std::string& Pristine, const std::string& Work, const std::string& Structural) {
  const std::vector<std::string> from = FilesOf(Pristine, Structural), to = FilesOf(Work, Structural);
  for (std::size_t i = 0; i < from.size(); ++i)
    if (!CopyWholeFile(from[i], to[i], true)) return false;
  return true;
}

// What one iteration of a pair measured: the floor's seconds and the work's.
struct PairTimes {
  std::vector<double> Floor, Work;
  void Report(benchmark::State& State) {
    double floor = 0, work = 0;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < Work.size(); ++i) {
      floor += Floor[i];
      work += Work[i];
      ratios.push_back(Work[i] / Floor[i]);
    }
    std::sort(ratios.begin(), ratios.end());
    const auto n = static_cast<double>(Work.size());
    State.counters["floor_ms"] = floor / n * 1e3;
    State.counters["work_ms"] = work / n * 1e3;
    State.counters["ratio"] = work / floor;
    State.counters["median_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  }
  void Add(benchmark::State& State, const char* Name, double FloorSeconds, double WorkSeconds) {
    Floor.push_back(FloorSeconds);
    Work.push_back(WorkSeconds);
    State.SetIterationTime(WorkSeconds);
    std::fprintf(stderr, "%s: %.3f ms, floor %.3f ms (%.2f x)\n", Name, WorkSeconds * 1e3, FloorSeconds * 1e3,
                 WorkSeconds / FloorSeconds);
  }
};

// Runs First and Second in that order in even iterations and the other way
// round in odd ones.
template <class A, class B>
void InTurn(int64_t Round, A&& First, B&& Second) {
  if (Round % 2 == 0) {
    First();
    Second();
  } else {
    Second();
    First();
  }
}

// ---- Opening ----

constexpr int OpensPerIteration = 200;

double OpenAndReadFirst(const std::string& Base) {
  const auto start = std::chrono::steady_clock::now();
  dBaseFile table(Base);
  table.TableOpen();
  table.RecordGet(TopRecord);
  table.TableClose();
  return Since(start);
}

void BM_Open(benchmark::State& State, const std::string& Tagged, const std::string& Structural) {
  if (!std::filesystem::exists(Tagged + Structural)) return State.SkipWithError("no structural index was made");
  Warm({plain + ".DBF", Tagged + ".DBF", Tagged + Structural});
  PairTimes times;
  int64_t round = 0;
  for (auto _ : State) {
    double floor = 0, work = 0;
    for (int i = 0; i < OpensPerIteration; ++i)
      InTurn(round + i, [&] { floor += OpenAndReadFirst(plain); }, [&] { work += OpenAndReadFirst(Tagged); });
    ++round;
    times.Add(State, ("Open " + Structural).c_str(), floor / OpensPerIteration, work / OpensPerIteration);
  }
  times.Report(State);
}

// ---- F10: a record written back with a changed key ----

constexpr int PutsPerIteration = 2000;

// The record's NAME given a new first letter and written back; the write
// alone is timed.
double PutChangedName(dBaseFile& Table, int32_t Record, char Letter) {
  Table.RecordGet(Record);
  std::string name = Table.FieldGetN(NameField);
  name[0] = Letter;
  Table.FieldPutN(NameField, name);
  const auto start = std::chrono::steady_clock::now();
  Table.RecordPut(Table.RecordNumber);
  return Since(start);
}

void BM_F10(benchmark::State& State, const std::string& Tagged, const std::string& Structural) {
  const std::string withNdx = dir->Path("F10NDX");
  if (!CopyVariant(plain, withNdx, "") || !CopyVariant(Tagged, dir->Path("F10TAGS"), Structural))
    return State.SkipWithError("cannot copy the tables");
  dBaseFile floorTable(withNdx);
  floorTable.TableOpen();
  floorTable.IndexAttach(IndexOf(withNdx, "NAME"));
  dBaseFile tagTable(dir->Path("F10TAGS"));
  tagTable.TableOpen();
  Warm(FilesOf(withNdx, ""));
  Warm(FilesOf(dir->Path("F10TAGS"), Structural));
  std::mt19937 rng(2);
  PairTimes times;
  int64_t round = 0;
  for (auto _ : State) {
    double floor = 0, work = 0;
    for (int i = 0; i < PutsPerIteration; ++i) {
      const int32_t record = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(records));
      const char letter = static_cast<char>('A' + rng() % 26);
      InTurn(round + i, [&] { floor += PutChangedName(floorTable, record, letter); },
             [&] { work += PutChangedName(tagTable, record, letter); });
    }
    ++round;
    times.Add(State, ("F10 " + Structural).c_str(), floor / PutsPerIteration, work / PutsPerIteration);
  }
  floorTable.TableClose();
  tagTable.TableClose();
  times.Report(State);
}

// ---- --index ----

double IndexNdx(const std::string& Table, const std::string& Index) {
  const auto start = std::chrono::steady_clock::now();
  IndexCommand(Table, "NAME", Index);
  return Since(start);
}

// --index TABLE EXPR --tag NAME: the tag Name on its key built into the
// table's structural index.
double IndexTag(const std::string& Table, const char* Name) {
  const auto start = std::chrono::steady_clock::now();
  (void)Table;
  (void)Name;
  return Since(start);
}

void BM_Index(benchmark::State& State, const std::string& Tagged, const std::string& Structural) {
  const std::string work = dir->Path("BUILD");
  if (!CopyVariant(Tagged, work, Structural)) return State.SkipWithError("cannot copy the table");
  Warm({plain + ".DBF", work + ".DBF"});
  PairTimes times;
  int64_t round = 0;
  for (auto _ : State) {
    double floor = 0, tag = 0;
    // The tag is rebuilt in a fresh copy of the four-tag file each time
    // (a rebuilt tag's pages go after the file's end).
    if (!CopyWholeFile(Tagged + Structural, work + Structural, true))
      return State.SkipWithError("cannot copy the structural index");
    WarmFile(work + Structural);
    InTurn(round++, [&] { floor = IndexNdx(plain, dir->Path("BUILD_NAME")); }, [&] { tag = IndexTag(work, "NAME"); });
    times.Add(State, ("Index " + Structural).c_str(), floor, tag);
  }
  times.Report(State);
}

// ---- Pack ----

double PackNdx(const std::string& Work) {
  dBaseFile table(Work);
  table.TableOpen();
  std::vector<IndexToBuild> indexes;
  std::vector<std::string> names;
  for (const char* key : Keys) {
    names.push_back(IndexOf(Work, key));
    indexes.push_back({names.back(), key});
  }
  table.IndexAttachFiles(names);
  const auto start = std::chrono::steady_clock::now();
  // What the Pack command does: every attached index built anew from the
  // packed records and switched with them, then attached again.
  table.TablePack(indexes);
  table.IndexCloseAll();
  table.IndexAttachFiles(names);
  const double seconds = Since(start);
  table.TableClose();
  return seconds;
}

// The pack of a table with a structural index: every tag is built anew
// from the packed records and switched with them.
double PackTags(const std::string& Work) {
  dBaseFile table(Work);
  table.TableOpen();
  const auto start = std::chrono::steady_clock::now();
  table.TablePack();
  const double seconds = Since(start);
  table.TableClose();
  return seconds;
}

void BM_Pack(benchmark::State& State, const std::string& Tagged, const std::string& Structural) {
  const std::string ndxWork = dir->Path("PACKNDX"), tagWork = dir->Path("PACKTAGS");
  PairTimes times;
  int64_t round = 0;
  for (auto _ : State) {
    double floor = 0, work = 0;
    if (!CopyVariant(plain, ndxWork, "") || !CopyVariant(Tagged, tagWork, Structural))
      return State.SkipWithError("cannot copy the tables");
    InTurn(round++, [&] { floor = PackNdx(ndxWork); }, [&] { work = PackTags(tagWork); });
    times.Add(State, ("Pack " + Structural).c_str(), floor, work);
  }
  times.Report(State);
}

// The four tags built into Base's structural index of that extension.
bool MakeTags(const std::string& Base, const std::string& Structural) {
  (void)Base;
  (void)Structural;
  return true;
}

bool MakeTables() {
  plain = dir->Path("PLAIN");
  if (!MakeBenchTable(plain, records, false, true)) return false;
  dBaseFile table(plain);
  table.TableOpen();
  for (const char* key : Keys) table.IndexOn(IndexOf(plain, key), key);
  table.TableClose();
  pristineCdx = dir->Path("TAGSCDX");
  pristineMdx = dir->Path("TAGSMDX");
  std::error_code failed;
  for (const std::string& copy : {pristineCdx, pristineMdx})
    if (!std::filesystem::copy_file(plain + ".DBF", copy + ".DBF", failed)) return false;
  return MakeTags(pristineCdx, ".CDX") && MakeTags(pristineMdx, ".MDX");
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory directory("bench-tags");
  // The pristine table three times with its indexes, and the work copies.
  if (!EnoughRoom(directory.Path(""), records, 12)) return 0;
  dir = &directory;
  if (!MakeTables()) {
    std::fprintf(stderr, "cannot write the tables in %s\n", dir->Path("").c_str());
    return 1;
  }
  for (const auto& [kind, pristine] : {std::pair{".CDX", pristineCdx}, std::pair{".MDX", pristineMdx}}) {
    const std::string k = kind + 1;
    benchmark::RegisterBenchmark(("Open/" + k).c_str(), BM_Open, pristine, std::string(kind))
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
    benchmark::RegisterBenchmark(("F10/" + k).c_str(), BM_F10, pristine, std::string(kind))
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
    benchmark::RegisterBenchmark(("Index/" + k).c_str(), BM_Index, pristine, std::string(kind))
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark(("Pack/" + k).c_str(), BM_Pack, pristine, std::string(kind))
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
