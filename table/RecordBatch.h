// Many new records appended at once, for imports: the records go out in
// large writes, each followed by the end marker and then the new record count
// in the header, as a single append does, so that the files on disk always
// form a valid table (an interruption leaves the table with some of the new
// records, each one whole). Every attached index takes each record's key.
#pragma once
#include <cstdint>
#include <string>

class dBaseFile;

// Count records of RecordLength bytes each (the deletion flag first) from
// Records, appended after the table's last record; false, with the table as
// it was before the write that failed (reported by the file layer), when a
// write failed.
bool RecordsAppend(dBaseFile& Table, const uint8_t* Records, int32_t Count);

// Text (the table's code page, lines ended by CR LF) stored as a new memo at
// the end of the memo file; the text for the memo field (its first block),
// or blanks for an empty text, which needs no memo.
std::string MemoAppend(dBaseFile& Table, const std::string& Text);
