#include "forms/BrowseRows.h"

#include <algorithm>

#include "forms/BrowseLayout.h"
#include "forms/BrowseView.h"
#include "table/dBaseFile.h"

namespace {

// The current record as the table holds it, to be put back after the table
// has stepped through other records.
struct HeldRecord {
  HeldRecord(const dBaseFile& T, const BrowseView& V)
      : Buffer(T.RecordBuffer), Number(T.RecordNumber), Deleted(T.Deleted), Place(V.Place()) {}
  void PutBack(dBaseFile& T, BrowseView& V) const {
    if (Number >= 1) V.Seek(Place);  // the index (or the view) back on the record
    T.RecordBuffer = Buffer;
    T.RecordNumber = Number;
    T.Deleted = Deleted;
  }
  std::vector<uint8_t> Buffer;
  int32_t Number;
  bool Deleted;
  int64_t Place;
};

}  // namespace

BrowseRows::BrowseRows(dBaseFile& Table, const BrowseLayout& Layout, int Rows, BrowseView& View)
    : t_(Table), layout_(Layout), view_(View), count_(std::max(1, Rows)) {}

bool BrowseRows::Unstored() const { return t_.RecordNumber < 1; }

BrowseRow BrowseRows::Read() const {
  BrowseRow row;
  row.Record = t_.RecordNumber;
  row.Place = view_.Place();
  row.Deleted = t_.Deleted;
  for (int c = 0; c < layout_.Count(); ++c) row.Cells.push_back(layout_.CellValue(t_, c));
  return row;
}

void BrowseRows::Refresh() {
  if (rows_.empty()) return Fill(0);
  rows_[static_cast<std::size_t>(bar_)] = Read();
}

// Without an index the step back from record 1 reads record 1 again.
bool BrowseRows::Step(int32_t Code) {
  const int32_t before = t_.RecordNumber;
  view_.Go(Code);
  return !t_.AtEnd && t_.RecordNumber != before;
}

void BrowseRows::Fill(int Wanted) {
  const HeldRecord held(t_, view_);
  const BrowseRow barRow = Read();
  rows_.clear();
  stale_ = false;
  if (held.Number < 1) {
    if (t_.RecordCount > 0) {
      view_.Go(BottomRecord);
      if (!t_.AtEnd) {
        rows_.push_back(Read());
        while (static_cast<int>(rows_.size()) < count_ - 1 && Step(PrevRecord)) rows_.insert(rows_.begin(), Read());
      }
    }
    held.PutBack(t_, view_);
    rows_.push_back(barRow);
    bar_ = static_cast<int>(rows_.size()) - 1;
    return;
  }
  int back = 0;
  while (back < Wanted && Step(PrevRecord)) ++back;
  rows_.push_back(Read());
  while (static_cast<int>(rows_.size()) < count_ && Step(NextRecord)) rows_.push_back(Read());
  bar_ = back;
  if (static_cast<int>(rows_.size()) < count_ && back == Wanted) {
    // The end came first: the window fills with records from before.
    view_.Seek(rows_.front().Place);
    while (static_cast<int>(rows_.size()) < count_ && Step(PrevRecord)) {
      rows_.insert(rows_.begin(), Read());
      ++bar_;
    }
  }
  bar_ = std::min(bar_, static_cast<int>(rows_.size()) - 1);
  held.PutBack(t_, view_);
  rows_[static_cast<std::size_t>(bar_)] = barRow;
}

// Writes the bar's record (a new one is appended). With an index the record
// may have moved in the order, so the index is set on it again and the
// window is read anew after the move.
void BrowseRows::Store() {
  t_.RecordPut(std::max(t_.RecordNumber, 0));  // 0: appended
  t_.RecordChanged = false;
  if (t_.IndexActive) {
    view_.Seek(view_.Place());
    stale_ = true;
  }
  Refresh();
}

// Before the bar leaves its record: 0 when it may go, -1 when there is no
// other record to go to, 1 when a new record left unchanged was dropped and
// the table stands on the last record (the row above it).
int BrowseRows::Leave() {
  if (t_.RecordChanged) {
    Store();
    return 0;
  }
  if (!Unstored()) return 0;
  if (t_.RecordCount == 0) return -1;
  view_.Go(BottomRecord);
  stale_ = true;
  return 1;
}

void BrowseRows::Arrive(int Delta) {
  const int target = bar_ + Delta;
  const int size = static_cast<int>(rows_.size());
  if (!stale_) {
    if (target >= 0 && target < size && rows_[static_cast<std::size_t>(target)].Record == t_.RecordNumber) {
      bar_ = target;
      Refresh();
      return;
    }
    if (target == size) {  // one record on past the window's last row
      if (size == count_) rows_.erase(rows_.begin());
      rows_.push_back(Read());
      bar_ = static_cast<int>(rows_.size()) - 1;
      return;
    }
    if (target == -1) {
      rows_.insert(rows_.begin(), Read());
      if (static_cast<int>(rows_.size()) > count_) rows_.pop_back();
      bar_ = 0;
      return;
    }
  }
  Fill(std::clamp(target, 0, count_ - 1));
}

void BrowseRows::Down() {
  if (Unstored()) return;  // the new record is the last row
  Leave();
  if (Step(NextRecord)) return Arrive(1);
  if (stale_) Fill(bar_);
}

void BrowseRows::Up() {
  const int left = Leave();
  if (left < 0) return;
  if (left > 0) return Fill(bar_ - 1);
  if (Step(PrevRecord)) return Arrive(-1);
  if (stale_) Fill(bar_);
}

void BrowseRows::Page(bool Forward) {
  if (Forward && Unstored()) return;
  const int left = Leave();
  if (left < 0) return;
  for (int i = left; i < count_; ++i)
    if (!Step(Forward ? NextRecord : PrevRecord)) break;
  Fill(bar_);
}

void BrowseRows::End(bool Last) {
  if (Last && Unstored()) return;
  if (Leave() < 0) return;
  view_.Go(Last ? BottomRecord : TopRecord);
  Fill(Last ? count_ - 1 : 0);
}

bool BrowseRows::Settle() {
  if (Unstored()) return false;
  if (t_.RecordChanged) Store();
  return true;
}
