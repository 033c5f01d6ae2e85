// How a field of the current record shows on screen, by its type: the text
// the record form writes after the field's label and the grid writes in the
// field's column.
#pragma once
#include <string>

class dBaseFile;

// The shown text of field Name (C and L padded to the field's length, N
// right-aligned in it, D as MM/DD/YY, M as "---memo---"). The table's
// current-field information then describes the field.
std::string FieldShownText(dBaseFile& Table, const std::string& Name);
