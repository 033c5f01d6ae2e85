// Rows to import read from arbitrary bytes, as CSV and as JSON Lines, through
// the command itself: --import --create makes a table of them, and --import
// appends them again to that table and to a Visual FoxPro table; each ends
// with 0 or 1, and a table it made or appended to passes --check. Beside, each value is checked
// for fields of every type in a single-byte page and in UTF-8: every
// accepted value fills its field exactly, every refusal says why, values
// written in place store what ImportValue stores, the structure the command
// would choose is one the format allows, and the CSV rows made into records
// piece by piece on worker threads give the records of the row-by-row
// reading, or stop where that reading finds a problem.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "app/BatchOperations.h"
#include "app/DataCommands.h"
#include "app/DataValues.h"
#include "app/ImportPieces.h"
#include "app/ImportSource.h"
#include "app/ImportStructure.h"
#include "support/VfpFixture.h"

namespace {

// Visual FoxPro's kinds beside the text kinds (and I outside such a table).
const InField Fields[] = {{'C', 5, 0},          {'N', 6, 2},         {'N', 19, 0},          {'D', 8, 0},
                          {'L', 1, 0},          {'M', 10, 0},        {'I', 4, 0},           {'I', 4, 0, true},
                          {'Y', 8, 4, true},    {'T', 8, 0, true},   {'B', 8, 2, true},     {'V', 6, 0, true, -1, 2},
                          {'V', 6, 0, true}};

void Check(std::FILE* In, bool Json, const CodePage& Page) {
  std::rewind(In);
  auto source = MakeImportSource(In, Json);
  std::string stored, problem;
  for (int rows = 0; source->Next(); ++rows) {
    if (rows > 100000) __builtin_trap();  // every row takes at least one byte
    if (source->Values.size() != source->Columns.size()) __builtin_trap();
    for (std::size_t c = 0; c < source->Values.size(); ++c) {
      // The empty values of keys a JSON line leaves out once a row (a file of
      // many keys has many of them).
      if (source->Values[c].empty() && c > 0) continue;
      for (const InField& f : Fields) {
        problem.clear();
        const bool ok = ImportValue(f, source->Values[c], Page, stored, problem);
        if (ok && f.Type != 'M' && stored.size() != static_cast<std::size_t>(f.Length)) __builtin_trap();
        if (!ok && problem.empty()) __builtin_trap();
        if (f.Type == 'M') continue;
        std::string into(static_cast<std::size_t>(f.Length), '#'), scratch, why;
        if (ImportValueInto(f, source->Values[c], Page, into.data(), scratch, why) != ok) __builtin_trap();
        if (ok ? into != stored : why != problem) __builtin_trap();
      }
    }
  }
  // The structure as --import --create chooses it.
  std::vector<FieldDefinition> structure;
  std::string headerProblem;
  bool problems = false;
  const bool chosen = ChooseStructure(In, Json, Page, structure, [&](const std::string&) { problems = true; },
                                      headerProblem);
  if (chosen != (headerProblem.empty() && !problems)) __builtin_trap();
  for (const FieldDefinition& d : structure)
    if (!CheckFieldList({d}).empty()) __builtin_trap();  // a chosen field is always one the format allows
}

// The first columns fill C(5), N(6,2), D, L, N(19,0); the rest are passed over.
void CheckPieces(std::FILE* In, const CodePage& Page) {
  std::vector<std::string> columns;
  int64_t after = 0;
  if (!CsvHeaderRow(In, columns, after)) return;
  std::rewind(In);
  auto source = MakeImportSource(In, false);
  if (!source->HeaderProblem.empty() || source->Columns != columns) __builtin_trap();
  PieceTarget t;
  t.Fields = {{'C', 5, 0}, {'N', 6, 2}, {'D', 8, 0}, {'L', 1, 0}, {'N', 19, 0}};
  t.Offsets = {1, 6, 12, 20, 21};
  t.RecordLength = 40;
  for (std::size_t c = 0; c < columns.size(); ++c) t.FieldOf.push_back(c < t.Fields.size() ? static_cast<int>(c) : PieceTarget::NoField);
  std::string expected, stored, problem;
  bool clean = true;
  while (clean && source->Next()) {
    clean = source->Problem.empty();
    std::string record(t.RecordLength, ' ');
    for (std::size_t c = 0; clean && c < source->Values.size() && c < t.Fields.size(); ++c) {
      clean = ImportValue(t.Fields[c], source->Values[c], Page, stored, problem);
      record.replace(t.Offsets[c], stored.size(), stored);
    }
    expected += record;
  }
  std::string got;
  const bool ran = ImportPiecesRun(In, after, t, Page, [&](PieceRecords& R) {
    got.append(reinterpret_cast<const char*>(R.Bytes.get()), static_cast<std::size_t>(R.Count) * t.RecordLength);
    return true;
  });
  if (ran != clean || (ran && got != expected)) __builtin_trap();
}

// The command's messages go nowhere (the sanitizers and libFuzzer write to
// the descriptor, not through these streams).
class Quiet {
 public:
  Quiet() : out_(stdout), err_(stderr), null_(std::fopen("/dev/null", "w")) {
    if (null_) stdout = stderr = null_;
  }
  ~Quiet() {
    stdout = out_;
    stderr = err_;
    if (null_) std::fclose(null_);
  }

 private:
  std::FILE *out_, *err_, *null_;
};

// The table Base, after a command said it wrote it: whole, as --check sees it.
void CheckTable(const std::string& Base) {
  if (CheckCommand(Base, {}) != 0) __builtin_trap();
}

int Import(const std::string& File, const std::string& Table, bool Create) {
  DataCommand c;
  c.What = DataCommand::Kind::Import;
  c.File = File;
  c.Table = Table;
  c.CreateTable = Create;
  c.IgnoreExtra = true;
  const int code = RunDataCommand(c);
  if (code != 0 && code != 1) __builtin_trap();
  return code;
}

// A Visual FoxPro table without records: NAME C(5) and NUM I that may be
// null, CUR Y, TS T, DD B, VC V(6) that may be null; _NullFlags last.
std::string FoxProTable() {
  return VfpTableBytes({{"NAME", 'C', 5, 0, 0x02},
                        {"NUM", 'I', 4, 0, 0x02},
                        {"CUR", 'Y', 8, 4, 0},
                        {"TS", 'T', 8, 0, 0},
                        {"DD", 'B', 8, 2, 0},
                        {"VC", 'V', 6, 0, 0x02},
                        {"_NullFlags", '0', 1, 0, 0x05}},
                       {});
}

// The rows through --import --create, and again through --import into the
// table made; and into the Visual FoxPro table.
void CheckCommand(const uint8_t* Data, std::size_t Size) {
  const std::string& dir = FuzzScratch();
  static const std::string foxpro = FoxProTable();
  for (const char* name : {"rows.csv", "rows.jsonl"}) {
    FuzzClearScratch();
    if (!FuzzWriteFile(dir + name, std::string_view(reinterpret_cast<const char*>(Data), Size))) return;
    const std::string table = dir + "T";
    Quiet quiet;
    if (Import(dir + name, table, true) == 0) {
      CheckTable(table);
      if (Import(dir + name, table, false) == 0) CheckTable(table);
    }
    if (!FuzzWriteFile(dir + "V.DBF", foxpro)) return;
    if (Import(dir + name, dir + "V", false) == 0) CheckTable(dir + "V");
  }
  FuzzClearScratch();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  FuzzReset();
  std::FILE* in = std::tmpfile();
  if (!in) return 0;
  std::fwrite(Data, 1, Size, in);
  static const CodePage utf8 = *CodePage::Named("UTF-8");
  static const CodePage cp1252 = *CodePage::Named("CP1252");
  CheckPieces(in, CodePage());
  CheckPieces(in, utf8);
  for (bool json : {false, true}) {
    Check(in, json, CodePage());
    Check(in, json, cp1252);
    Check(in, json, utf8);
  }
  std::fclose(in);
  CheckCommand(Data, Size);
  return 0;
}
