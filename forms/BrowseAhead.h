// The records of a stretch of a sorted or filtered grid's list, read ahead
// of the bar. The records of such a list lie anywhere in the file, so the
// file layer's buffer, which serves a walk in file order, holds none of the
// next ones: each would be a read of a whole buffer, and a page of the grid
// read them twice (stepped over, then read for the rows). Here the records
// of a stretch of the list are read in record-number order, one small read
// each (one read for records that lie close together), and kept while the
// table's data file is not written (any write: they are read anew, so a
// cell always shows what the table holds) and the list is the one they
// were read for.
#pragma once
#include <cstdint>
#include <vector>

#include "forms/BrowseOrder.h"

class dBaseFile;

class RecordsAhead {
 public:
  // Forgets every copy (the list is made anew).
  void Clear() { count_ = 0; }
  // The bytes of the record at Place of List (deletion flag first), read
  // with the stretch around it when not held; Forward and Back say where
  // the bar is going (both false: a jump). Null when the file could not be
  // read (the caller then reads the record as usual, which reports it).
  const uint8_t* At(dBaseFile& Table, const RecordList& List, int64_t Place, bool Forward, bool Back);

  // Records a stretch holds at most (fewer when records are long): more
  // than two windows of rows, so that a page on finds most of its rows held.
  static constexpr int64_t Span = 64;

 private:
  const uint8_t* Held(const dBaseFile& Table, const RecordList& List, int64_t Place) const;
  bool Load(dBaseFile& Table, const RecordList& List, int64_t From, int64_t Count);

  int64_t from_ = 0;  // list place of the first record held
  int64_t count_ = 0;
  uint64_t writes_ = 0;           // the data file's write count when they were read
  std::vector<int32_t> numbers_;  // the records held, as the list named them
  std::vector<uint8_t> bytes_;    // count_ records
  std::vector<uint8_t> scratch_;
};
