// What the memo editor's files share: drawing rows of the text window and
// keeping the cursor column on its line.
#pragma once
#include <cstdint>
#include <string>

#include "memo/MemoEditor.h"

// Lines hold bytes of the table's code page; columns and lengths count
// characters, one screen cell each (a UTF-8 character is never split).
int16_t LengthOf(const std::string& Text);
// The 0-based byte place of a 1-based column in Text; a column behind the end
// stands for the end (typing there appends).
std::size_t PlaceOf(const std::string& Text, int32_t Column);

// Column, at most the line's length + 1 (the place behind its last character).
int16_t ColumnWithin(const LineNode* Line, int16_t Column);

// The row operations work on the console's current output area, which is the
// text window while the editor runs; rows outside it are left alone.
//
// Writes Text from column 1 of Row and, when ClearRest, blanks the rest of the
// row. At most one character less than the row is written, so that writing
// never reaches the area's last cell and nothing scrolls.
void ShowTextRow(int32_t Row, const std::string& Text, bool ClearRest);
// Blanks Row from column Column to its end.
void ClearTextRow(int32_t Row, int32_t Column);
// Inserts a blank row at Row (rows below move down, the last is lost) or
// deletes Row (rows below move up, the last becomes blank).
void InsertTextRow(int32_t Row);
void DeleteTextRow(int32_t Row);
