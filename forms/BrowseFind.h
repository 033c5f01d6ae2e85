// The grid's ways to records: go to a number (Ctrl-G), search a column (F3,
// then F4 on and Shift-F4 back), sort by a column (F5), filter (F6 adds a
// column's filter or a filter by expression, Shift-F6 clears them), count a
// column's values (F7) and hide the deleted records (F8). None of them writes to the table: a sort or
// a filter is a list of record numbers in memory (BrowseView). The status
// line shows the order and the filter in force beside the record's place.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "forms/BrowseMatch.h"

class dBaseFile;
class BrowseView;

namespace BrowseKeys {
// Ctrl-G is a plain control character; the others are extended keys.
constexpr uint8_t CtrlG = 7;
constexpr uint8_t F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, ShiftF4 = 87, ShiftF6 = 89;
}  // namespace BrowseKeys

class BrowseFinder {
 public:
  BrowseFinder(dBaseFile& Table, BrowseView& View) : t_(Table), view_(View) {}

  // Each acts on the table's current record (stored, with no change
  // pending) and column Field (from 1); true when the current record or the
  // view changed, so that the grid's rows are to be read anew.
  bool GoTo();
  bool Search(int16_t Field);
  bool Again(bool Forward);
  bool Sort(int16_t Field);
  bool Filter(int16_t Field);
  bool ClearFilters();
  bool CountValues(int16_t Field);
  bool ToggleDeleted();

  // After DrawRecordStatus: the order and the filter (or the message of the
  // last key) beside the record's place, in the highlight colours.
  void DrawStatus() const;
  // A new key: the message of the last one goes.
  void ClearMessage() { message_.clear(); }
  // Tells of a key that cannot act now (a new record not yet stored).
  void Refuse(const std::string& Why);

 private:
  // A text asked for in a small window titled Title, after Label; false
  // after ESC.
  bool Ask(const std::string& Title, const std::string& Label, std::string& Text, int Width, int Left = 20,
           int Right = 60);
  // F6's X: the grid filtered by the condition Expression; a bad one is
  // reported in the error window and nothing changes.
  bool FilterBy(const std::string& Expression);
  bool Memo(int16_t Field) const;

  dBaseFile& t_;
  BrowseView& view_;
  std::unique_ptr<FieldMatch> search_;  // the last search, for F4 and Shift-F4
  std::string message_;                 // shown on the status line until the next key
};
