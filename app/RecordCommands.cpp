#include "app/RecordCommands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/AppWindows.h"
#include "app/FormKeys.h"
#include "app/MatchList.h"
#include "app/StructureCommand.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "table/dBaseFile.h"

namespace {

void CloseForm() {
  CloseWindow(MainWindow);
  CloseWindow(StatusWindow);
}

// After a form: store the record and step to the next one (the previous one
// when the form was left with PgUp).
void StoreAndStep(dBaseFile& Table) {
  // A read-only table is walked with F10 without a word; a change typed
  // into it is refused by the store.
  if (!Table.ReadOnly || Table.RecordChanged) Table.RecordPut(Table.RecordNumber);
  Table.RecordGet(LastKey == Keys::PgUp ? PrevRecord : NextRecord);
}

// One form on a new record; true when it was left to go on (F10, PgUp, PgDn).
// From the grid (F2) the form may come back on a stored record, which is
// then written in its place; the new one was appended there or dropped.
bool AppendOne(dBaseFile& Table, MatchList& Matches, bool First) {
  if (Table.WriteRefused()) return false;
  const int32_t count = Table.RecordCount;
  const bool go_on = Table.RecordNew(First);
  const bool structure = !go_on && LastKey == Keys::CtrlT && !ExtendedKey;
  const bool save = !go_on && Table.RecordChanged && AskSave(Table);
  if (go_on || save) Table.RecordPut(std::max(Table.RecordNumber, 0));  // a new record (0) is appended
  if (Table.RecordCount != count) Matches.ClearMatches();  // the list no longer matches the table
  if (structure) LastKey = Keys::CtrlT, ExtendedKey = false;  // the question has read keys since
  return go_on;
}

// Ctrl-T left the form (or the grid): after the save question when the
// record was changed, the structure screen runs in place of the form, which
// then comes back on the same record. False for any other key.
bool StructureFromForm(dBaseFile& Table, const ScreenKeys& Help, bool Asked = false) {
  if (LastKey != Keys::CtrlT || ExtendedKey) return false;
  if (!Asked && Table.RecordChanged && AskSave(Table)) Table.RecordPut(std::max(Table.RecordNumber, 0));
  CloseForm();
  StructureCommand(Table);
  OpenStatusHelp(Help);
  OpenWindow(MainWindow);
  return true;
}

}  // namespace

bool AskSave(dBaseFile& Table) {
  const QuestionKeys real;  // asked on the way out too
  SetWindowTitle("", DialogWindow);
  OpenWindow(DialogWindow);
  MoveCursor(1, 1);
  Write(" Record has been modified!");
  EndLine();
  Write(" Save before exit? ");
  const std::string answer = Table.LineInput("Y", 21, 2, 1);
  CloseWindow(DialogWindow);
  return !answer.empty() && std::strchr("TYty", answer[0]) != nullptr;
}

void EditCommand(dBaseFile& Table) {
  const ScreenKeys keys = FormKeys(Table, FormCommand::Edit);
  const KeysInUse inUse(keys);
  OpenStatusHelp(keys);
  OpenWindow(MainWindow);
  // A record read before is shown again as the file holds it.
  Table.RecordGet(Table.RecordNumber < 1 ? TopRecord : Table.RecordNumber);
  bool go_on;
  do {
    ClearArea();
    go_on = Table.RecordEdit();
    if (!go_on && StructureFromForm(Table, keys)) {
      go_on = true;
      continue;
    }
    const bool save = !go_on && Table.RecordChanged && AskSave(Table);
    if (go_on || save) StoreAndStep(Table);
  } while (go_on);
  CloseForm();
}

void AppendCommand(dBaseFile& Table, MatchList& Matches) {
  if (Table.WriteRefused()) return;
  const ScreenKeys keys = FormKeys(Table, FormCommand::Append);
  const KeysInUse inUse(keys);
  OpenStatusHelp(keys);
  OpenWindow(MainWindow);
  Table.RecordGet(TopRecord);
  bool first = true;
  bool go_on;
  do {
    ClearArea();
    go_on = AppendOne(Table, Matches, first);
    first = false;
    if (!go_on && StructureFromForm(Table, keys, true)) {
      go_on = first = true;  // new records in the new structure start blank
      Table.RecordGet(TopRecord);
    }
  } while (go_on);
  CloseForm();
}

void EditSelected(dBaseFile& Table, MatchList& Matches) {
  const ScreenKeys keys = FormKeys(Table, FormCommand::Selected);
  const KeysInUse inUse(keys);
  OpenStatusHelp(keys);
  OpenWindow(MainWindow);
  ClearArea();
  if (Matches.AppendChosen) {
    if (!AppendOne(Table, Matches, true)) StructureFromForm(Table, keys, true);
  } else {
    const bool go_on = Table.RecordEdit();
    if (!go_on && StructureFromForm(Table, keys)) return CloseForm();
    const bool save = !go_on && Table.RecordChanged && AskSave(Table);
    if (go_on || save) StoreAndStep(Table);
  }
  CloseForm();
}
