// The grid reached from the record form with F2, read from the cells of the
// form's window (22 rows of 78 columns: the header line on row 1, records on
// rows 2 to 21, the status line on row 22).
#pragma once
#include "RecordFormFixture.h"

class BrowseTest : public RecordFormTest {
 protected:
  static constexpr int RecordRows = 20;
  static constexpr uint8_t Normal = 0x1E;  // the window's text, 14 on 1
  static constexpr uint8_t Bar = 0x71;     // its highlight, 1 on 7

  static std::string Header() { return FormRow(1); }
  // Record row R (1 to 20) of the grid.
  static std::string GridRow(int R) { return FormRow(R + 1); }
  // The grid row the bar stands on, 0 when none is highlighted.
  static int BarRow() {
    for (int r = 1; r <= RecordRows; ++r)
      if (FormAttr(3, r + 1) == Bar) return r;
    return 0;
  }
  // The first text of the bar's row after the mark column.
  static std::string BarText(int Count) { return FormText(3, BarRow() + 1, Count); }
  // The form column where the cursor stands.
  static int CursorColumn() { return TheScreen().CursorX - 1; }

  // Records "R01" ... in a single C(5) field NAME.
  void MakeNumbered(int Count) {
    std::vector<std::vector<std::string>> records;
    for (int i = 1; i <= Count; ++i) records.push_back({(i < 10 ? "R0" : "R") + std::to_string(i)});
    Make({{"NAME", 'C', 5}}, records);
  }
};
