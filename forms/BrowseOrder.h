// The grid's temporary orders, built from one column of every record in
// memory only (the table and its indexes are never written): the records
// sorted by the column, and the column's distinct values with their counts.
// Both take the column where each record lies in the file layer's buffer
// and sort with the index build's sorter (index/NdxKeySorter.h) on its
// worker threads; a table too large for memory sorts through scratch files
// beside the table, removed when the sort ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "files/LargeMemory.h"

class dBaseFile;
class WorkerPool;

using RecordList = LargeVector<int32_t>;
// Whether the record whose bytes are given, numbered N, belongs to the work.
using RecordTest = std::function<bool(const uint8_t* Record, int32_t N)>;

// The progress window of a long pass over the table (kind 3), shown on a
// table of more than ProgressFrom records: opened here, closed when it goes.
class BrowseProgress {
 public:
  explicit BrowseProgress(dBaseFile& Table);
  ~BrowseProgress();
  BrowseProgress(const BrowseProgress&) = delete;
  BrowseProgress& operator=(const BrowseProgress&) = delete;
  // The walk has come to record N (reported every Every records).
  void Record(int32_t N) {
    if (shown_ && N - reported_ >= Every) Report(N);
  }
  static constexpr int32_t ProgressFrom = 100000;
  static constexpr int32_t Kind = 3;
  static constexpr int32_t Every = 16384;

 private:
  void Report(int32_t N);
  dBaseFile& t_;
  bool shown_;
  int32_t reported_ = 0;
};

// The bounds of the grid's passes over a column on worker threads (tests
// make them small).
struct ColumnPassLimits {
  int32_t StretchRecords = 0;         // records a worker reads at once (0: about a megabyte)
  std::size_t MostDistinct = 1 << 16; // values one worker's count holds before the sort counts instead
  int TopBits = 11;                   // of the prefixes, by which the sort's pass puts the records in place
};
ColumnPassLimits& ColumnPassBounds();

// The workers of those passes (the sort's and the count's), made for the
// first and kept from one to the next: at a million records a sort takes
// about a dozen milliseconds, and making and joining seven threads for
// each cost nearly one of them. The passes are made on the program's
// thread only, never on a worker.
WorkerPool& ColumnWorkers();

// Every record's number in the order of field Field (from 1): letters
// without regard to case, numbers by value, dates by day; blanks first,
// equal values in record order; Descending reverses the values, equal ones
// still in record order. False, after the report, when the sort failed.
// Memo fields are not sorted (false).
bool SortRecords(dBaseFile& Table, int16_t Field, bool Descending, RecordList& Order);

// The distinct values of Field among the records Test passes (all when it is
// empty), in the order SortRecords gives: for each, the first record that
// holds it and how many do. Values that differ only in the case of letters
// are one value.
struct ValueCounts {
  RecordList First;
  LargeVector<uint32_t> Count;
  // Positions in First, largest count first, equal counts in value order.
  LargeVector<uint32_t> ByCount;
};
bool CountValues(dBaseFile& Table, int16_t Field, const RecordTest& Test, ValueCounts& Values);
