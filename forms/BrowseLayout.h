// Where the grid's columns stand in the window: a two-column margin holding
// the deletion mark, then one column per field, as wide as the field shows,
// each followed by a blank. The columns scroll sideways so that the current
// one is in the window; the last one shown is cut at the window's edge.
#pragma once
#include <string>
#include <vector>

class dBaseFile;

class BrowseLayout {
 public:
  // Columns: the window's width.
  BrowseLayout(const dBaseFile& Table, int Columns);

  int Count() const { return static_cast<int>(widths_.size()); }
  int Width(int C) const { return widths_[static_cast<std::size_t>(C)]; }
  // The window column where column C (from 0) starts, or 0 when it is
  // scrolled out.
  int X(int C) const;
  // Scrolls so that column C shows whole, with the room its entry needs,
  // where the window is wide enough; otherwise C becomes the first shown.
  void Show(int C);

  // The window's header line: each shown column's field name, cut to the
  // column; and the name of column C as it shows there.
  std::string Header() const;
  std::string Name(int C) const;
  // One record's line: its mark ("*" when deleted) and its column texts.
  std::string Line(bool Deleted, const std::vector<std::string>& Cells) const;
  // The text of column C for the table's current record: the field as the
  // record form shows it, a memo field as "memo" when empty and "MEMO"
  // when it holds text.
  std::string CellText(dBaseFile& Table, int C) const;

 private:
  int Room(int C) const;  // the columns C needs to be edited in place
  // Texts (one per column) into the shown columns of Line, each cut or
  // padded to its column.
  void Place(std::string& Line, const std::vector<std::string>& Texts) const;

  std::vector<int> widths_;
  std::vector<std::string> names_;
  std::vector<char> types_;
  int columns_;
  int first_ = 0;  // the first column shown
};
