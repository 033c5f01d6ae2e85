// The text console on the screen's cell array: an output area to which cursor
// positions are relative, a current attribute, writing with wrap and scroll.
#pragma once
#include <cstdint>
#include <string>

class CodePage;

void SetOutputArea(int X1, int Y1, int X2, int Y2);  // absolute, 1-based
void MoveCursor(int X, int Y);                       // relative; outside is ignored
int CursorColumn();
int CursorRow();
void SetTextColour(int C);      // colour C mod 16, blink when C > 15
void SetTextBackground(int B);  // background B mod 8
uint8_t TextAttribute();        // the current attribute byte
void SetTextAttribute(uint8_t Attr);
void ClearArea();
void ClearToEndOfRow();
void InsertRow();
void DeleteRow();
void Write(const std::string& Text);
void Write(const std::string& Text, int Width);  // right-aligned
// Writes Text, bytes in the table's code page (TextCodePage), one cell per
// character, at most Columns characters (-1: all of them). Returns the
// cells written. Field values, memo lines and search texts are shown
// through it; the program's own texts are CP437 and go through Write.
int WriteTableText(const std::string& Text, int Columns = -1);
// The same for Text in Page (UTF-8 for the messages that name a character).
int WriteTextIn(const std::string& Text, const CodePage& Page, int Columns = -1);
// The program's own text with file names in it (window titles, messages,
// the file picker's list): a well-formed UTF-8 sequence of two or more bytes
// is a character of a name and is shown as that character; every other byte
// is CP437. Cells are counted as Utf8CodePage counts characters.
int WriteTextWithNames(const std::string& Text, int Columns = -1);
void WriteNumber(long Number, int Width = 0);
void EndLine();
void SetTextMode(int Mode);  // 3 colour or 7 monochrome; clears the screen
int StartMode();

// The output area's corners, absolute.
struct OutputArea {
  int X1, Y1, X2, Y2;
};
OutputArea CurrentOutputArea();
