// The table's records read on worker threads a stretch at a time, for the
// grid's passes over a whole column (sort, value counts): each worker reads
// the stretches it takes with transfers of its own (FileReadDetached), which
// touch nothing of the table object, and works on the bytes there; the
// program's thread waits, tells the progress, and reports a failed read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

class dBaseFile;
class WorkerPool;

// A stretch is read a megabyte or so at a time: its pieces come in order to
// the same worker, each with the stretch's index.
struct RecordStretch {
  std::size_t Worker;   // which of the workers (0 to Threads - 1) has it
  std::size_t Index;    // of the stretch, from 0 in record order
  int32_t From, Count;  // the records of this piece of it
  const uint8_t* Bytes; // Count records of RecordLength bytes, the deletion flag first
};

// Stretches of Per records (the last may be shorter) covering every record
// of Table: Visit(S) for each, on Workers' threads, each worker taking the
// next stretch nobody took, in record order; Visit says false to stop the
// walk (the stretches not begun are left). Done(N) is called on this thread
// now and then with the records visited so far. False, after the report,
// when a read failed; true when the walk ended or Visit stopped it.
bool EachRecordStretch(const dBaseFile& Table, WorkerPool& Workers, int32_t Per,
                       const std::function<bool(const RecordStretch&)>& Visit,
                       const std::function<void(int32_t)>& Done);

// How many stretches of Per records the table's records make.
std::size_t RecordStretchCount(const dBaseFile& Table, int32_t Per);
