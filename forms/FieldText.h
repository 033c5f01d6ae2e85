// forms/: the record form (the table object's RecordEdit), the grid it switches
// to with F2, and their field display and entry rules. May use: table/ and
// everything below it.
//
// Text helpers of the record form: how field values fit the room of a row.
#pragma once
#include <string>

// Columns from window column X to the right edge of the current window.
int RoomFrom(int X);

// Writes Text at the cursor, cut to the room left in the row, so that a wide
// value never wraps into the next row.
void WriteInRow(const std::string& Text);

// Writes Value, bytes in the table's code page, as its characters followed by
// blanks up to Width cells, cut to the room left in the row.
void WriteValueInRow(const std::string& Value, int Width);

// Text followed by blanks up to Width characters (a longer text is kept whole).
std::string PaddedText(const std::string& Text, int Width);

// A numeric field's text as the form shows it: right-aligned in Width
// columns, "0" for a blank field.
std::string ShownNumber(const std::string& Value, int Width);
