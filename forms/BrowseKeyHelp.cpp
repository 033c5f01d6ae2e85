/*
 * Builds the list of keys the grid answers to, as one value made afresh on each call. Each entry
 * pairs a key with its description, a short text for the key line and a rank; an entry whose short
 * text is empty adds nothing to that line. The table decides only whether the null key is listed,
 * and the help and quit keys are added last.
 */
#include "forms/BrowseKeyHelp.h"

#include "table/FieldTypes.h"
#include "table/dBaseFile.h"

// The line of an 80-column screen is the entries of rank 0; on a wider one
// F1, Ctrl-Q, ESC, Enter, F2 and F9 join it in that order.
ScreenKeys BrowseKeyHelp(const dBaseFile& Table) {
  ScreenKeys keys{"[ Grid Keys ]", 0, {}};
  auto& e = keys.Entries;
  e.push_back({"Up / Down", "the record before / after (a change is written)", "", 0});
  e.push_back({"PgUp / PgDn", "a window of records back / on", "", 0});
  e.push_back({"Ctrl-Home / Ctrl-End", "the first / last record", "", 0});
  e.push_back({"Left / Right", "the column before / after (Tab, Shift-Tab too)", "", 0});
  e.push_back({"Home / End", "the first / last column; twice: first / last record", "", 0});
  // Ranks 3 to 6 set the turn in which these keys join a wider line, whatever their place in this
  // list: ESC at 3 comes before Enter at 4.
  e.push_back({"Enter, or typing", "edit the cell by the record form's rules", " Enter Edit", 4});
  e.push_back({"F9", "mark the record deleted or take the mark off", " F9 Mark", 6});
  e.push_back({"F2", "back to the record form on this record", " F2 Form", 5});
  e.push_back({"ESC", "leave; after a change \" Save before exit? \"", " ESC Exit", 3});
  e.push_back({"Ctrl-G", "go to a record by its number", " ^G Go", 0});
  e.push_back({"F3", "search the column for a text, in any case", " F3 Find", 0});
  e.push_back({"F4 / Shift-F4", "the next / previous match", " F4/Sh-F4 Next/Prev", 0});
  e.push_back({"F5", "sort by the column: up, down, the table's order", " F5 Sort", 0});
  e.push_back({"F6", "filter on the column (filters hold together)", " F6 Filter", 0});
  e.push_back({"Shift-F6", "clear the columns' filters", " Sh-F6 Off", 0});
  e.push_back({"F7", "the column's values with their counts", " F7 Count", 0});
  e.push_back({"F8", "hide / show the deleted records", " F8 Del", 0});
  e.push_back({"Ctrl-T", "the table's structure screen", "", 0});
  if (AnyFieldMayBeNull(Table)) e.push_back({"Ctrl-N", "while a cell is edited: make it .NULL.", "", 0});
  AddHelpAndQuitKeys(e, " ");
  return keys;
}
