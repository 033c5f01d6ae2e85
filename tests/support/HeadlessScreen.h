// A started screen kit on a fresh headless machine, and small readers of the
// screen's cells for screen and form tests.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/Headless.h"
#include "platform/Platform.h"
#include "screen/ScreenKit.h"
#include "util/Strings.h"

using CellImage = std::array<std::array<ScreenCell, ScreenColumns>, ScreenRows>;

inline CellImage TakeCells() {
  CellImage image;
  for (int y = 1; y <= ScreenRows; ++y)
    for (int x = 1; x <= ScreenColumns; ++x) image[y - 1][x - 1] = TheScreen().Cell(x, y);
  return image;
}

// Fills every cell with a character and attribute that differ from cell to cell.
inline void FillPattern() {
  for (int y = 1; y <= ScreenRows; ++y)
    for (int x = 1; x <= ScreenColumns; ++x)
      TheScreen().Cell(x, y) =
          static_cast<uint16_t>(((x * 7 + y * 13) % 256) << 8 | ('!' + (x + y * 3) % 90));
}

inline uint8_t AttrAt(int X, int Y) { return TheScreen().Attr(X, Y); }
inline uint8_t CharAt(int X, int Y) { return TheScreen().Char(X, Y); }
// Characters X..X+Count-1 of row Y as the terminal shows them, in UTF-8.
inline std::string GlyphText(int X, int Y, int Count) {
  std::string s;
  for (int x = X; x < X + Count && x <= ScreenColumns; ++x) AppendUtf8(s, TheScreen().Glyph(x, Y));
  return s;
}

// Tests run on a headless machine with the screen kit started (colour mode
// unless the test sets machine->Mode before calling Start itself).
class HeadlessScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ScreenKitStart(); }
  // For a machine whose start mode a test has changed.
  void Restart() { ScreenKitStart(); }
  HeadlessMachine machine;
};
