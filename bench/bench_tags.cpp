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
//   Index/CDX/Added, Index/MDX/Added: --index TABLE NAME --tag NAME, the
//     tag added to the table's file of the other three tags; .../Rebuilt:
//     the tag built anew in the four-tag file (a fresh copy of the file made
//     untimed first); floor: --index TABLE NAME into an NDX file.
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
#include "index/TableIndex.h"
#include "table/StructuralIndex.h"
#include "table/dBaseFile.h"

namespace {

int32_t records = 1000000;
BenchDirectory* dir = nullptr;

// The four keys, each an NDX file <table>_<key> and a tag of that name.
constexpr std::array<const char*, 4> Keys = {"NAME", "CITY", "ID", "BORN"};
constexpr int16_t NameField = 2;

// One table's files: the DBF (and its DBT), and its four NDX files or its
// structural index of extension Structural.
struct Variant {
  std::string Base;
  bool Memo = false;
  std::string Structural;
  std::vector<std::string> Files() const {
    std::vector<std::string> files{Base + ".DBF"};
    if (Memo) files.push_back(Base + ".DBT");
    if (Structural.empty()) {
      for (const char* key : Keys) files.push_back(IndexOf(key) + ".NDX");
    } else {
      files.push_back(Base + Structural);
    }
    return files;
  }
  // The NDX file of Key, without its extension.
  std::string IndexOf(const char* Key) const { return Base + "_" + Key; }
  // The same files under the name Other.
  Variant As(const std::string& Other) const { return {Other, Memo, Structural}; }
};

// A pristine table with its four NDX files (Floor) and a copy of it with a
// structural index of four tags (Tagged): a FoxPro table with a CDX, a
// dBase IV table with an MDX.
struct Pair {
  Variant Floor, Tagged;
  // Tagged's structural file before its NAME tag was added (CITY, ID and
  // BORN only).
  std::string ThreeTags() const { return Tagged.Base + "_3" + Tagged.Structural; }
};

// A benchmark's work copies, removed when it ends.
struct WorkFiles {
  std::vector<Variant> Copies;
  std::vector<std::string> Others;
  ~WorkFiles() {
    std::error_code ignored;
    for (const Variant& v : Copies)
      for (const std::string& f : v.Files()) std::filesystem::remove(f, ignored);
    for (const std::string& f : Others) std::filesystem::remove(f, ignored);
  }
};

void Warm(const Variant& V) {
  for (const std::string& f : V.Files()) WarmFile(f);
}

// Copies the pristine files of V to Work's names, each put on stable
// storage so that their write-back does not fall into the timed work.
bool CopyVariant(const Variant& V, const std::string& Work) {
  const std::vector<std::string> from = V.Files(), to = V.As(Work).Files();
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
  // False, the benchmark stopped with its error, when either failed (-1).
  bool Add(benchmark::State& State, const char* Name, double FloorSeconds, double WorkSeconds) {
    if (FloorSeconds < 0 || WorkSeconds < 0) {
      State.SkipWithError(FloorSeconds < 0 ? "the floor's work failed" : "the work failed");
      return false;
    }
    Floor.push_back(FloorSeconds);
    Work.push_back(WorkSeconds);
    State.SetIterationTime(WorkSeconds);
    std::fprintf(stderr, "%s: %.3f ms, floor %.3f ms (%.2f x)\n", Name, WorkSeconds * 1e3, FloorSeconds * 1e3,
                 WorkSeconds / FloorSeconds);
    return true;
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
// An iteration of the short works ends early once its pairs took this long
// (a slow index would otherwise hold the benchmark for minutes).
constexpr double IterationSeconds = 2.0;

double OpenAndReadFirst(const std::string& Base) {
  const auto start = std::chrono::steady_clock::now();
  dBaseFile table(Base);
  table.TableOpen();
  table.RecordGet(TopRecord);
  table.TableClose();
  return Since(start);
}

void BM_Open(benchmark::State& State, const Pair& P) {
  Warm(P.Floor);
  Warm(P.Tagged);
  PairTimes times;
  int64_t round = 0;
  for (auto _ : State) {
    double floor = 0, work = 0;
    int i = 0;
    for (; i < OpensPerIteration && floor + work < IterationSeconds; ++i)
      InTurn(round + i, [&] { floor += OpenAndReadFirst(P.Floor.Base); },
             [&] { work += OpenAndReadFirst(P.Tagged.Base); });
    ++round;
    times.Add(State, ("Open " + P.Tagged.Structural).c_str(), floor / i, work / i);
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

// Whether the table's structural index is still kept, no tag of it found
// damaged.
bool Sound(dBaseFile& Table) {
  if (!Table.Structural || Table.ReadOnly) return false;
  for (const StructuralIndex::Tag& tag : Table.Structural->Tags())
    if (!tag.Index || tag.Index->Damaged) return false;
  return true;
}

// Both tables in NAME order: the NDX file attached, the tag chosen; the
// record read by number positions that index on it (untimed), as the form
// shows a record before F10 stores it.
void BM_F10(benchmark::State& State, const Pair& P) {
  const Variant floorWork = P.Floor.As(dir->Path("F10NDX")), tagWork = P.Tagged.As(dir->Path("F10TAGS"));
  const WorkFiles copies{{floorWork, tagWork}, {}};
  if (!CopyVariant(P.Floor, floorWork.Base) || !CopyVariant(P.Tagged, tagWork.Base))
    return State.SkipWithError("cannot copy the tables");
  dBaseFile floorTable(floorWork.Base);
  floorTable.TableOpen();
  floorTable.IndexAttachFile(floorWork.IndexOf("NAME"));
  dBaseFile tagTable(tagWork.Base);
  tagTable.TableOpen();
  if (!tagTable.OrderByTag("NAME")) return State.SkipWithError("no tag NAME");
  Warm(floorWork);
  Warm(tagWork);
  std::mt19937 rng(2);
  PairTimes times;
  int64_t round = 0;
  for (auto _ : State) {
    double floor = 0, work = 0;
    int i = 0;
    for (; i < PutsPerIteration && floor + work < IterationSeconds; ++i) {
      // A tag found damaged is given up and the table made read-only: what
      // follows would measure nothing.
      if (!Sound(tagTable) || floorTable.ReadOnly) {
        static std::string why;
        why = "an index was given up: " + tagTable.StructuralProblem;
        return State.SkipWithError(why.c_str());
      }
      const int32_t record = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(records));
      const char letter = static_cast<char>('A' + rng() % 26);
      InTurn(round + i, [&] { floor += PutChangedName(floorTable, record, letter); },
             [&] { work += PutChangedName(tagTable, record, letter); });
    }
    ++round;
    times.Add(State, ("F10 " + P.Tagged.Structural).c_str(), floor / i, work / i);
  }
  floorTable.TableClose();
  tagTable.TableClose();
  times.Report(State);
}

// ---- --index ----

// rovana --index TABLE NAME INDEX: the NDX file built.
double IndexNdx(const std::string& Table, const std::string& Index) {
  const auto start = std::chrono::steady_clock::now();
  const int status = IndexCommand(Table, "NAME", Index);
  const double seconds = Since(start);
  ReportErrorsToStandardError();  // the command's reports ended with it
  return status == 0 ? seconds : -1;
}

// rovana --index TABLE NAME --tag NAME: the tag built anew in the table's
// structural index.
double IndexTag(const std::string& Table) {
  const auto start = std::chrono::steady_clock::now();
  TagInfo tag;
  tag.Name = tag.Expression = "NAME";
  const int status = TagCommand(Table, tag);
  const double seconds = Since(start);
  ReportErrorsToStandardError();
  return status == 0 ? seconds : -1;
}

// With Replace the NAME tag is built anew in the four-tag file, else added
// to the file of the other three.
void BM_Index(benchmark::State& State, const Pair& P, bool Replace) {
  const Variant work = P.Tagged.As(dir->Path("BUILD"));
  const std::string ndx = dir->Path("BUILD_NAME");
  const WorkFiles copies{{work}, {ndx + ".NDX"}};
  if (!CopyVariant(P.Tagged, work.Base)) return State.SkipWithError("cannot copy the table");
  PairTimes times;
  int64_t round = 0;
  for (auto _ : State) {
    double floor = 0, tag = 0;
    // A fresh copy of the structural file each time (a tag's new pages go
    // after the file's end).
    if (!CopyWholeFile(Replace ? P.Tagged.Files().back() : P.ThreeTags(), work.Files().back(), true))
      return State.SkipWithError("cannot copy the structural index");
    Warm(P.Floor);
    Warm(work);
    InTurn(round++, [&] { floor = IndexNdx(P.Floor.Base, ndx); }, [&] { tag = IndexTag(work.Base); });
    if (!times.Add(State, ("Index " + P.Tagged.Structural).c_str(), floor, tag)) return;
  }
  times.Report(State);
}

// ---- Pack ----

// The pack as the Pack command does it: every attached NDX file built anew
// from the packed records and switched with them, then attached again.
double PackNdx(const Variant& Work) {
  dBaseFile table(Work.Base);
  table.TableOpen();
  std::vector<IndexToBuild> indexes;
  std::vector<std::string> names;
  for (const char* key : Keys) {
    names.push_back(Work.IndexOf(key));
    indexes.push_back({names.back(), key});
  }
  table.IndexAttachFiles(names);
  const auto start = std::chrono::steady_clock::now();
  const bool packed = table.TablePack(indexes);
  table.IndexCloseAll();
  table.IndexAttachFiles(names);
  const double seconds = Since(start);
  table.TableClose();
  return packed ? seconds : -1;
}

// The pack of a table with a structural index: every tag built anew from
// the packed records, in a new file switched with them.
double PackTags(const Variant& Work) {
  dBaseFile table(Work.Base);
  table.TableOpen();
  const auto start = std::chrono::steady_clock::now();
  const bool packed = table.TablePack() && table.Structural;
  const double seconds = Since(start);
  table.TableClose();
  return packed ? seconds : -1;
}

void BM_Pack(benchmark::State& State, const Pair& P) {
  const Variant floorWork = P.Floor.As(dir->Path("PACKNDX")), tagWork = P.Tagged.As(dir->Path("PACKTAGS"));
  const WorkFiles copies{{floorWork, tagWork}, {}};
  PairTimes times;
  int64_t round = 0;
  for (auto _ : State) {
    double floor = 0, work = 0;
    if (!CopyVariant(P.Floor, floorWork.Base) || !CopyVariant(P.Tagged, tagWork.Base))
      return State.SkipWithError("cannot copy the tables");
    Warm(floorWork);
    Warm(tagWork);
    InTurn(round++, [&] { floor = PackNdx(floorWork); }, [&] { work = PackTags(tagWork); });
    if (!times.Add(State, ("Pack " + P.Tagged.Structural).c_str(), floor, work)) return;
  }
  times.Report(State);
}

// ---- The tables ----

// The generated table (10% deleted) at Base with its four NDX files, and a
// copy of it at Tagged with a structural index of the four tags.
bool MakePair(const Pair& P, bool DbaseIV) {
  LargeTableOptions options;
  options.Records = records;
  options.WithDeleted = true;
  options.DbaseIV = DbaseIV;
  if (!WriteLargeTable(P.Floor.Base, options)) return false;
  {
    dBaseFile table(P.Floor.Base);
    table.TableOpen();
    for (const char* key : Keys) table.IndexOn(P.Floor.IndexOf(key), key);
    table.TableClose();
  }
  if (!CopyWholeFile(P.Floor.Base + ".DBF", P.Tagged.Base + ".DBF", true)) return false;
  if (P.Floor.Memo && !CopyWholeFile(P.Floor.Base + ".DBT", P.Tagged.Base + ".DBT", true)) return false;
  // NAME last: the file of the other three is kept for the benchmark that
  // adds it.
  bool made = true;
  for (const char* key : {Keys[1], Keys[2], Keys[3], Keys[0]}) {
    if (key == Keys[0]) made = made && CopyWholeFile(P.Tagged.Files().back(), P.ThreeTags(), true);
    TagInfo tag;
    tag.Name = tag.Expression = key;
    made = made && TagCommand(P.Tagged.Base, tag) == 0;
  }
  ReportErrorsToStandardError();
  return made && std::filesystem::exists(P.Tagged.Files().back());
}

}  // namespace

int main(int argc, char** argv) {
  records = BenchRecordCount(argc, argv);
  ReportErrorsToStandardError();
  BenchDirectory directory("bench-tags");
  // Each of the two pristine tables twice with its indexes (about 6 GB at
  // 10,000,000 records), the work copies of one pair at a time and the
  // builds' scratch files.
  if (!EnoughRoom(directory.Path(""), records, 16)) return 0;
  dir = &directory;
  const Pair cdx{{dir->Path("FOX"), false, ""}, {dir->Path("FOXTAGS"), false, ".CDX"}};
  const Pair mdx{{dir->Path("DB4"), true, ""}, {dir->Path("DB4TAGS"), true, ".MDX"}};
  if (!MakePair(cdx, false) || !MakePair(mdx, true)) {
    std::fprintf(stderr, "cannot write the tables in %s\n", dir->Path("").c_str());
    return 1;
  }
  for (const Pair* p : {&cdx, &mdx}) {
    const std::string k = p->Tagged.Structural.substr(1);
    benchmark::RegisterBenchmark(("Open/" + k).c_str(), BM_Open, *p)
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
    benchmark::RegisterBenchmark(("F10/" + k).c_str(), BM_F10, *p)
        ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
    benchmark::RegisterBenchmark(("Index/" + k + "/Added").c_str(), BM_Index, *p, false)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark(("Index/" + k + "/Rebuilt").c_str(), BM_Index, *p, true)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark(("Pack/" + k).c_str(), BM_Pack, *p)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
