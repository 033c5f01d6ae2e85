// An index the table keeps holding only some of its records, by the rules
// it declares: a tag of the structural index (table/StructuralIndex.h) or a
// single index file (NTX, IDX) whose header says so.
//   - with a FOR condition it holds only the records that pass it: a write
//     moves a record in (insert) or out (RemoveCurrent);
//   - a unique one holds only the first record (lowest number) of each key
//     value: when that record's key changes or it leaves, the next record
//     with that value takes its place. Finding it reads the table through
//     (the index holds no other record of the value): one pass over the
//     records, only when the holder of a value changes or leaves.
// The same rules decide what a build writes and what --check expects
// (KeptRecords).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "index/TagFile.h"

class dBaseFile;
class ParsedExpression;

// Another record's bytes in the table's RecordBuffer (and its number in
// RecordNumber) for as long as this lives, for its keys; the record in
// hand comes back at the end. Record may be RecordBuffer itself.
class RecordAside {
 public:
  RecordAside(dBaseFile& T, const uint8_t* Record, int32_t N);
  ~RecordAside();
  RecordAside(const RecordAside&) = delete;
  RecordAside& operator=(const RecordAside&) = delete;

 private:
  dBaseFile& t_;
  bool moved_;
  int32_t number_;
  bool deleted_;
  std::vector<uint8_t> held_;
};

// Whether record N (its bytes at Record) passes Condition (empty: every
// record does), and its key for index X when it does, as X stores it.
bool TagKeyOf(dBaseFile& T, TableIndex& X, const std::string& Condition, const uint8_t* Record, int32_t N,
              std::string& Key);
// Record N as the file holds it; false when it cannot be read.
bool StoredRecord(dBaseFile& T, int32_t N, std::vector<uint8_t>& Bytes);
// The rules of a single index file, as its header gives them (no name:
// the index need not be open).
TagInfo RulesOf(const TableIndex& X);
// Whether an index of these rules holds only some records.
inline bool HoldsSome(const TagInfo& Info) { return Info.Unique || !Info.Condition.empty(); }

struct KeptIndex {
  TagInfo Info;                  // the rules (Condition, Unique) and, for a tag, its name
  TableIndex* Index = nullptr;
  // The record being written as the file held it before the write.
  bool WasIn = false;  // it passed the FOR condition
  bool Held = false;   // the index held its entry (current, once positioned)
  std::string OldKey;

  // Before record N is written over: the index's view of the record as
  // stored at Stored (WasIn, OldKey; null for an append: nothing held).
  void BeforeWrite(dBaseFile& T, int32_t N, const uint8_t* Stored);
  // After record N (the record in hand) was written: the index brought to
  // it, as the rules above say. An index whose key and FOR result did not
  // change is left as it is; the others are first positioned on the
  // record's old entry (Held).
  void AfterWrite(dBaseFile& T, int32_t N);
  // Positions the index on record N's entry (its bytes as stored at
  // Stored) when it holds one.
  bool GotoRecord(dBaseFile& T, int32_t N, const uint8_t* Stored);

 private:
  // On record N's entry of OldKey (Held) when the index holds one.
  void Position(int32_t N);
};

// The records an index of Info holds, met one after another in record
// order: Passes(Record, N) says whether record N passes the FOR condition
// (checked to be a logical expression of the table before), and then,
// given its key, Takes(Key, N) whether it is the first record of its key
// (always true but for a unique index; Holder() is then the record that
// has the key).
class KeptRecords {
 public:
  KeptRecords(dBaseFile& T, const TagInfo& Info);
  bool Passes(const uint8_t* Record, int32_t N) const;
  bool Takes(const std::string& Key, int32_t N);
  int32_t Holder() const { return holder_; }

 private:
  bool unique_;
  ParsedExpression* condition_ = nullptr;
  std::unordered_map<std::string, int32_t> seen_;
  int32_t holder_ = 0;
};

// The check's line for an entry of record N that an index of Info is not
// to hold.
std::string LeftOutLine(const TagInfo& Info, int32_t N);
// Empty when the FOR condition of Info (if any) is a logical expression of
// T's; else why it is not, naming the condition.
std::string ConditionFault(dBaseFile& T, const TagInfo& Info);
