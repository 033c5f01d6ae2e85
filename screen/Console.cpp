/*
 * Writes text into the screen's cell array within an output area, with one area, one cursor and
 * one attribute shared by all callers. The write functions turn bytes into characters and pass
 * them to Put, which fills a cell, wraps at the right edge and scrolls at the bottom. Positions
 * count from 1 and are relative to the area, while cells are absolute, so each access adds the
 * area's corner and subtracts 1. Put moves the console cursor alone; the write functions call
 * SyncCursor once at their end to bring the hardware cursor along.
 */
#include "screen/Console.h"

#include <string>

#include "platform/CodePage.h"
#include "platform/Cp437.h"
#include "platform/Platform.h"

namespace {

OutputArea area_{1, 1, ScreenColumns, ScreenRows};  // the least screen until it is set
int cursorX_ = 1;  // relative to the area
int cursorY_ = 1;
// Bits 0 to 3 are the text colour, 4 to 6 the background, 7 blink; 0x07 is light grey on black.
uint8_t attr_ = 0x07;

int Width() { return area_.X2 - area_.X1 + 1; }
int Height() { return area_.Y2 - area_.Y1 + 1; }

ScreenCell Blank() { return MakeCell(' ', attr_); }

// Keeps the hardware cursor on the console cursor, as the PC's console does.
void SyncCursor() {
  Screen& s = TheScreen();
  // An area starting at column 10 with cursorX_ 3 gives screen column 12.
  s.CursorX = area_.X1 + cursorX_ - 1;
  s.CursorY = area_.Y1 + cursorY_ - 1;
}

void BlankRow(int y) {
  for (int x = area_.X1; x <= area_.X2; ++x) TheScreen().Cell(x, area_.Y1 + y - 1) = Blank();
}

void CopyRow(int from, int to) {
  for (int x = area_.X1; x <= area_.X2; ++x)
    TheScreen().Cell(x, area_.Y1 + to - 1) = TheScreen().Cell(x, area_.Y1 + from - 1);
}

void ScrollUp() {
  // Top down, so that each row is read before it is overwritten.
  for (int y = 1; y < Height(); ++y) CopyRow(y + 1, y);
  BlankRow(Height());
}

// On the last row the cursor stays and the contents move up instead.
void NextRow() {
  cursorX_ = 1;
  if (cursorY_ < Height()) {
    ++cursorY_;
  } else {
    ScrollUp();
  }
}

}  // namespace

void SetOutputArea(int X1, int Y1, int X2, int Y2) {
  area_ = {X1, Y1, X2, Y2};
  cursorX_ = cursorY_ = 1;
  SyncCursor();
}

OutputArea CurrentOutputArea() { return area_; }

void MoveCursor(int X, int Y) {
  if (X < 1 || Y < 1 || X > Width() || Y > Height()) return;
  cursorX_ = X;
  cursorY_ = Y;
  SyncCursor();
}

int CursorColumn() { return cursorX_; }
int CursorRow() { return cursorY_; }

void SetTextColour(int C) {
  // C = 20 on 0x17: the background 0x10 stays, 20 & 0x0F is 4 and blink adds 0x80, giving 0x94.
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (C & 0x0F) | (C > 15 ? 0x80 : 0));
}

// The mask 0x8F keeps blink and text colour: B = 1 on 0x8E gives 0x9E.
void SetTextBackground(int B) { attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((B & 0x07) << 4)); }

uint8_t TextAttribute() { return attr_; }
void SetTextAttribute(uint8_t Attr) { attr_ = Attr; }

void ClearArea() {
  for (int y = 1; y <= Height(); ++y) BlankRow(y);
  cursorX_ = cursorY_ = 1;
  SyncCursor();
}

void ClearToEndOfRow() {
  for (int x = area_.X1 + cursorX_ - 1; x <= area_.X2; ++x)
    TheScreen().Cell(x, area_.Y1 + cursorY_ - 1) = Blank();
}

void InsertRow() {
  // Bottom up, unlike ScrollUp: top down would copy the cursor's row into every row below it.
  for (int y = Height(); y > cursorY_; --y) CopyRow(y - 1, y);
  BlankRow(cursorY_);
}

void DeleteRow() {
  for (int y = cursorY_; y < Height(); ++y) CopyRow(y + 1, y);
  BlankRow(Height());
}

// One character at the cursor; the cursor moves on, wrapping and scrolling.
void Put(uint8_t Char, char32_t Glyph = 0) {
  TheScreen().Cell(area_.X1 + cursorX_ - 1, area_.Y1 + cursorY_ - 1) = MakeCell(Char, attr_, Glyph);
  // The wrap comes as soon as the last column is filled, not with the next character, so filling
  // the bottom right cell scrolls the area at once.
  if (cursorX_ < Width()) {
    ++cursorX_;
  } else {
    NextRow();
  }
}

namespace {
// A character of Unicode: as its CP437 byte where CP437 has it, else in a
// cell of its own, or as the placeholder where a terminal gives it other than
// one column.
void PutCharacter(char32_t C) {
  const int cp437 = UnicodeToCp437(C);
  if (cp437 >= 0) Put(static_cast<uint8_t>(cp437));
  else Put('?', C <= 0xFFFF && OneColumnCharacter(C) ? C : CodePage::Placeholder);
}
}  // namespace

void Write(const std::string& Text) {
  for (char c : Text) Put(static_cast<uint8_t>(c));
  SyncCursor();
}

int WriteTableText(const std::string& Text, int Columns) { return WriteTextIn(Text, TextCodePage(), Columns); }

int WriteTextIn(const std::string& Text, const CodePage& Page, int Columns) {
  int shown = 0;
  // Counts characters against Columns while at moves by bytes. With -1 the test never matches and
  // the text's end stops the loop; with 0 nothing is written.
  for (std::size_t at = 0; at < Text.size() && shown != Columns; ++shown) {
    const auto b = static_cast<uint8_t>(Text[at]);
    const std::size_t size = Page.CharSize(Text, at);
    if (b < 0x80 || Page.IsCp437()) {
      Put(b);  // ASCII and CP437 bytes are the screen's own
    } else {
      PutCharacter(Page.CharAt(Text, at));
    }
    at += size;
  }
  SyncCursor();
  return shown;
}

int WriteTextWithNames(const std::string& Text, int Columns) {
  const CodePage& utf8 = Utf8CodePage();
  int shown = 0;
  for (std::size_t at = 0; at < Text.size() && shown != Columns; ++shown) {
    const std::size_t size = utf8.CharSize(Text, at);
    if (size == 1) Put(static_cast<uint8_t>(Text[at]));
    else PutCharacter(utf8.CharAt(Text, at));
    at += size;
  }
  SyncCursor();
  return shown;
}

void Write(const std::string& Text, int Width) {
  // Pads on the left: 42 in width 5 gets three blanks. A text longer than Width is written whole,
  // not cut.
  if (static_cast<int>(Text.size()) < Width) Write(std::string(Width - Text.size(), ' '));
  Write(Text);
}

void WriteNumber(long Number, int Width) { Write(std::to_string(Number), Width); }

void EndLine() {
  NextRow();
  SyncCursor();
}

void SetTextMode(int Mode) {
  TheScreen().Mode = static_cast<uint8_t>(Mode == 7 ? 7 : 3);
  // The area must span the whole screen before ClearArea, which blanks no more than the area, in
  // the current attribute.
  area_ = {1, 1, TheScreen().Columns, TheScreen().Rows};
  ClearArea();
}

int StartMode() { return TheBackend().StartMode(); }
