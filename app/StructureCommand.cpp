#include "app/StructureCommand.h"

#include <cstring>
#include <vector>

#include "app/AppTable.h"
#include "app/AppWindows.h"
#include "app/ListWindow.h"
#include "app/MatchList.h"
#include "app/StructureScreen.h"
#include "files/PlatformFile.h"
#include "input/KeyInput.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"
#include "table/TableCreate.h"
#include "table/TableRestructure.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {

std::string FieldName(const TableStructure& S, int16_t Field) {
  return Field >= 1 && Field <= static_cast<int>(S.size()) ? S[static_cast<std::size_t>(Field - 1)].Name : "?";
}

// The values that would not fit, with counts and the first examples a
// field; true when the user saves all the same.
bool ConfirmLosses(const TableStructure& S, const std::vector<FitProblem>& Problems) {
  const std::vector<std::string> lines = FitProblemLines(Problems, [&S](int16_t Field) { return FieldName(S, Field); });
  DefineListWindow("[ VALUES THAT WOULD NOT FIT ]");
  OpenWindow(ListWindow);
  ShowLines(lines);
  MoveCursor(2, ListNoteRow);
  Write("Saving changes these values for good.");
  MoveCursor(2, ListQuestionRow);
  Write("Save all the same? ");
  KeyInput input;
  input.StayInField = false;  // the one letter typed answers
  const std::string answer = input.LineInput("N", 21, ListQuestionRow, 1);
  CloseWindow(ListWindow);
  return !answer.empty() && std::strchr("TYty", answer[0]) != nullptr;
}

void ShowDetached(const std::vector<std::string>& Names) {
  std::vector<std::string> lines = {"These indexes name fields the table no longer has, or could", "not be built:"};
  lines.insert(lines.end(), Names.begin(), Names.end());
  lines.push_back("They are no longer attached; their files are left as they were.");
  ShowListAndWait("[ INDEXES DETACHED ]", lines);
}

std::string TitleOf(const std::string& Path) { return BaseNameOf(Path); }

}  // namespace

bool StructureCommand(dBaseFile& Table) {
  const TableStructure original = StructureOf(Table);
  TableStructure s = original;
  bool rebuilt = false;
  const int32_t at = Table.RecordNumber;
  const std::string title = TitleOf(Table.DataFile.Path.empty() ? Table.FileName : Table.DataFile.Path);
  EditStructure(s, original, title, [&](const TableStructure& New) {
    // A table that cannot be rebuilt says so before any pass over it.
    if (Table.WriteRefused()) return false;
    if (const std::string refusal = RestructureRefusal(Table); !refusal.empty()) {
      ReportError(DosError::AccessDenied, Capped(refusal));
      return false;
    }
    SetWindowTitle("[ Structure Progress ]", ProgressWindow);
    const std::vector<FitProblem> problems = RestructureCheck(Table, New);
    if (!problems.empty() && !ConfirmLosses(New, problems)) return false;  // back to the screen, the changes kept
    SetWindowTitle("[ Structure Progress ]", ProgressWindow);
    const RestructureResult result = TableRestructure(Table, New);
    if (result.Done) Matches.ClearMatches();
    if (!result.Detached.empty()) ShowDetached(result.Detached);
    // After a failure (reported; the table is as it was) the screen stays,
    // with the changes, to be saved again or left.
    rebuilt = result.Done;
    return rebuilt;
  });
  Table.RecordGet(at >= 1 && at <= Table.RecordCount ? at : TopRecord);
  return rebuilt;
}

bool CreateCommand(const std::string& Name, const std::string& Extension, uint8_t LanguageDriver) {
  TableStructure s;
  const TableStructure empty;
  return EditStructure(s, empty, TitleOf(Name + Extension), [&](const TableStructure& New) {
    std::vector<FieldDefinition> fields;
    for (const StructureField& f : New) fields.push_back({f.Name, f.Type, f.Length, f.Decimals});
    const TableCreateResult made = TableCreate(Name, fields, LanguageDriver, Extension);
    if (!made.Created) ReportError(DosError::OtherFault, Capped(made.Problem, 80));
    return made.Created;
  });
}
