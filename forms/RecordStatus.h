// The status line on the last row of the current window, shared by the
// record form and the grid: the record's place ("Update 5/123", or
// "Append EOF/123" for a new record), its deletion mark, and at the right
// end "Read-only" for a table whose header and files disagree, otherwise
// "Ctrl-T Structure", the key to the table's structure screen.
#pragma once

class dBaseFile;

// Blanks from column 2 to the second-last column, the record's place at
// column 12 and the deletion mark at column 3, in the highlight colours.
void DrawRecordStatus(const dBaseFile& Table);
// "Deleted" at column 3 when the record is marked, else 8 blanks.
void ShowDeletedMark(const dBaseFile& Table);
