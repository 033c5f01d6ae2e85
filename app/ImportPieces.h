// The rows of a CSV file to import, checked and made into records on worker
// threads. The program's thread reads the file in pieces cut at line ends
// outside quotes (where, in a file whose rows all read cleanly, one record
// ends and the next begins); a worker splits each piece into rows and turns
// their values into records; the pieces are taken back in the file's order.
//
// This is the way for files whose every row reads and passes: at the first
// problem of any kind (broken quoting, a wrong number of values, a value
// that is no value of its field, a row longer than a piece may grow) it
// stops and says so, and the caller reads the file row by row, which finds
// and words every problem.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/DataValues.h"
#include "platform/CodePage.h"

// The column names of In's header row (from its start) and the offset of
// what follows it; false when the header does not read cleanly, or names a
// column twice or none at all.
bool CsvHeaderRow(std::FILE* In, std::vector<std::string>& Columns, int64_t& After);

// What the rows become: the fields in the table's order, where each lies in
// a record, and which field each column fills (its index, else NoField or
// DeletedMark, the column that marks a record deleted).
struct PieceTarget {
  static constexpr int NoField = -1;
  static constexpr int DeletedMark = -2;
  std::vector<InField> Fields;  // no memo fields
  std::vector<std::size_t> Offsets;
  std::size_t RecordLength = 1;
  std::vector<int> FieldOf;
};

// Takes the records of one piece (Count records of the target's length, in
// the file's order); false stops the reading.
using TakeRecords = std::function<bool(const uint8_t* Records, int32_t Count)>;

// Reads In from offset From to its end, giving every piece's records to
// Take in order. False when a row has a problem, the file cannot be read,
// or Take said stop; Take may have had earlier pieces by then.
bool ImportPiecesRun(std::FILE* In, int64_t From, const PieceTarget& Target, const CodePage& Page,
                     const TakeRecords& Take);
