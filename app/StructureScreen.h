// The structure screen: a table's fields one a row (name, type, width,
// decimals) in a framed window, the key help on the bottom row.
//
//   Up, Down, PgUp, PgDn     move the bar (the row after the last field is
//                            where a new field is typed)
//   Left, Right, Tab         move between the cells of a row (Shift-Tab back)
//   Enter, or typing         edit the cell (the type from a list, or its letter)
//   Ctrl-N / Ctrl-U          insert a field above the bar / remove the one under it
//   Ctrl-Up / Ctrl-Down      move the field under the bar up / down
//   Ctrl-End                 save (after the structure's check)
//   ESC                      leave; after a change " Leave without saving? "
//                            asks first, N offered
// Widths and decimals are fixed for D, L and M and checked against the
// format's limits for C and N; the number of fields and the record length
// are shown as the structure changes.
#pragma once
#include <functional>
#include <string>

#include "screen/Windows.h"
#include "table/TableRestructure.h"

extern ScreenWindow StructureWindow;

// What saving does with a structure that passed its check, while the screen
// is still shown beneath: true when it is done (the screen closes), false
// to stay on the screen with the structure as it was left.
using StructureSave = std::function<bool(const TableStructure&)>;

// Runs the screen on Fields (changed in place) under the Title given (the
// table's name). Original is the structure the changes are measured
// against; Ctrl-End on it unchanged just leaves. True when Save was done;
// false when the screen was left without saving.
bool EditStructure(TableStructure& Fields, const TableStructure& Original, const std::string& Title,
                   const StructureSave& Save);

bool SameStructure(const TableStructure& A, const TableStructure& B);
