// Readers of the F1 window from the screen's cells, and a picture of the
// whole screen (cells and cursor) to compare before and after it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Headless.h"
#include "support/HeadlessScreen.h"
#include "util/Strings.h"

// The window titled Title as drawn: its box and the text of its rows (the
// frame and the blank column on either side left out, trailing blanks cut).
struct HelpWindowShown {
  bool Found = false;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::vector<std::string> Rows;

  // A row begins with Key and the blanks after it: the window lists Key.
  bool Lists(const std::string& Key) const {
    for (const std::string& r : Rows)
      if (r.rfind(Key + "  ", 0) == 0) return true;
    return false;
  }
  std::string Describe() const {
    std::string all;
    for (const std::string& r : Rows) all += "\n  " + r;
    return all;
  }
};

inline HelpWindowShown FindHelpWindow(const std::string& Title) {
  constexpr char TopLeft = '\xD5', BottomLeft = '\xD4', TopRight = '\xB8';
  HelpWindowShown w;
  for (int y = 1; y <= ScreenRows && !w.Found; ++y) {
    const std::string row = HeadlessMachine::Row(y);
    const std::size_t at = row.find(Title);
    if (at == std::string::npos) continue;
    const std::size_t left = row.rfind(TopLeft, at), right = row.find(TopRight, at);
    if (left == std::string::npos || right == std::string::npos) continue;
    w.Found = true;
    w.X1 = static_cast<int>(left) + 1;
    w.X2 = static_cast<int>(right) + 1;
    w.Y1 = y;
  }
  if (!w.Found) return w;
  for (int y = w.Y1 + 1; y <= ScreenRows; ++y) {
    if (static_cast<char>(TheScreen().Char(w.X1, y)) == BottomLeft) {
      w.Y2 = y;
      break;
    }
    w.Rows.push_back(TrimRight(HeadlessMachine::Text(w.X1 + 2, y, w.X2 - w.X1 - 3)));
  }
  return w;
}

// The screen's cells and its cursor.
struct ScreenPicture {
  CellImage Cells = TakeCells();
  int X = TheScreen().CursorX, Y = TheScreen().CursorY;
  bool Visible = TheScreen().CursorVisible, Tall = TheScreen().CursorTall;

  bool operator==(const ScreenPicture& o) const {
    return Cells == o.Cells && X == o.X && Y == o.Y && Visible == o.Visible && Tall == o.Tall;
  }
};
