/*
 * Walks a table's records either through its RecordGet or, when listed, through a list of record
 * numbers with pos_ as the place in it. A change of sort, filter, condition or hiding is set
 * first, then Rebuild makes the list around the current record; where no record passes a filter,
 * the caller undoes its change. Searches test records in file order, then take the nearest match
 * in the view's order. Listed records are read without moving the master index, so Settle must run
 * before the table's own order is used again.
 */
#include "forms/BrowseView.h"

#include <algorithm>

#include "index/TableIndex.h"
#include "table/DbfFormat.h"
#include "table/dBaseFile.h"

namespace {

constexpr int32_t BackChunk = 8192;  // records tested at a time in a search back in file order

// Record 1 is bit 0 of word 0, record 65 bit 0 of word 1. N must lie within the record count the
// bits were made for, which is why the index walks test an entry's number first.
bool Bit(const std::vector<uint64_t>& Bits, int32_t N) {
  const auto i = static_cast<std::size_t>(N - 1);
  return ((Bits[i >> 6] >> (i & 63)) & 1) != 0;
}

// Take(N) for each record N from From to To that Match passes, in file
// order, a stretch of records in the file layer's buffer at a time, until
// Take says false.
template <class Take>
void EachPassing(dBaseFile& T, FieldMatch& Match, int32_t From, int32_t To, BrowseProgress& Progress, Take&& Took) {
  const auto length = static_cast<std::size_t>(T.RecordLength);
  T.EachStretchInPlace(
      [&](int32_t N, const uint8_t* Records, int32_t Count) {
        Progress.Record(N);
        // A stretch may run past To: with N 90, Count 50 and To 100 just 11 records are tested,
        // and the shortened count then ends the walk below.
        const auto count = static_cast<std::size_t>(std::min<int64_t>(Count, static_cast<int64_t>(To) - N + 1));
        for (std::size_t i = Match.NextPassing(Records, count, length, 0); i < count;
             i = Match.NextPassing(Records, count, length, i + 1))
          if (!Took(N + static_cast<int32_t>(i))) return false;
        return count == static_cast<std::size_t>(Count);  // on while To is not reached
      },
      From);
}

}  // namespace

void BrowseView::Read(int32_t N) {
  // By number in the file: the index is put on the record only when it is
  // written (RecordPut finds each index's entry itself).
  const bool active = t_.IndexActive;
  t_.IndexActive = false;
  t_.RecordGet(N);
  t_.IndexActive = active;
}

void BrowseView::ReadListed(bool Forward, bool Back) {
  const RecordList& list = Shown();
  const int32_t n = list[static_cast<std::size_t>(pos_)];
  const uint8_t* bytes = ahead_.At(t_, list, pos_, Forward, Back);
  if (bytes == nullptr) return Read(n);
  // The copy takes the place of a RecordGet, so the number, the deletion mark and AtEnd must be
  // set here as well, or they would still tell of the record left.
  std::copy_n(bytes, t_.RecordLength, t_.RecordBuffer.begin());
  t_.RecordNumber = n;
  t_.Deleted = bytes[0] == Dbf::DeletedFlag;
  t_.AtEnd = false;
}

// RecordGet comes first because it overwrites the buffer; the saved bytes, with any change not yet
// written, go over it afterwards. A Number below 1 is a record not yet stored, which no index can
// be put on.
void BrowseView::Restore(const std::vector<uint8_t>& Buffer, int32_t Number, bool Deleted) {
  if (Number >= 1) t_.RecordGet(Number);  // the index back on the record
  t_.RecordBuffer = Buffer;
  t_.RecordNumber = Number;
  t_.Deleted = Deleted;
  t_.AtEnd = false;
}

void BrowseView::Go(int32_t Code) {
  if (!listed_) return t_.RecordGet(Code);
  const RecordList& list = Shown();
  const auto size = static_cast<int64_t>(list.size());
  int64_t target = pos_;
  switch (Code) {
    case NextRecord:
      target = pos_ + 1;
      break;
    case PrevRecord:
      target = pos_ - 1;
      break;
    case TopRecord:
      target = 0;
      break;
    case BottomRecord:
      target = size - 1;
      break;
    // Not a navigation code, so a record number, looked for from the list's start. One the list
    // lacks becomes -1 and is refused below like a step off the end.
    default: {
      const auto at = std::find(list.begin(), list.end(), Code);
      target = at == list.end() ? -1 : at - list.begin();
      break;
    }
  }
  // Neither pos_ nor the record buffer is touched here: in a list of 3 with pos_ 2, NextRecord
  // gives target 3 and sets AtEnd alone.
  if (target < 0 || target >= size) {
    t_.AtEnd = true;
    return;
  }
  pos_ = target;
  ReadListed(Code == NextRecord, Code == PrevRecord);
}

// Place counts from 0 in a list but is a record number otherwise, so one taken before the view
// changed its kind does not hold after it. A place past the list's end lands on its last record.
void BrowseView::Seek(int64_t Place) {
  if (!listed_) return t_.RecordGet(static_cast<int32_t>(Place));
  const int64_t from = pos_;
  pos_ = std::clamp<int64_t>(Place, 0, static_cast<int64_t>(Shown().size()) - 1);
  ReadListed(pos_ > from, pos_ < from);
}

bool BrowseView::Indexed() const { return t_.Master() != nullptr; }

int64_t BrowseView::Place() const { return listed_ ? pos_ : t_.RecordNumber; }

int64_t BrowseView::Count() const { return listed_ ? static_cast<int64_t>(Shown().size()) : t_.RecordCount; }

// The filters are joined by AND. The condition comes last, so that its expression is not evaluated
// for a record already refused.
bool BrowseView::Passes(const uint8_t* Record, int32_t N) const {
  if (hideDeleted_ && Record[0] == Dbf::DeletedFlag) return false;
  for (const auto& f : filters_)
    if (!f->Test(Record)) return false;
  return !condition_ || condition_->Test(Record, N);
}

std::vector<uint64_t> BrowseView::Bits(const std::function<bool(const uint8_t*, int32_t)>& Test) {
  // Rounded up to whole words: 64 records take one word, 65 take two.
  std::vector<uint64_t> bits((static_cast<std::size_t>(t_.RecordCount) + 63) / 64, 0);
  BrowseProgress progress(t_);
  t_.EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
    progress.Record(N);
    if (Test(Record, N)) bits[static_cast<std::size_t>(N - 1) >> 6] |= uint64_t{1} << ((N - 1) & 63);
    return true;
  });
  return bits;
}

// On false the list and pos_ stay as they were and the current record is put back. The caller must
// then take its change back too, since Shown() chooses between the two lists by the filters in
// force.
bool BrowseView::Rebuild() {
  ahead_.Clear();
  const std::vector<uint8_t> buffer = t_.RecordBuffer;
  const int32_t current = t_.RecordNumber;
  const bool deleted = t_.Deleted;
  if (sortField_ == 0 && !Filtered()) {
    listed_ = false;
    // Swapped with an empty list rather than cleared, so that its memory is given back.
    RecordList().swap(list_);
    Restore(buffer, current, deleted);
    return true;
  }
  if (!Filtered()) {
    // Sorted, nothing filtered: the grid walks the sort's order itself.
    RecordList().swap(list_);
  } else {
    RecordList list;
    list.reserve(static_cast<std::size_t>(t_.RecordCount));  // mapped: only what is used is taken
    if (sortField_ == 0 && !Indexed()) {
      // File order: the records that pass, straight from the scan.
      BrowseProgress progress(t_);
      if (filters_.size() == 1 && !condition_ && !hideDeleted_) {
        EachPassing(t_, *filters_[0], 1, t_.RecordCount, progress, [&](int32_t N) {
          list.push_back(N);
          return true;
        });
      } else {
        t_.EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
          progress.Record(N);
          if (Passes(Record, N)) list.push_back(N);
          return true;
        });
      }
    } else {
      // The order wanted is not the file's, so the records are tested in one pass through the file
      // and the bits then picked in order: sorted 3, 1, 2 with records 1 and 3 passing gives the
      // list 3, 1.
      const std::vector<uint64_t> bits = Bits([this](const uint8_t* Record, int32_t N) { return Passes(Record, N); });
      if (sortField_ != 0) {
        for (const int32_t n : sorted_)
          if (Bit(bits, n)) list.push_back(n);
      } else {
        // The master index's order, its entries walked without reading records.
        TableIndex& master = *t_.Master();
        // An entry past the table makes the index stale (said once) and is passed over.
        for (int32_t r = t_.IndexRecordIn(master, master.Skip(TopRecord), TopRecord); !master.AtBoundary;
             r = t_.IndexRecordIn(master, master.Skip(NextRecord), NextRecord))
          if (r >= 1 && r <= t_.RecordCount && Bit(bits, r)) list.push_back(r);
      }
    }
    if (list.empty()) {
      Restore(buffer, current, deleted);
      return false;
    }
    list_.swap(list);
  }
  listed_ = true;
  const RecordList& shown = Shown();
  const auto at = std::find(shown.begin(), shown.end(), current);
  // A current record that does not pass gives way to the first of the list.
  pos_ = at == shown.end() ? 0 : at - shown.begin();
  // Read anew from the file, not put back from the saved buffer, so a change typed must be written
  // before the view is changed.
  Read(shown[static_cast<std::size_t>(pos_)]);
  return true;
}

bool BrowseView::StepSort(int16_t Field) {
  if (sortField_ == Field && descending_) {
    sortField_ = 0;
    descending_ = false;
    RecordList().swap(sorted_);
    return Rebuild();
  }
  // True just on the second step on a field: the first finds another field or none in force, the
  // third has returned above.
  const bool descending = sortField_ == Field;
  RecordList order;
  // The lists in force go before the new order is made (Rebuild makes
  // them anew around the current record).
  listed_ = false;
  RecordList().swap(sorted_);
  RecordList().swap(list_);
  if (!SortRecords(t_, Field, descending, order)) {
    // The sort is taken off before Rebuild, which would otherwise walk sorted_, emptied above.
    sortField_ = 0;
    descending_ = false;
    Rebuild();  // the table's order, with the filters in force
    return false;
  }
  sorted_.swap(order);
  sortField_ = Field;
  descending_ = descending;
  return Rebuild();
}

// A second filter on a field takes the place of the first and does not narrow it. The new one must
// be in filters_ before Rebuild, which tests through them; after the swap Match holds the old one,
// ready to go back if no record passes.
bool BrowseView::AddFilter(std::unique_ptr<FieldMatch> Match) {
  const auto same = std::find_if(filters_.begin(), filters_.end(),
                                 [&](const auto& F) { return F->Field() == Match->Field(); });
  if (same != filters_.end()) {
    std::swap(*same, Match);
    if (Rebuild()) return true;
    std::swap(*same, Match);
    return false;
  }
  filters_.push_back(std::move(Match));
  if (Rebuild()) return true;
  filters_.pop_back();
  return false;
}

// A null Condition takes the expression's filter off. The one replaced waits in the parameter
// until Rebuild has succeeded, then goes with it.
bool BrowseView::SetCondition(std::unique_ptr<RecordCondition> Condition) {
  std::swap(condition_, Condition);
  if (Rebuild()) return true;
  std::swap(condition_, Condition);
  return false;
}

void BrowseView::ClearFilters() {
  filters_.clear();
  condition_.reset();
  Rebuild();  // F8's hiding stays as it is
}

bool BrowseView::SetHideDeleted(bool Hide) {
  const bool old = hideDeleted_;
  hideDeleted_ = Hide;
  if (Rebuild()) return true;
  hideDeleted_ = old;
  return false;
}

bool BrowseView::GoToRecord(int32_t N) {
  if (N < 1 || N > t_.RecordCount) return false;
  const std::vector<uint8_t> buffer = t_.RecordBuffer;
  const int32_t current = t_.RecordNumber;
  const bool deleted = t_.Deleted;
  // In a list a number it lacks is refused before anything is read, so nothing needs restoring.
  if (listed_) {
    const RecordList& shown = Shown();
    const auto at = std::find(shown.begin(), shown.end(), N);
    if (at == shown.end()) return false;
    pos_ = at - shown.begin();
    Read(N);
    return true;
  }
  t_.RecordGet(N);
  if (t_.RecordNumber == N && !t_.AtEnd) return true;
  Restore(buffer, current, deleted);  // the index has no entry for it
  return false;
}

// A record found replaces the buffer, so a change typed must be written before the search; when
// nothing is found it is put back with the rest.
bool BrowseView::Find(FieldMatch& Match, bool Forward) {
  const std::vector<uint8_t> buffer = t_.RecordBuffer;
  const int32_t current = t_.RecordNumber;
  const bool deleted = t_.Deleted;
  const bool found = listed_ ? ListedFind(Match, Forward) : Indexed() ? IndexFind(Match, Forward) : FileFind(Match, Forward);
  if (!found) Restore(buffer, current, deleted);
  return found;
}

std::vector<uint64_t> BrowseView::Bits(FieldMatch& Match) {
  std::vector<uint64_t> bits((static_cast<std::size_t>(t_.RecordCount) + 63) / 64, 0);
  BrowseProgress progress(t_);
  EachPassing(t_, Match, 1, t_.RecordCount, progress, [&](int32_t N) {
    bits[static_cast<std::size_t>(N - 1) >> 6] |= uint64_t{1} << ((N - 1) & 63);
    return true;
  });
  return bits;
}

bool BrowseView::ListedFind(FieldMatch& Match, bool Forward) {
  const std::vector<uint64_t> bits = Bits(Match);
  const RecordList& shown = Shown();
  const auto size = static_cast<int64_t>(shown.size());
  // Starts one place beyond pos_, so that the current record is not found again. With the list 7,
  // 2, 5, pos_ 0 and record 5 matching, a search forward passes place 1 and stops at 2.
  for (int64_t i = pos_ + (Forward ? 1 : -1); i >= 0 && i < size; i += Forward ? 1 : -1) {
    if (!Bit(bits, shown[static_cast<std::size_t>(i)])) continue;
    pos_ = i;
    Read(shown[static_cast<std::size_t>(i)]);
    return true;
  }
  return false;
}

bool BrowseView::IndexFind(FieldMatch& Match, bool Forward) {
  const int32_t current = t_.RecordNumber;
  const std::vector<uint64_t> bits = Bits(Match);
  TableIndex& master = *t_.Master();
  // Skip moves from where the index stands, and records read by number leave it elsewhere, so it
  // is placed first.
  t_.RecordGet(current);  // the index on the current record
  for (;;) {
    const int32_t code = Forward ? NextRecord : PrevRecord;
    const int32_t r = t_.IndexRecordIn(master, master.Skip(code), code);
    if (master.AtBoundary) return false;
    if (r < 1 || r > t_.RecordCount || !Bit(bits, r)) continue;
    // RecordGet and not Read: the next step in the table's order starts from the index's place,
    // which must be on this record.
    t_.RecordGet(r);
    return true;
  }
}

bool BrowseView::FileFind(FieldMatch& Match, bool Forward) {
  const int32_t current = t_.RecordNumber;
  int32_t found = 0;
  BrowseProgress progress(t_);
  if (Forward) {
    EachPassing(t_, Match, current + 1, t_.RecordCount, progress, [&](int32_t N) {
      found = N;
      return false;
    });
  } else {
    // Back a chunk at a time, each walked forward: its last match is the one.
    for (int32_t end = current - 1; end >= 1 && found == 0;) {
      // With current 20001 the chunks are 11809 to 20000, 3617 to 11808 and 1 to 3616. The search
      // stops after the first chunk with a match, since earlier ones lie farther away.
      const int32_t start = std::max(1, end - BackChunk + 1);
      EachPassing(t_, Match, start, end, progress, [&](int32_t N) {
        found = N;
        // Going on lets a later match overwrite an earlier one, where the search forward stops at
        // its first.
        return true;
      });
      end = start - 1;
    }
  }
  if (found == 0) return false;
  Read(found);
  return true;
}

void BrowseView::Settle() {
  // Unlisted steps go through RecordGet, which keeps the index in place itself.
  if (!listed_ || t_.RecordNumber < 1) return;
  // A copy is handed over, because Restore reads the record into the table's own buffer before it
  // puts these bytes back.
  if (t_.IndexActive) Restore(std::vector<uint8_t>(t_.RecordBuffer), t_.RecordNumber, t_.Deleted);
  t_.AtEnd = false;  // a step past the list's end left the record as it was
}
