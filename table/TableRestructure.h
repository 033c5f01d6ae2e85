// A table's structure changed with its data carried over: the records are
// written, field by field, into new files in the new layout, which then take
// the place of the old ones by renames, as the pack's do (PackRecovery.h), so
// that an interruption at any moment leaves the old table or the new one.
//
// A value is carried by field: a renamed or moved field keeps its values.
// Where the type, width or decimals change, the value is converted by the
// rules of a typed value (table/ValueCarry.h); memos are copied into a new,
// gap-free memo file. A field whose type, width and decimals stay keeps its
// bytes exactly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "table/ValueCarry.h"

class dBaseFile;

struct StructureField {
  std::string Name;  // up to 10 characters, as it goes into the descriptor
  char Type = 'C';
  int Length = 10;
  int Decimals = 0;
  int16_t From = 0;  // the field of the table whose values it carries; 0 for a new field
};
using TableStructure = std::vector<StructureField>;

// The fields of the table as they stand, each carrying itself.
TableStructure StructureOf(const dBaseFile& Table);

// The field types a new or changed field may take, with their names.
struct FieldTypeChoice {
  char Type;
  const char* Name;
};
const std::vector<FieldTypeChoice>& StructureTypes();
// The widest a field of Type may be (C 254, N 19; D, L, M their fixed width;
// 255 for a type of another dialect, kept as it is).
int MaxWidthOf(char Type);
int RecordLengthOf(const TableStructure& S);  // the deletion flag included
// The first thing wrong with a structure, naming the field, empty when it
// can be written: the limits a new table is checked against (TableCreate.h).
// A field of another dialect's type is checked for its name only. A field
// that keeps the name it has in Original (the table's own structure) keeps
// it whatever it holds (another writer's names may have blanks, hyphens or
// more than ASCII); no two names may be alike regardless of case.
std::string StructureProblem(const TableStructure& S, const TableStructure& Original = {});


// Reads every record and lists what would not fit the new structure. Writes
// nothing.
std::vector<FitProblem> RestructureCheck(dBaseFile& Table, const TableStructure& S);
// True when no value can be lost under S (only new, removed, renamed, moved
// fields and changes that cannot cut), so that no check is needed.
bool RestructureLossless(const dBaseFile& Table, const TableStructure& S);

struct RestructureResult {
  bool Done = false;                  // the new table is in place
  std::vector<std::string> Rebuilt;   // indexes built anew (file names without extension)
  std::vector<std::string> Detached;  // indexes whose expression no longer holds: "NAME (EXPRESSION)"
};
// Rebuilds the open table under S and opens the new one in its place; the
// attached indexes whose expression still holds are built anew and attached
// again, the others are detached. Progress goes to ReportProgress (start
// with kind RestructureKind, one report per record, end). A failure is
// reported; the table then stays as it was.
constexpr int32_t RestructureKind = 3;
// Why the table's structure cannot be rebuilt here (a Visual FoxPro table);
// empty when it can. dBase III, dBase IV and FoxPro tables keep their
// dialect and their memo file's format and block size.
std::string RestructureRefusal(const dBaseFile& Table);
RestructureResult TableRestructure(dBaseFile& Table, const TableStructure& S);
