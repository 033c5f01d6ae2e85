// The grid's sort of every record by one column, in memory, on worker
// threads: the records' key prefixes (ColumnKey::Prefix) sorted by a
// parallel radix sort, the ties among equal prefixes then finished word by
// word of the key (ColumnKey::Word), each word read for the tied records
// alone in a further pass over the table. Equal keys stay in record order;
// descending keys are inverted, so that equal values still keep it.
//
// The passes read the table on the workers (table/RecordStretches.h): one
// for the bits where the prefixes differ (gathered into a shorter prefix,
// as every other bit is the same in every record), one counting the top
// bits of each stretch, one putting each record in its place; the words
// of the key where every record holds the same bytes are never read.
// Memory: 12 bytes a record (prefix and number; then 8 a record for the
// words) beside the order itself.
#pragma once
#include <cstdint>
#include <vector>

#include "forms/BrowseOrder.h"

class dBaseFile;

// Whether the table's sort fits the memory the grid's sorts may take (else
// the key sorter's bounded sort with scratch files serves).
bool PrefixSortFits(const dBaseFile& Table);

// Order: every record's number in the order of Field's key. Starts, when
// given: one bit per place of Order, set where a new key begins (the value
// counts' distinct values). False, after the report, when a read failed.
bool PrefixSortRecords(dBaseFile& Table, int16_t Field, bool Descending, RecordList& Order,
                       std::vector<uint64_t>* Starts);
