// The value counts (F7) in one pass over the table on worker threads: each
// worker keeps a table of the values it meets with their counts and first
// records, the field's bytes as they are stored being the value (a value
// kept in binary: its key); the tables are merged at the end, where the
// values that differ only in the case of letters become one, and put in
// value order. A column with more distinct values than a worker's table
// holds is left to the sort (TooMany).
#pragma once
#include <cstdint>
#include <vector>

#include "forms/BrowseOrder.h"

class dBaseFile;

enum class TallyResult { Counted, TooMany, Failed };

// Passing, when given: one bit per record (bit N - 1 for record N), the
// records counted; else every record.
TallyResult TallyValues(dBaseFile& Table, int16_t Field, const std::vector<uint64_t>* Passing, ValueCounts& Values);
