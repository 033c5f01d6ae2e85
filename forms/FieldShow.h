// How a field of the current record shows on screen, by its type: what the
// record form writes after the field's label and the grid writes in the
// field's column.
#pragma once
#include <cstdint>
#include <string>

class dBaseFile;

// A field's value as shown: the table's own text (C and L values, bytes in
// the table's code page, shown as its characters and padded with blanks to
// Width cells), or the program's text (numbers, dates, the memo mark).
struct ShownValue {
  std::string Text;
  bool TableText = false;
  int Width = 0;
};

// The shown value of field Name (C, L and types the form does not edit as
// stored, in their length; N and F right-aligned in it; D as MM/DD/YY or,
// with four-digit years, MM/DD/YYYY (ShownDateText); M as
// "---memo---"). The table's current-field
// information then describes the field.
ShownValue FieldShownValue(dBaseFile& Table, const std::string& Name);
// The same for field number N (from 1), without the search by name.
ShownValue FieldShownValueN(dBaseFile& Table, int16_t N);
// Writes Value at the cursor, cut to the room left in the row.
void WriteShownValue(const ShownValue& Value);
