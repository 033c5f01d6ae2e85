/*
 * Builds the record form's key table: each entry pairs a key and its help text with the words it
 * adds to the status row, empty for keys named in the help alone. The command and the table's null
 * fields choose between wordings, and the order of the pushes is the order shown.
 */
#include "app/FormKeys.h"

#include "table/FieldTypes.h"
#include "table/dBaseFile.h"

// The status row's words are the commands' own: 10 blanks, then ESC, F10,
// F9 and F2 (and Ctrl-N) as each command has always named them, which fill
// an 80-column row; F1 and Ctrl-Q follow where the row is wider.
ScreenKeys FormKeys(const dBaseFile& Table, FormCommand Command) {
  const bool append = Command == FormCommand::Append;
  const bool selected = Command == FormCommand::Selected;
  const bool nulls = AnyFieldMayBeNull(Table);
  ScreenKeys keys{"[ Record Keys ]", 10, {}};
  auto& e = keys.Entries;
  e.push_back({"Enter, Tab, Down", "the next field (a field typed full goes on itself)", "", 0});
  e.push_back({"Up", "the field before", "", 0});
  e.push_back({"PgDn / PgUp", "the page's last / first field; again: the next page;", "", 0});
  // An empty key name carries on the text of the PgDn / PgUp entry above, so the two must stay
  // adjacent.
  e.push_back({"", "on the table's last / first field: store, go on", "", 0});
  e.push_back({"ESC", append ? "leave; a changed new record is asked about (Y: append)"
                             : "leave; after a change \" Save before exit? \" asks first",
               append ? "ESC to Quit," : "ESC to Abort,", 0});
  e.push_back({"F10", selected ? "store the record and leave" : "store the record and show the next one",
               selected ? "  F10 to Quit and Save," : "  F10 For Next Record,", 0});
  // The short form saves 9 columns for the 10 that " ^N .NULL." takes. The longest row, Selected
  // with null fields, is then 10 + 13 + 23 + 14 + 10 + 10 = 80 columns, so longer words here would
  // overrun it.
  e.push_back({"F9", "mark the record deleted or take the mark off, at once",
               nulls ? "  F9 Del/Undel" : "  F9 to Delete/Undelete", 0});
  e.push_back({"F2", "the grid of records, on this record", " F2 Browse", 0});
  if (nulls) e.push_back({"Ctrl-N", "make the field .NULL. (typing makes it a value)", " ^N .NULL.", 0});
  e.push_back({"Ctrl-T", "the table's structure screen", "", 0});
  e.push_back({"Home / End", "the start / end of the field", "", 0});
  e.push_back({"Left / Right", "a character back / on", "", 0});
  e.push_back({"Ins", "inserting or overwriting", "", 0});
  e.push_back({"Del, Backspace", "delete the character at / before the cursor", "", 0});
  e.push_back({"Y at \"Edit ?\"", "a memo field in the memo editor (F1 there: its keys)", "", 0});
  AddHelpAndQuitKeys(e, "  ");
  return keys;
}
