// platform/: the PC realised on Linux (terminal, keyboard and its decoder,
// beep, clock, printer stream, directory listing, headless machine for tests).
// May use: util/.
//
// What stands in for the PC: the screen's cell array, the keyboard, the tone
// and the clock. Everything above this layer reaches the outside world only
// through these functions; a Backend (terminal or headless) realises them.
#pragma once
#include <cstdint>

#include "platform/Cp437.h"

// The least screen, the PC's 80 x 25, and the most a terminal's size makes
// of it. The screen is the terminal's size between the two.
constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int MostScreenColumns = 300;
constexpr int MostScreenRows = 120;

// One cell: the CP437 character in bits 0-7, the attribute in bits 8-15 and,
// in bits 16-31, a character shown instead of the CP437 one (0 for none):
// text of a table in another code page whose character CP437 lacks. The
// CP437 byte of such a cell is what a terminal without Unicode shows.
using ScreenCell = uint32_t;

inline ScreenCell MakeCell(uint8_t Char, uint8_t Attr, char32_t Glyph = 0) {
  return static_cast<ScreenCell>(Char | (Attr << 8) | (Glyph << 16));
}
// The character a cell shows.
inline char32_t CellGlyph(ScreenCell C) { return C >> 16 ? C >> 16 : Cp437ToUnicode(static_cast<uint8_t>(C)); }

// The array of cells and the hardware cursor. The single source of truth for
// what is shown; a Display presents its first Columns x Rows cells. The cells
// beyond are kept (a window closed after the screen shrank restores into them).
struct Screen {
  ScreenCell Cells[MostScreenRows][MostScreenColumns];
  int Columns = ScreenColumns;
  int Rows = ScreenRows;
  uint8_t Mode = 3;            // 3 colour, 7 monochrome
  int CursorX = 1;             // 1-based screen column of the hardware cursor
  int CursorY = 1;             // 1-based screen row
  bool CursorVisible = true;
  bool CursorTall = false;     // insert-mode block rather than the underline

  ScreenCell& Cell(int X, int Y) { return Cells[Y - 1][X - 1]; }  // 1-based
  uint8_t Char(int X, int Y) const { return static_cast<uint8_t>(Cells[Y - 1][X - 1] & 0xFF); }
  uint8_t Attr(int X, int Y) const { return static_cast<uint8_t>(Cells[Y - 1][X - 1] >> 8); }
  char32_t Glyph(int X, int Y) const { return CellGlyph(Cells[Y - 1][X - 1]); }
};

struct CalendarDate {
  int Year;
  int Month;
  int Day;
};

// The services one machine offers. The terminal backend and the headless
// backend of the tests implement it.
class Backend {
 public:
  virtual ~Backend() = default;
  // Show the cell array and the cursor (only what changed since last time).
  virtual void Present(const Screen& screen) = 0;
  // One byte as DOS ReadKey delivers it: a character, or 0 then a scan code.
  // Blocks. The caller presents first.
  virtual uint8_t ReadKey() = 0;
  // A tone of Frequency hertz for Duration milliseconds.
  virtual void Tone(uint16_t Frequency, uint16_t Duration) = 0;
  virtual CalendarDate Today() = 0;
  // The video mode found at start (3 or 7).
  virtual uint8_t StartMode() = 0;
  // A steady clock in milliseconds (any origin), for pacing what is shown
  // while long work runs.
  virtual int64_t Milliseconds();
};

Screen& TheScreen();
// The screen's size, within 80 x 25 to 300 x 120; cells it uncovers are
// blank. The backend of a terminal sets it from the terminal's size; tests
// set it, and the headless machine puts 80 x 25 back.
void SetScreenSize(int Columns, int Rows);
// After a change of the screen's size a backend's next key is 0 then this
// scan code, which no key has: the screen up is laid out again.
constexpr uint8_t ResizeScanCode = 0xFE;
// The machine in use; never null (a headless one until another is installed).
Backend& TheBackend();
void InstallBackend(Backend* backend);  // not owned; null restores the default

// Convenience wrappers used by the layers above.
uint8_t PlatformReadKey();  // presents, then reads one byte
void PlatformPresent();
void PlatformTone(uint16_t Frequency, uint16_t Duration);  // presents first
CalendarDate PlatformToday();
int64_t PlatformMilliseconds();
// The steady clock itself, for work run without a machine (the command line's
// batch operations).
int64_t SteadyMilliseconds();
// The setting ROVANA_PROGRESS_STRIDE, for tests: a count of records (1 to
// 10^9, in digits) after which progress is shown whatever the clock says;
// 0 when it is unset or anything else.
int32_t ProgressStrideSetting();
