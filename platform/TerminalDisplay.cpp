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
  Out += kEsc;
  Out += '[';
  AppendNumber(Out, Y);
  Out += ';';
  AppendNumber(Out, X);
  Out += 'H';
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
  MoveTo(Out, std::clamp(S.CursorX, 1, ScreenColumns), std::clamp(S.CursorY, 1, ScreenRows));
  if (visible_ != 1) Out += "\x1b[?25h";
  visible_ = 1;
}

void TerminalDisplay::Present(const Screen& S) {
  std::string out;
  if (columns_ < ScreenColumns || rows_ < ScreenRows) {
    if (notice_) return;
    out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    out += std::string(SizeNotice).substr(0, static_cast<size_t>(columns_));
    notice_ = shown_ = redraw_ = true;
    attr_ = -1;
    atX_ = atY_ = 0;
    visible_ = 0;
    out_(out);
    return;
  }
  const bool all = redraw_ || S.Mode != mode_;
  if (all) {
    out = "\x1b[0m\x1b[H\x1b[2J";
    attr_ = -1;
    atX_ = atY_ = 1;
    redraw_ = false;
    mode_ = S.Mode;
  }
  for (int y = 1; y <= ScreenRows; ++y) {
    for (int x = 1; x <= ScreenColumns; ++x) {
      const ScreenCell cell = S.Cells[y - 1][x - 1];
      ScreenCell& sent = sent_[y - 1][x - 1];
      if (!all && cell == sent) continue;
      MoveTo(out, x, y);
      SetAttribute(out, static_cast<uint8_t>(cell >> 8), S.Mode);
      if (cell >> 16 && traits_.Utf8) AppendUtf8(out, cell >> 16);
      else out += glyphs_[cell & 0xFF];
      sent = cell;
      // Past the last column the terminal waits to wrap: position unknown.
      atX_ = x < ScreenColumns ? x + 1 : 0;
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
  MoveTo(out, 1, notice_ ? 1 : ScreenRows);
  out += "\r\n";  // below the last row; on a 25-row terminal this scrolls one line
  out_(out);
  shown_ = false;
  redraw_ = true;
  attr_ = -1;
  visible_ = tall_ = -1;
}
