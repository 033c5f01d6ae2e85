// The records the grid shows, in the table's order, and the bar on one of
// them. The record under the bar is always the table's current record:
// RecordBuffer holds it with any change typed but not yet written. Only the
// rows in the window are read, by stepping through the table from the bar,
// so a move costs the same anywhere in a table of any size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "forms/FieldShow.h"

class dBaseFile;
class BrowseLayout;
class BrowseView;

struct BrowseRow {
  int32_t Record = 0;  // below 1: a record not yet stored
  int64_t Place = 0;   // where it stands in the view (BrowseView::Place)
  bool Deleted = false;
  std::vector<ShownValue> Cells;  // one per column
};

class BrowseRows {
 public:
  // The records are walked through View (the table's order, or a sort or
  // filter in force).
  BrowseRows(dBaseFile& Table, const BrowseLayout& Layout, int Rows, BrowseView& View);

  const std::vector<BrowseRow>& Shown() const { return rows_; }
  int Bar() const { return bar_; }
  // The window's rows after a change of the screen's size (Fill follows).
  void SetCount(int Rows) { count_ = Rows; }

  // The window read anew around the current record, which the bar shows on
  // row Wanted (from 0) where the records before and after allow it. A
  // record not yet stored stands after the last one.
  void Fill(int Wanted);
  // The bar's row again from the record buffer (after an edit).
  void Refresh();

  // The bar one record on or back, one window on or back, to the first or
  // the last record. A changed record is written as the bar leaves it; a
  // new record left unchanged is not kept.
  void Down();
  void Up();
  void Page(bool Forward);
  void End(bool Last);
  // A change to the bar's record written now, before the view changes;
  // false on a new record not yet stored (nothing done).
  bool Settle();

 private:
  BrowseRow Read() const;
  bool Unstored() const;
  bool Step(int32_t Code);  // NextRecord or PrevRecord; false at the end
  int Leave();
  void Store();
  void Arrive(int Delta);

  dBaseFile& t_;
  const BrowseLayout& layout_;
  BrowseView& view_;
  int count_;  // rows in the window
  std::vector<BrowseRow> rows_;
  int bar_ = 0;
  bool stale_ = false;  // a write may have moved records in the index order
};
