#include "platform/TerminalDisplay.h"

#include <algorithm>

#include "platform/Cp437.h"

namespace {

constexpr char kEsc = '\x1b';

// ANSI colour numbers of the PC's colours 0-7 (blue and red, cyan and brown swap).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Approximate brightness of the PC's 16 colours, for the monochrome rendering.
constexpr int kLuma[16] = {0, 19, 100, 119, 51, 70, 101, 170, 85, 104, 185, 204, 136, 155, 235, 255};

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// ESC [ A ; B Final
void AppendCsi(std::string& out, int A, int B, char Final) {
  out += kEsc;
  out += '[';
  AppendNumber(out, A);
  out += ';';
  AppendNumber(out, B);
  out += Final;
}

}  // namespace

std::string AttributeSgr(uint8_t Attr, uint8_t Mode, bool LinuxConsole) {
  const int fg = Attr & 0x0F;
  const int bg = (Attr >> 4) & 0x07;
  std::string s{kEsc, '[', '0'};
  if (Mode == 7) {
    if (fg >= 8) s += ";1";
    if ((Attr & 0x77) == 0x01) s += ";4";
    if (Attr & 0x80) s += ";5";
    if (kLuma[bg] > kLuma[fg]) s += ";7";
  } else {
    // Bright text: SGR 90-97, or bold on the Linux console, which shows bold as bright.
    s += fg < 8 ? ";3" : LinuxConsole ? ";1;3" : ";9";
    AppendNumber(s, kAnsi[fg & 7]);
    s += ";4";
    AppendNumber(s, kAnsi[bg]);
    if (Attr & 0x80) s += ";5";
  }
  s += 'm';
  return s;
}

TerminalDisplay::TerminalDisplay(const TerminalTraits& Traits, Sink Out) : traits_(Traits), out_(std::move(Out)) {
  for (int b = 0; b < 256; ++b) {
    if (traits_.Utf8) AppendUtf8(glyphs_[b], Cp437ToUnicode(static_cast<uint8_t>(b)));
    else glyphs_[b] = std::string(1, Cp437AsciiStandIn(static_cast<uint8_t>(b)));
  }
}

void TerminalDisplay::Resize(int Columns, int Rows) {
  if (Columns <= 0 || Rows <= 0) Columns = ScreenColumns, Rows = ScreenRows;  // size unknown
  if (Columns == columns_ && Rows == rows_) return;
  columns_ = Columns;
  rows_ = Rows;
  redraw_ = true;
  notice_ = false;
}

void TerminalDisplay::MoveTo(std::string& Out, int X, int Y) {
  if (X == atX_ && Y == atY_) return;
  AppendCsi(Out, Y, X, 'H');
  atX_ = X;
  atY_ = Y;
}

void TerminalDisplay::SetAttribute(std::string& Out, uint8_t Attr, uint8_t Mode) {
  if (Attr == attr_) return;
  Out += AttributeSgr(Attr, Mode, traits_.LinuxConsole);
  attr_ = Attr;
}

void TerminalDisplay::SetCursor(std::string& Out, const Screen& S) {
  if (!S.CursorVisible) {
    if (visible_ != 0) Out += "\x1b[?25l";
    visible_ = 0;
    return;
  }
  if (tall_ != static_cast<int>(S.CursorTall)) {
    // Block for the insert-mode cursor, underline otherwise, both blinking as
    // on the PC. The Linux console has its own sequence for the shape.
    if (traits_.LinuxConsole) Out += S.CursorTall ? "\x1b[?6c" : "\x1b[?2c";
    else Out += S.CursorTall ? "\x1b[1 q" : "\x1b[3 q";
    tall_ = S.CursorTall;
  }
  MoveTo(Out, std::clamp(S.CursorX, 1, S.Columns), std::clamp(S.CursorY, 1, S.Rows));
  if (visible_ != 1) Out += "\x1b[?25h";
  visible_ = 1;
}

namespace {

// Fewer rows moved by one are cheaper sent again than scrolled.
constexpr int MinScrolledRows = 3;

bool SameRow(const ScreenCell* A, const ScreenCell* B, int Columns) {
  return std::equal(A, A + Columns, B);
}

}  // namespace

// Finds the longest band of rows that the screen shows one row up (or down)
// from where the terminal has them, scrolls that band in a scrolling region
// (DECSTBM, then IND at its bottom or RI at its top), and takes the move into
// the cells sent. The row the scroll uncovers is marked for sending.
void TerminalDisplay::ScrollBand(std::string& Out, const Screen& S) {
  int bestFirst = 0, bestLast = -1, bestShift = 0;
  for (const int shift : {1, -1}) {
    int first = 0;
    for (int y = 1; y <= S.Rows + 1; ++y) {
      const int from = y + shift;
      const bool moved = y <= S.Rows && from >= 1 && from <= S.Rows &&
                         !SameRow(S.Cells[y - 1], sent_[y - 1], S.Columns) &&
                         SameRow(S.Cells[y - 1], sent_[from - 1], S.Columns);
      if (moved) {
        if (first == 0) first = y;
        continue;
      }
      if (first != 0 && y - first > bestLast - bestFirst + 1) {
        bestFirst = first;
        bestLast = y - 1;
        bestShift = shift;
      }
      first = 0;
    }
  }
  if (bestLast - bestFirst + 1 < MinScrolledRows) return;
  // Up: the old rows First+1..Last+1 become First..Last, Last+1 is uncovered.
  // Down: the old rows First-1..Last-1 become First..Last, First-1 is uncovered.
  const int top = bestShift > 0 ? bestFirst : bestFirst - 1;
  const int bottom = bestShift > 0 ? bestLast + 1 : bestLast;
  AppendCsi(Out, top, bottom, 'r');
  atX_ = atY_ = 0;  // setting the region homes the cursor
  MoveTo(Out, 1, bestShift > 0 ? bottom : top);
  Out += bestShift > 0 ? "\x1b" "D" : "\x1b" "M";
  // The region back to the whole terminal, by its rows: some terminals take
  // a bare "ESC [ r" as top row 1 with the old bottom kept.
  AppendCsi(Out, 1, rows_, 'r');
  atX_ = atY_ = 0;
  const int uncovered = bestShift > 0 ? bottom : top;
  if (bestShift > 0) {
    for (int y = top; y < bottom; ++y) std::copy(sent_[y], sent_[y] + S.Columns, sent_[y - 1]);
  } else {
    for (int y = bottom; y > top; --y) std::copy(sent_[y - 2], sent_[y - 2] + S.Columns, sent_[y - 1]);
  }
  // Whatever the terminal filled the new row with, it is sent in full.
  for (int x = 0; x < S.Columns; ++x) sent_[uncovered - 1][x] = ~S.Cells[uncovered - 1][x];
}

// The alternate screen is entered with what is first shown.
void TerminalDisplay::EnterAlternate(std::string& Out) {
  if (!traits_.AlternateScreen || alternate_) return;
  Out += "\x1b[?1049h";
  alternate_ = true;
}

void TerminalDisplay::Present(const Screen& S) {
  std::string out;
  EnterAlternate(out);
  if (TooSmall()) {
    if (notice_) return;
    out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    out += std::string(SizeNotice).substr(0, static_cast<size_t>(columns_));
    notice_ = shown_ = redraw_ = true;
    attr_ = -1;
    atX_ = atY_ = 0;
    visible_ = 0;
    out_(out);
    return;
  }
  const bool all = redraw_ || S.Mode != mode_ || S.Columns != sentColumns_ || S.Rows != sentRows_;
  if (all) {
    sentColumns_ = S.Columns;
    sentRows_ = S.Rows;
    out += "\x1b[0m\x1b[H\x1b[2J";
    attr_ = -1;
    atX_ = atY_ = 1;
    redraw_ = false;
    mode_ = S.Mode;
  } else {
    ScrollBand(out, S);
  }
  for (int y = 1; y <= S.Rows; ++y) {
    for (int x = 1; x <= S.Columns; ++x) {
      const ScreenCell cell = S.Cells[y - 1][x - 1];
      ScreenCell& sent = sent_[y - 1][x - 1];
      if (!all && cell == sent) continue;
      MoveTo(out, x, y);
      SetAttribute(out, static_cast<uint8_t>(cell >> 8), S.Mode);
      if (cell >> 16 && traits_.Utf8) AppendUtf8(out, cell >> 16);
      else out += glyphs_[cell & 0xFF];
      sent = cell;
      // Past the last column the terminal waits to wrap: position unknown.
      atX_ = x < columns_ ? x + 1 : 0;
    }
  }
  SetCursor(out, S);
  if (out.empty()) return;
  shown_ = true;
  out_(out);
}

void TerminalDisplay::Leave() {
  if (!shown_) return;
  std::string out = "\x1b[0m";
  if (tall_ >= 0) out += traits_.LinuxConsole ? "\x1b[?0c" : "\x1b[0 q";
  out += "\x1b[?25h";
  atX_ = atY_ = 0;
  if (alternate_) {
    out += "\x1b[?1049l";  // the shell's screen and its cursor as they were
    alternate_ = false;
  } else {
    MoveTo(out, 1, notice_ ? 1 : sentRows_);
    out += "\r\n";  // below the last row; on a 25-row terminal this scrolls one line
  }
  out_(out);
  shown_ = false;
  redraw_ = true;
  attr_ = -1;
  visible_ = tall_ = -1;
}
