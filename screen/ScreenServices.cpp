/*
 * Keeps the start-up text mode and changes cells and cursor flags in the screen directly, without
 * moving the console's cursor. Coordinates are absolute except in ColourCells.
 */
#include "screen/ScreenServices.h"

#include "platform/Platform.h"
#include "screen/Console.h"

namespace {
int videoMode_ = 3;
}

void ScreenServicesStart() {
  videoMode_ = StartMode() == 7 ? 7 : 3;
  SetTextMode(videoMode_);
  SetTextColour(7);
  SetTextBackground(0);
}

int VideoMode() { return videoMode_; }

void SetCursorShape(bool Insert) { TheScreen().CursorTall = Insert; }
void HideCursor() { TheScreen().CursorVisible = false; }
void ShowCursor() { TheScreen().CursorVisible = true; }

void PutCharAt(int X, int Y, char Ch) {
  TheScreen().Cell(X, Y) = MakeCell(static_cast<uint8_t>(Ch), TextAttribute());
}

void SaveCells(int X1, int Y1, int X2, int Y2, ScreenCell* Buffer) {
  // Inclusive on both edges, row by row; RestoreCells reads the buffer in this same order.
  for (int y = Y1; y <= Y2; ++y)
    for (int x = X1; x <= X2; ++x) *Buffer++ = TheScreen().Cell(x, y);
}

void RestoreCells(int X1, int Y1, int X2, int Y2, const ScreenCell* Buffer) {
  for (int y = Y1; y <= Y2; ++y)
    for (int x = X1; x <= X2; ++x) TheScreen().Cell(x, y) = *Buffer++;
}

void ColourCells(int X1, int Y1, int X2, int Y2, int Colour, int Background) {
  // Background sits in bits 4-6, colour in bits 0-3; a colour above 15 sets bit 7. Colour 30 on 1
  // gives 9Eh.
  const uint8_t attr = static_cast<uint8_t>(((Background % 8) << 4) | (Colour % 16) | (Colour > 15 ? 0x80 : 0));
  const OutputArea a = CurrentOutputArea();
  for (int y = Y1; y <= Y2; ++y)
    for (int x = X1; x <= X2; ++x) {
      ScreenCell& c = TheScreen().Cell(a.X1 + x - 1, a.Y1 + y - 1);
      // The low byte, the character, stays.
      c = (c & ~ScreenCell{0xFF00}) | static_cast<ScreenCell>(attr << 8);
    }
}
