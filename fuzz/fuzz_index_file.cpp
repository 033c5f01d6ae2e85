// An index file from outside, of the format the input's first byte picks,
// beside a small fixed table: checked as --check does, attached as the
// table attaches a user's index, walked both ways through the table and
// through the index, searched, and kept current through record writes and
// appends (when nothing reported it damaged and the table stays writable),
// then checked again. It must end, stay within bounds, and an index the
// check found sound must still be sound after the table's writes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "IndexTable.h"
#include "index/TableIndex.h"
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
// in the index by the table. False when none was tried.
bool Write(dBaseFile& T, TableIndex& X, uint32_t Seed) {
  if (T.ReadOnly || X.Damaged) return false;
  const int16_t name = T.FieldNumberOf("NAME"), id = T.FieldNumberOf("ID"), born = T.FieldNumberOf("BORN");
  for (int i = 0; i < 4 && !X.Damaged && !T.ReadOnly; ++i, Seed = Seed * 1103515245u + 12345u) {
    const int32_t n = static_cast<int32_t>(Seed % static_cast<uint32_t>(T.RecordCount)) + 1;
    T.RecordGet(n);
    T.FieldPutN(name, std::string(1, static_cast<char>('A' + Seed % 26)) + "new" + std::to_string(i));
    std::string number = std::to_string(static_cast<int32_t>(Seed % 200) - 100);
    T.FieldPutN(id, std::string(5 - number.size(), ' ') + number);  // as the form leaves a number
    if (i == 2) T.FieldPutN(born, "20240229");
    T.RecordPut(n);
  }
  if (!X.Damaged && !T.ReadOnly) {
    T.RecordBlank();
    T.FieldPutN(name, "Appended");
    T.FieldPutN(id, "    7");
    T.RecordAppend();
  }
  if (!X.Damaged && !T.ReadOnly) {
    T.RecordGet(static_cast<int32_t>(Seed % 5) + 1);
    T.RecordDelete();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::vector<IndexFileFormat>& formats = IndexFileFormats();
  const IndexFileFormat& format = formats[Data[0] % formats.size()];
  if (!format.Ready) return 0;
  FuzzReset();
  const std::string table = FuzzScratch() + "T";
  const std::string file = FuzzScratch() + "X" + format.Extension;
  if (!WriteIndexTable(table) || !FuzzWriteFile(file, {reinterpret_cast<const char*>(Data + 1), Size - 1})) return 0;
  const std::string name = format.NamedWithExtension ? file : FuzzScratch() + "X";
  const uint32_t seed = Hash(Data, Size);
  {
    dBaseFile t(table);
    t.TableOpen();
    FuzzCheck(!t.Refused && t.FileState != 0, "the fixed table opens");
    const bool sound = IndexCheck(t, name).empty();
    t.IndexAttachFile(name);
    bool wrote = false;
    if (t.IndexActive) {
      TableIndex& x = *t.IndexList[0];
      WalkTable(t, TopRecord, NextRecord);
      WalkTable(t, BottomRecord, PrevRecord);
      WalkIndex(x, -3, -1);
      WalkIndex(x, -4, -2);
      Search(t, x, seed);
      wrote = Write(t, x, seed ^ 0x9E3779B9u);
      WalkTable(t, TopRecord, NextRecord);
    }
    t.IndexCloseAll();
    const std::vector<std::string> after = IndexCheck(t, name);
    if (sound && wrote && !after.empty()) {
      for (const std::string& line : after) std::fprintf(stderr, "check: %s\n", line.c_str());
      FuzzCheck(false, "an index the check found sound stays sound through the table's writes");
    }
    t.TableClose();
  }
  FuzzClearScratch();
  return 0;
}
