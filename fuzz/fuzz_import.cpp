// Rows to import read from arbitrary bytes, as CSV and as JSON Lines, each
// value checked for fields of every type in a single-byte page and in UTF-8,
// and the structure chosen from them: it ends, every accepted value fills its
// field exactly, and every refusal says why. Values written in place store
// what ImportValue stores, and the CSV rows made into records piece by piece
// on worker threads give the records of the row-by-row reading, or stop
// where that reading finds a problem.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/DataValues.h"
#include "app/ImportPieces.h"
#include "app/ImportSource.h"
#include "app/ImportStructure.h"

namespace {

const InField Fields[] = {{'C', 5, 0}, {'N', 6, 2}, {'N', 19, 0}, {'D', 8, 0}, {'L', 1, 0}, {'M', 10, 0}};

void Check(std::FILE* In, bool Json, const CodePage& Page) {
  std::rewind(In);
  auto source = MakeImportSource(In, Json);
  std::string stored, problem;
  std::vector<ColumnGuess> guesses;
  for (int rows = 0; source->Next(); ++rows) {
    if (rows > 100000) __builtin_trap();  // every row takes at least one byte
    guesses.resize(source->Columns.size());
    for (std::size_t c = 0; c < source->Values.size(); ++c) {
      guesses[c].See(source->Values[c], Page);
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
  for (const ColumnGuess& g : guesses) {
    const FieldDefinition d = g.Field("X");
    if (!CheckFieldList({d}).empty()) __builtin_trap();  // a chosen field is always one the format allows
  }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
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
  return 0;
}
