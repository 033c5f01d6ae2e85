// Where the grid's columns stand in the window: a two-column margin holding
// the deletion mark, then one column per field, as wide as the field shows,
// each followed by a blank. The columns scroll sideways so that the current
// one is in the window; the last one shown is cut at the window's edge.
#pragma once
#include <string>
#include <vector>

#include "forms/FieldShow.h"

class dBaseFile;

class BrowseLayout {
 public:
  // Columns: the window's width.
  BrowseLayout(const dBaseFile& Table, int Columns);
  // The window's width after a change of the screen's size.
  void SetColumns(int Columns) { columns_ = Columns; }

  int Count() const { return static_cast<int>(widths_.size()); }
  int Width(int C) const { return widths_[static_cast<std::size_t>(C)]; }
  // The window column where column C (from 0) starts, or 0 when it is
  // scrolled out.
  int X(int C) const;
  // Scrolls so that column C shows whole, with the room its entry needs,
  // where the window is wide enough; otherwise C becomes the first shown.
  void Show(int C);

  // Calls Each(C, X) for every column shown, left to right, with the window
  // column where it starts.
  template <typename F>
  void ForShown(F Each) const {
    int x = FirstX;
    for (int c = first_; c < Count() && x <= columns_; ++c) {
      Each(c, x);
      x += Width(c) + 1;
    }
  }
  // The name of column C, bytes in the table's code page; its header shows
  // as many characters as the column is wide.
  const std::string& Name(int C) const;
  // Column C of the table's current record: the field as the record form
  // shows it, a memo field as "memo" when empty and "MEMO" when it holds
  // text.
  ShownValue CellValue(dBaseFile& Table, int C) const;

  static constexpr int FirstX = 3;  // after the deletion mark and a blank

 private:
  int Room(int C) const;  // the columns C needs to be edited in place

  std::vector<int> widths_;
  std::vector<std::string> names_;
  std::vector<char> types_;
  int columns_;
  int first_ = 0;  // the first column shown
};
