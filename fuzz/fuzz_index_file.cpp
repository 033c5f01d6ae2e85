// An index file from outside, of the format the input's first byte picks,
// beside a small fixed table.
//   One index (NDX, NTX, IDX): checked as --check does, attached as the table
//   attaches a user's index, walked both ways through the table and through
//   the index, searched, and kept current through record writes and an
//   append (when nothing reported it damaged and the table stays writable),
//   then checked again.
//   A file of tags (CDX, MDX), on its own: its pages checked, every tag
//   opened, walked both ways, searched by the keys the table makes for it,
//   its keys rewritten, inserted and removed; the file closed, opened again
//   and its pages checked again. And the same bytes as the structural index
//   of a table that flags one: checked as --check does, the table opened
//   with it, walked both ways in the order of each tag, searched, and every
//   tag kept current through the record writes; then checked again.
// It must end and stay within bounds, and what the check found sound (the
// index against the table, or a tag file's pages) must still be sound
// after the writes: the engine meets no damage the check did not see.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "IndexTable.h"
#include "index/TableIndex.h"
#include "index/TagFiles.h"
#include "table/StructuralCheck.h"
#include "table/StructuralIndex.h"
#include "table/TableCheck.h"
#include "table/dBaseFile.h"

namespace {

// More moves than a walk of the table's records through a sound index needs.
constexpr int32_t StepLimit = 2000;

uint32_t Hash(const uint8_t* Data, std::size_t Size) {
  uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < Size; ++i) h = (h ^ Data[i]) * 16777619u;
  return h;
}

// The table's own walk in the index's order, from one end to the other.
void WalkTable(dBaseFile& T, int32_t From, int32_t Step) {
  T.RecordGet(From);
  for (int32_t i = 0; i < StepLimit && !T.AtEnd; ++i) T.RecordGet(Step);
}

void WalkIndex(TableIndex& X, int32_t From, int32_t Step) {
  X.Skip(From);
  for (int32_t i = 0; i < StepLimit && !X.AtBoundary && !X.Damaged; ++i) X.Skip(Step);
}

// Searches: the keys of a few records as the table makes them, and texts
// of the input's own.
void Search(dBaseFile& T, TableIndex& X, uint32_t Seed) {
  for (int i = 0; i < 4 && !X.Damaged; ++i, Seed = Seed * 1103515245u + 12345u) {
    const int32_t n = static_cast<int32_t>(Seed % static_cast<uint32_t>(T.RecordCount)) + 1;
    T.RecordGet(n);
    X.Find(T.IndexKey(X));
    T.IndexGotoRecord(X, n);
    std::string text = std::to_string(static_cast<int32_t>(Seed % 4000) - 2000);
    if (i % 2 && X.KeyType == 0) text = std::string(1, static_cast<char>('A' + Seed % 26)) + "x";
    X.Find(text);
  }
}

// Record rewrites that move keys, an append and a deletion mark, each kept
// in the table's indexes by the table. False when none was tried: the table
// is read-only, or Broken() (an index damaged) before the first.
template <class Broken>
bool Write(dBaseFile& T, Broken&& IsBroken, uint32_t Seed) {
  if (T.ReadOnly || IsBroken()) return false;
  const int16_t name = T.FieldNumberOf("NAME"), id = T.FieldNumberOf("ID"), born = T.FieldNumberOf("BORN");
  for (int i = 0; i < 4 && !IsBroken() && !T.ReadOnly; ++i, Seed = Seed * 1103515245u + 12345u) {
    const int32_t n = static_cast<int32_t>(Seed % static_cast<uint32_t>(T.RecordCount)) + 1;
    T.RecordGet(n);
    T.FieldPutN(name, std::string(1, static_cast<char>('A' + Seed % 26)) + "new" + std::to_string(i));
    std::string number = std::to_string(static_cast<int32_t>(Seed % 200) - 100);
    T.FieldPutN(id, std::string(5 - number.size(), ' ') + number);  // as the form leaves a number
    if (i == 2) T.FieldPutN(born, "20240229");
    T.RecordPut(n);
  }
  if (!IsBroken() && !T.ReadOnly) {
    T.RecordBlank();
    T.FieldPutN(name, "Appended");
    T.FieldPutN(id, "    7");
    T.RecordAppend();
  }
  if (!IsBroken() && !T.ReadOnly) {
    T.RecordGet(static_cast<int32_t>(Seed % 5) + 1);
    T.RecordDelete();
  }
  return true;
}

// Tag X's keys kept through changes the table does not store: records'
// keys rewritten (or given an entry they lacked), entries of records past
// the table inserted (not into a tag of one record per key), and one
// entry removed. False when the tag was damaged before any of it.
bool ChangeTag(dBaseFile& T, TableIndex& X, bool OneRecordPerKey, uint32_t Seed) {
  if (X.Damaged) return false;
  const int16_t name = T.FieldNumberOf("NAME");
  for (int i = 0; i < 4 && !X.Damaged; ++i, Seed = Seed * 1103515245u + 12345u) {
    const int32_t n = static_cast<int32_t>(Seed % static_cast<uint32_t>(T.RecordCount)) + 1;
    T.RecordGet(n);
    const std::string old = T.IndexKey(X);
    const bool held = X.GotoRecord(n, old);
    T.FieldPutN(name, std::string(1, static_cast<char>('A' + Seed % 26)) + "tag" + std::to_string(i));
    X.KeyUpdate(T.IndexKey(X), n, held ? n : 0);
  }
  for (int i = 1; i <= 3 && !X.Damaged && !OneRecordPerKey; ++i) {
    T.RecordGet(i);
    X.KeyUpdate(T.IndexKey(X), T.RecordCount + i, 0);
  }
  if (!X.Damaged) {
    const int32_t n = static_cast<int32_t>(Seed % 7) + 1;
    T.RecordGet(n);
    if (X.GotoRecord(n, T.IndexKey(X))) X.RemoveCurrent();
  }
  return true;
}

void PrintFaults(const char* When, const std::vector<std::string>& Lines) {
  for (const std::string& line : Lines) std::fprintf(stderr, "%s: %s\n", When, line.c_str());
}

// The tag file at File, used as the comment at the top says.
void UseTagFile(dBaseFile& T, const std::string& File, uint32_t Seed) {
  std::vector<std::string> before;
  bool changed = false;
  {
    std::unique_ptr<TagFile> f = TagFileOpen(File);
    if (!f) return;
    f->CheckPages(before);
    const std::vector<TagInfo> tags = f->Tags();
    for (const TagInfo& info : tags) {
      std::unique_ptr<TableIndex> x = f->OpenTag(info.Name);
      if (!x) continue;
      WalkIndex(*x, -3, -1);
      WalkIndex(*x, -4, -2);
      Search(T, *x, Seed);
      changed = ChangeTag(T, *x, info.Unique || info.Candidate, Seed ^ 0x9E3779B9u) || changed;
      WalkIndex(*x, -3, -1);
      x->Close();
    }
    f->Close();
  }
  std::unique_ptr<TagFile> again = TagFileOpen(File);
  const bool sound = before.empty() && changed;
  if (!again) {
    FuzzCheck(!sound, "a tag file whose pages were sound opens again after its tags' changes");
    return;
  }
  std::vector<std::string> after;
  again->CheckPages(after);
  again->Close();
  if (sound && !after.empty()) {
    PrintFaults("pages", after);
    FuzzCheck(false, "a tag file whose pages were sound keeps them sound through its tags' changes");
  }
}

// The index Name attached to the table, used as the comment at the top says.
void UseIndex(dBaseFile& T, const std::string& Name, uint32_t Seed) {
  const bool sound = IndexCheck(T, Name).empty();
  T.IndexAttachFile(Name);
  bool wrote = false;
  if (T.IndexActive) {
    TableIndex& x = *T.IndexList[0];
    WalkTable(T, TopRecord, NextRecord);
    WalkTable(T, BottomRecord, PrevRecord);
    WalkIndex(x, -3, -1);
    WalkIndex(x, -4, -2);
    Search(T, x, Seed);
    wrote = Write(T, [&x] { return x.Damaged; }, Seed ^ 0x9E3779B9u);
    WalkTable(T, TopRecord, NextRecord);
  }
  T.IndexCloseAll();
  const std::vector<std::string> after = IndexCheck(T, Name);
  if (sound && wrote && !after.empty()) {
    PrintFaults("check", after);
    FuzzCheck(false, "an index the check found sound stays sound through the table's writes");
  }
}

bool TagDamaged(dBaseFile& T) {
  if (T.Structural)
    for (const StructuralIndex::Tag& tag : T.Structural->Tags())
      if (tag.Index && tag.Index->Damaged) return true;
  return false;
}

// Table (flagged in its header) with the file of tags beside it as its
// structural index, used as the comment at the top says.
void UseStructuralIndex(const std::string& Table, uint32_t Seed) {
  bool sound = false, wrote = false;
  {
    dBaseFile t(Table);
    t.TableOpen();
    if (!t.Structural) return;  // it cannot be kept (said): the table is read-only
    sound = StructuralCheck(t).empty();
    std::vector<std::string> names;
    for (const StructuralIndex::Tag& tag : t.Structural->Tags()) names.push_back(tag.Info.Name);
    for (const std::string& name : names) {
      if (!t.OrderByTag(name)) continue;
      WalkTable(t, TopRecord, NextRecord);
      WalkTable(t, BottomRecord, PrevRecord);
      if (TableIndex* master = t.Master()) Search(t, *master, Seed);
    }
    t.IndexCloseAll();  // the writes in record order; every tag still follows them
    wrote = Write(t, [&t] { return TagDamaged(t); }, Seed ^ 0x9E3779B9u);
    t.TableClose();
  }
  dBaseFile again(Table);
  again.TableOpen();
  const std::vector<std::string> after = StructuralCheck(again);
  again.TableClose();
  if (sound && wrote && !after.empty()) {
    PrintFaults("check", after);
    FuzzCheck(false, "a structural index the check found sound stays sound through the table's writes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::vector<IndexFileFormat>& formats = IndexFileFormats();
  const IndexFileFormat& format = formats[Data[0] % formats.size()];
  FuzzReset();
  const std::string table = FuzzScratch() + "T";
  const std::string_view bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const uint32_t seed = Hash(Data, Size);
  if (format.Tags) {
    // The same bytes as a file of tags of its own, and as the table's.
    const std::string file = FuzzScratch() + "U" + format.Extension;
    if (!WriteIndexTable(table, format.TableVersion, true) || !FuzzWriteFile(file, bytes) ||
        !FuzzWriteFile(table + format.Extension, bytes))
      return 0;
    {
      dBaseFile t(table);
      t.TableOpen();
      FuzzCheck(!t.Refused && t.FileState != 0, "the fixed table opens");
      UseTagFile(t, file, seed);
      t.TableClose();
    }
    UseStructuralIndex(table, seed);
  } else {
    const std::string file = FuzzScratch() + "X" + format.Extension;
    if (!WriteIndexTable(table) || !FuzzWriteFile(file, bytes)) return 0;
    dBaseFile t(table);
    t.TableOpen();
    FuzzCheck(!t.Refused && t.FileState != 0, "the fixed table opens");
    UseIndex(t, format.NamedWithExtension ? file : FuzzScratch() + "X", seed);
    t.TableClose();
  }
  FuzzClearScratch();
  return 0;
}
