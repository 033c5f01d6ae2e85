// Shows the screen's cell array on a terminal with ECMA-48 sequences (cursor
// position, SGR colours, erase, DECTCEM visibility, DECSCUSR shape).
//
// It keeps the cells last sent and, per Present, sends only the cells that
// changed, with one call of the byte sink; rows that moved up or down by one
// as wholes (a list or grid scrolled by one line) are moved by the
// terminal's scrolling region instead of being sent again; it remembers the attribute in force
// and the terminal's cursor so that no sequence is sent twice. A Present with
// no change sends nothing. The screen sits at the terminal's top-left corner
// (it is the terminal's size up to 300 x 120); a terminal smaller than 80 x 25 gets a one-line notice instead until it is
// enlarged, and then the whole screen again.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Platform.h"
#include "platform/TerminalTraits.h"

class TerminalDisplay {
 public:
  using Sink = std::function<void(const std::string& Bytes)>;
  static constexpr const char* SizeNotice = "Please enlarge the terminal to at least 80 x 25 (ESC leaves)";

  TerminalDisplay(const TerminalTraits& Traits, Sink Out);

  void Present(const Screen& S);
  // The terminal's size changed (or was first learned); a change redraws in full.
  void Resize(int Columns, int Rows);
  // The terminal is smaller than the screen: the size notice stands instead.
  bool TooSmall() const { return columns_ < ScreenColumns || rows_ < ScreenRows; }
  // The terminal's content is unknown (after a suspension, which has left the
  // alternate screen): redraw in full, on the alternate screen again.
  void Invalidate() {
    redraw_ = true;
    alternate_ = false;
  }
  // The farewell: attributes reset, cursor shown in the terminal's own shape,
  // on a fresh line below the screen, or the shell's screen back where the
  // alternate screen was used. Sends nothing if nothing was shown.
  void Leave();

 private:
  void EnterAlternate(std::string& Out);
  void MoveTo(std::string& Out, int X, int Y);
  void SetAttribute(std::string& Out, uint8_t Attr, uint8_t Mode);
  void SetCursor(std::string& Out, const Screen& S);
  void ScrollBand(std::string& Out, const Screen& S);

  TerminalTraits traits_;
  Sink out_;
  std::array<std::string, 256> glyphs_;  // what each CP437 byte is sent as
  ScreenCell sent_[MostScreenRows][MostScreenColumns] = {};
  int sentColumns_ = ScreenColumns, sentRows_ = ScreenRows;  // the size of the screen sent
  int columns_ = ScreenColumns;
  int rows_ = ScreenRows;
  bool redraw_ = true;     // the terminal's content is unknown
  bool shown_ = false;     // something of ours is on the terminal
  bool notice_ = false;    // the size notice is showing
  bool alternate_ = false; // the alternate screen is in use
  uint8_t mode_ = 3;       // the video mode of the cells sent
  int attr_ = -1;          // the attribute in force at the terminal; -1 unknown
  int atX_ = 0, atY_ = 0;  // the terminal's cursor; 0 unknown
  int visible_ = -1;       // cursor visibility sent; -1 unknown
  int tall_ = -1;          // cursor shape sent; -1 unknown
};

// The SGR sequence for a cell attribute: colours in mode 3; in mode 7 what a
// monochrome screen shows (bold for bright text, reverse for a light
// background, underline for attribute 01h). Blink maps to blink.
std::string AttributeSgr(uint8_t Attr, uint8_t Mode, bool LinuxConsole);
