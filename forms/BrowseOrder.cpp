/*
 * Sorts a table's records by one column and counts the column's distinct values, choosing the way
 * by the table's size. Where PrefixSortFits holds, PrefixSortRecords sorts; otherwise SortKeys
 * feeds one key per record to NdxKeySorter and hands the sorted pieces on. CountValues turns a
 * filter into one bit per record, tries TallyValues, and sorts only when that meets too many
 * values. A successful count ends in OrderByCount, and memo fields are refused before a record is
 * read.
 */
#include "forms/BrowseOrder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/PlatformFile.h"
#include "forms/ColumnKey.h"
#include "forms/PrefixSort.h"
#include "forms/ValueTally.h"
#include "index/NdxKeySorter.h"
#include "platform/CodePage.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/WorkerPool.h"

namespace {

constexpr int32_t ProgressStart = -1, ProgressRecord = 1, ProgressEnd = 0;
constexpr const char* SortSuffix = ".sort-runs";  // the sorter's scratch files beside the table

bool IsMemo(const dBaseFile& Table, int16_t Field) { return FieldIsMemo(Table, Field); }

// Sorts the keys of the records Test passes; Take gets each sorted piece.
bool SortKeys(dBaseFile& Table, int16_t Field, bool Descending, const RecordTest& Test,
              const std::function<void(const uint8_t* Entries, std::size_t Count, std::size_t KeyLength)>& Take) {
  if (IsMemo(Table, Field)) return false;
  ColumnKey key(Table, Field, Descending);
  const auto length = static_cast<int16_t>(key.Length());
  bool ok = true;
  {
    BrowseProgress progress(Table);
    // Declared after the progress window, so the sorter is destroyed first and the window closes
    // last, both before the result is returned.
    NdxKeySorter sorter(length, false, SideName(Table.FileName, SortSuffix), Table.RecordCount);
    Table.EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
      progress.Record(N);
      if (Test && !Test(Record, N)) return true;
      // A failed Add also ends up in ok, which then keeps Finish and Drain from running.
      ok = sorter.Add(key.Of(Record), N);
      return ok;
    });
    ok = ok && sorter.Finish();
    ok = ok && sorter.Drain([](NdxSortedPiece&) {},
                            [&](NdxSortedPiece& Piece) {
                              Take(Piece.Entries, Piece.Count, static_cast<std::size_t>(length));
                              return true;
                            });
  }
  return ok;
}

}  // namespace

BrowseProgress::BrowseProgress(dBaseFile& Table) : t_(Table), shown_(Table.RecordCount > ProgressFrom) {
  if (shown_) t_.ReportProgress(ProgressStart, Kind, t_.RecordCount);
}

BrowseProgress::~BrowseProgress() {
  if (shown_) t_.ReportProgress(ProgressEnd, 0, 0);
}

void BrowseProgress::Report(int32_t N) {
  // The next report is measured from here: a walk from record 1 reports at 16384, then at 32768.
  reported_ = N;
  t_.ReportProgress(ProgressRecord, N, 0);
}

ColumnPassLimits& ColumnPassBounds() {
  static ColumnPassLimits limits;
  return limits;
}

WorkerPool& ColumnWorkers() {
  static WorkerPool pool(WorkerPool::Spare(7));
  return pool;
}

bool SortRecords(dBaseFile& Table, int16_t Field, bool Descending, RecordList& Order) {
  if (IsMemo(Table, Field)) return false;
  if (PrefixSortFits(Table)) return PrefixSortRecords(Table, Field, Descending, Order, nullptr);
  Order.clear();
  Order.reserve(static_cast<std::size_t>(Table.RecordCount));
  return SortKeys(Table, Field, Descending, {}, [&](const uint8_t* Entries, std::size_t Count, std::size_t KeyLength) {
    // An entry is the key followed by its record number in four bytes, low byte first: with a key
    // of 8 bytes, entries stand 12 apart and the number is at offset 8.
    const std::size_t entry = KeyLength + 4;
    for (std::size_t i = 0; i < Count; ++i) Order.push_back(static_cast<int32_t>(GetLE32(Entries + i * entry + KeyLength)));
  });
}

namespace {

// Largest count first by a counting sort, stable: equal counts stay in
// value order.
void OrderByCount(ValueCounts& Values) {
  const std::size_t n = Values.Count.size();
  uint32_t most = 0;
  for (uint32_t c : Values.Count) most = std::max(most, c);
  // One slot per possible count, plus one for the shift. Counts 5, 2, 5 give most = 5; after the
  // sums, count 5 starts at place 0 and count 2 at place 2, so ByCount becomes 0, 2, 1.
  LargeVector<uint32_t> start(static_cast<std::size_t>(most) + 2, 0);
  for (uint32_t c : Values.Count) ++start[most - c + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  Values.ByCount.resize(n);
  for (std::size_t i = 0; i < n; ++i) Values.ByCount[start[most - Values.Count[i]]++] = static_cast<uint32_t>(i);
}

bool Passes(const std::vector<uint64_t>& Bits, int32_t N) {
  // Record numbers start at 1, bits at 0: record 65 is bit 0 of word 1.
  return ((Bits[static_cast<std::size_t>(N - 1) >> 6] >> ((N - 1) & 63)) & 1) != 0;
}

// The counts from the records sorted by the column: each run of equal keys
// one value (among the records Passing holds, when given).
bool CountBySort(dBaseFile& Table, int16_t Field, const std::vector<uint64_t>* Passing, ValueCounts& Values) {
  RecordList order;
  std::vector<uint64_t> starts;
  if (!PrefixSortRecords(Table, Field, false, order, &starts)) return false;
  bool open = false;  // the run under way has a value in the list
  for (std::size_t p = 0; p < order.size(); ++p) {
    // The run's start must be seen before the filter skips the record, or the next value would be
    // added to the one before. In a run of records 4, 9, 12 where 4 fails, First gets 9 and the
    // count is 2.
    if (((starts[p >> 6] >> (p & 63)) & 1) != 0) open = false;
    if (Passing && !Passes(*Passing, order[p])) continue;
    if (open) {
      ++Values.Count.back();
      continue;
    }
    Values.First.push_back(order[p]);
    Values.Count.push_back(1);
    open = true;
  }
  return true;
}

}  // namespace

bool CountValues(dBaseFile& Table, int16_t Field, const RecordTest& Test, ValueCounts& Values) {
  Values.First.clear();
  Values.Count.clear();
  Values.ByCount.clear();
  if (IsMemo(Table, Field)) return false;
  // The filter's test on this thread (it may read memos), the count on the workers.
  std::vector<uint64_t> passing;
  if (Test) {
    // Rounded up to whole words: 100 records take two.
    passing.assign((static_cast<std::size_t>(std::max<int32_t>(Table.RecordCount, 0)) + 63) / 64, 0);
    BrowseProgress progress(Table);
    Table.EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
      progress.Record(N);
      if (Test(Record, N)) passing[static_cast<std::size_t>(N - 1) >> 6] |= uint64_t{1} << ((N - 1) & 63);
      return true;
    });
  }
  const std::vector<uint64_t>* among = Test ? &passing : nullptr;
  switch (TallyValues(Table, Field, among, Values)) {
    case TallyResult::Counted:
      OrderByCount(Values);
      return true;
    case TallyResult::Failed:
      return false;
    case TallyResult::TooMany:
      break;
  }
  // The tally gave up, so whatever it left in the lists is dropped before the sort counts from the
  // start.
  Values.First.clear();
  Values.Count.clear();
  // Room for one value per record: mapped, only what is used is taken.
  Values.First.reserve(static_cast<std::size_t>(Table.RecordCount));
  Values.Count.reserve(static_cast<std::size_t>(Table.RecordCount));
  if (PrefixSortFits(Table)) {
    if (!CountBySort(Table, Field, among, Values)) return false;
    OrderByCount(Values);
    return true;
  }
  // The key of the latest value, copied and kept outside the callback because a run of equal keys
  // may go on in the next sorted piece.
  std::vector<uint8_t> last;
  // Too large for memory: the key sorter's bounded sort, the test made again.
  const bool ok = SortKeys(Table, Field, false, Test, [&](const uint8_t* Entries, std::size_t Count, std::size_t KeyLength) {
    const std::size_t entry = KeyLength + 4;
    for (std::size_t i = 0; i < Count; ++i) {
      const uint8_t* e = Entries + i * entry;
      // The test for an empty list comes first: until a value is stored, last holds no bytes to
      // compare.
      if (!Values.Count.empty() && std::memcmp(last.data(), e, KeyLength) == 0) {
        ++Values.Count.back();
        continue;
      }
      last.assign(e, e + KeyLength);
      Values.First.push_back(static_cast<int32_t>(GetLE32(e + KeyLength)));
      Values.Count.push_back(1);
    }
  });
  if (!ok) return false;
  OrderByCount(Values);
  return true;
}
