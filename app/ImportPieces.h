// The rows of a CSV file to import, checked and made into records on worker
// threads. The file is cut into pieces at line ends outside quotes (where,
// in a file whose rows all read cleanly, one record ends and the next
// begins): the workers scan it in blocks, the program's thread follows the
// quotes' state from block to block and cuts; a worker reads each piece,
// splits it into rows and turns their values into records; the pieces are
// taken back in the file's order.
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
#include <memory>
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

// The records of one piece: Count records of the target's length at Bytes
// (room for Capacity bytes), in the file's order; End is the offset in the
// file just after the piece's rows, where a row begins (a later reading may
// start there).
struct PieceRecords {
  std::unique_ptr<uint8_t[]> Bytes;
  std::size_t Capacity = 0;
  int32_t Count = 0;
  int64_t End = 0;
};

// Takes the records of one piece (of every piece, also one of empty lines
// only, whose Count is 0); it may move Bytes away to keep them (the
// next piece gets room of its own). False stops the reading.
using TakeRecords = std::function<bool(PieceRecords& Records)>;

// Reads In (a file, read by its descriptor) from offset From to the end it
// has when the reading begins, giving every piece's records to Take in order. False when a row has a problem, the file cannot be read,
// or Take said stop; Take may have had earlier pieces by then.
bool ImportPiecesRun(std::FILE* In, int64_t From, const PieceTarget& Target, const CodePage& Page,
                     const TakeRecords& Take);

// Work of the caller's own on the program's thread between the pieces: true
// when it did a part of it, false when none is left.
using OwnWork = std::function<bool()>;

// The rows of an earlier run read and made again, piece by piece as that
// run cut them: piece i holds the rows from Ends[i - 1] (From for the
// first) to Ends[i]. The workers read their pieces themselves; the
// program's thread only takes the records, and between handing out the
// pieces does a part of Between's work while there is some. False as for
// ImportPiecesRun, and when a piece cannot be read whole.
bool ImportPiecesRerun(std::FILE* In, int64_t From, const std::vector<int64_t>& Ends, const PieceTarget& Target,
                       const CodePage& Page, const TakeRecords& Take, const OwnWork& Between = {});
