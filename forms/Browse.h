// The grid of records the record form switches to with F2: the table's
// records one per row in the table's order (the master index's when one is
// active), the fields in columns, a bar on the current record.
#pragma once

class dBaseFile;

// Runs the grid in the current window on the table's current record (a new
// record not yet stored, too) until F2 or ESC. On return the record under
// the bar is the table's current record, RecordBuffer holding it with any
// change not yet written and RecordChanged telling whether there is one.
// True after F2 (LastKey 60: back to the form), false after ESC (LastKey 27).
bool RecordBrowse(dBaseFile& Table);
