// The grid's sort of every record by one column, in memory, on worker
// threads. The first pass over the table finds the bits of the key that
// differ between records (the prefix's, and past it those the field's
// bytes allow); the key's differing bits, all its words' in order, are cut
// into 64-bit pieces that order as the keys do (NAME C(30): its first ten
// bytes in the first piece, the rest in the second). The records are
// sorted by the first piece with a parallel radix sort, the ties among
// equal pieces then finished piece by piece, each read for the tied
// records alone in a further pass over the table. Equal keys stay in
// record order; descending keys are inverted, so that equal values still
// keep it. Text in a single-byte page makes a piece from a table per field
// byte (the byte folded and its bits gathered in one look-up).
//
// The passes read the table on the workers (table/RecordStretches.h): the
// first also counts each stretch's records by the prefix's top 16 bits,
// which put the records in place when they hold enough differing bits
// (else a pass of its own counts); one pass puts each record in its place;
// one a further piece.
// Memory: 12 bytes a record (piece and number; then 8 a record for the
// further pieces and one for the records still tied) beside the order itself.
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
