// The records of stretches of a sorted or filtered grid's list, read ahead
// of the bar. The records of such a list lie anywhere in the file, so the
// file layer's buffer, which serves a walk in file order, holds none of the
// next ones: each would be a read of a whole buffer, and a page of the grid
// read them twice (stepped over, then read for the rows). Here the records
// of a stretch of the list are read in record-number order, one small read
// each (one read for records that lie close together), and kept while the
// table's data file is not written (any write: they are read anew, so a
// cell always shows what the table holds) and the list is the one they
// were read for.
//
// While the bar is in a stretch, the stretch beside it that is not held yet
// (the next one when the bar came from the one before, and the other way
// round) is read on a worker thread, so that the program's thread draws the
// rows meanwhile instead of waiting for one read a row. The worker reads
// the file by position only and touches nothing but the copies it fills;
// they are taken only when the data file's write count is still the one of
// the moment the read was asked for (a write meanwhile: they are dropped and
// read anew), and when the bar gets there first, the program's thread reads
// the records the worker has not begun itself.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "forms/BrowseOrder.h"

class dBaseFile;

class RecordsAhead {
 public:
  // Worker false: every read is made on the program's thread (for tests).
  explicit RecordsAhead(bool Worker = true);
  ~RecordsAhead();  // waits for a read the worker is making
  RecordsAhead(const RecordsAhead&) = delete;
  RecordsAhead& operator=(const RecordsAhead&) = delete;

  // Forgets every copy (the list is made anew).
  void Clear();
  // The bytes of the record at Place of List (deletion flag first), read
  // with the stretch around it when not held; Forward and Back say where
  // the bar is going (both false: a jump). Null when the file could not be
  // read (the caller then reads the record as usual, which reports it).
  // Valid until the next call.
  const uint8_t* At(dBaseFile& Table, const RecordList& List, int64_t Place, bool Forward, bool Back);

  // Records a stretch holds at most (fewer when records are long): six
  // windows of rows, so that the worker has the time of about six pages on
  // to read the next stretch, its wake-up included.
  static constexpr int64_t Span = 128;

  // For tests: stretches read ahead that were taken, and those dropped (a
  // write came between, or the bar went elsewhere); the reads the worker
  // made of them; and the reads of the stretch being read ahead made at
  // once on this thread, as if the worker had made them before the bar
  // came there.
  int64_t TakenAhead() const { return taken_; }
  int64_t DroppedAhead() const { return dropped_; }
  int64_t WorkerReads() const { return workerReads_; }
  void FinishAhead();

  struct Stretch {
    int64_t From = 0;  // list place of the first record held
    int64_t Count = 0;
    uint64_t Writes = 0;  // the data file's write count when they were read
    bool Valid = false;
    std::vector<int32_t> Numbers;  // the records held, as the list named them
    std::vector<uint8_t> Bytes;    // Count records
  };
  struct Job;

 private:
  static constexpr int Slots = 3;  // the bar's stretch and one on each side

  int Holding(const dBaseFile& Table, const RecordList& List, int64_t Place) const;
  // The stretch of Count records from list place From, planned into a job:
  // records held already are copied, the others listed to be read.
  std::shared_ptr<Job> Plan(const dBaseFile& Table, const RecordList& List, int64_t From, int64_t Count);
  int Load(dBaseFile& Table, const RecordList& List, int64_t Place, bool Forward, bool Back);
  void ReadAhead(const dBaseFile& Table, const RecordList& List, int64_t From, int64_t Count, int64_t Place, bool Forward,
                 bool Back);
  // Ends the worker's read (with Help, the program's thread reads what the
  // worker has not begun; without, that is not read): the stretch is kept
  // when it is whole and the data file was not written since it was asked
  // for, else dropped.
  void Collect(const dBaseFile& Table, bool Help);
  // The slot to fill, not Keep: an empty one, else the one farthest from Near.
  int Spare(const dBaseFile& Table, int64_t Near, int Keep) const;

  Stretch slots_[Slots];
  std::shared_ptr<Job> job_;  // the worker's read, into slot reading_
  int reading_ = -1;
  bool worker_;
  std::vector<uint8_t> scratch_;
  int64_t taken_ = 0, dropped_ = 0, workerReads_ = 0;
};
