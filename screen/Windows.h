// Overlapping text windows: a window is defined once and then opened (cells
// under it saved, frame and centred title drawn, interior cleared) and closed
// (cells restored, the window below current again) as often as needed.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Platform.h"

struct ScreenWindow {
  int16_t X1 = 1, Y1 = 1, X2 = 80, Y2 = 25;
  uint8_t FrameColour = 7;
  uint8_t TextBackground = 0;
  uint8_t TextColour = 7;
  uint8_t HighlightBackground = 7;
  uint8_t HighlightColour = 0;
  int16_t CursorX = 1;
  int16_t CursorY = 1;
  bool Framed = false;
  std::string Title;  // at most 80 characters
  bool SaveScreen = false;
  // Opened in the middle of a screen larger than 80 x 25: its defined box
  // (an 80 x 25 place) moved by half the columns and rows gained.
  bool Centred = false;
  std::unique_ptr<ScreenCell[]> SavedCells;
  ScreenWindow* Previous = nullptr;
  int16_t DefinedX1 = 1, DefinedY1 = 1, DefinedX2 = 80, DefinedY2 = 25;
  uint8_t DefinedFrameColour = 7, DefinedTextBackground = 0, DefinedTextColour = 7,
          DefinedHighlightBackground = 7, DefinedHighlightColour = 0;
};

void WindowsStart();  // start-up: root window defined and opened (screen cleared)
void DefineWindow(int X1, int Y1, int X2, int Y2, int TextColour, int TextBackground,
                  int FrameColour, int HighlightColour, int HighlightBackground, bool Framed,
                  const std::string& Title, bool SaveScreen, ScreenWindow& Window);
void OpenWindow(ScreenWindow& Window);
void CloseWindow(ScreenWindow& Window);
void SetWindowTitle(const std::string& Title, ScreenWindow& Window);
void GetWindowColours(uint8_t& TextColour, uint8_t& TextBackground, uint8_t& FrameColour,
                      uint8_t& HighlightColour, uint8_t& HighlightBackground);
void UseNormalColours();
void UseHighlightColours();
void GetWindowCoords(int& X1, int& Y1, int& X2, int& Y2);
ScreenWindow* CurrentWindow();
ScreenWindow* BaseWindow();

// A defined window moved to another box, its colours, frame, title and
// saving kept. It must not be open.
void PlaceWindow(ScreenWindow& Window, int X1, int Y1, int X2, int Y2);

// The screen's size changed: the open windows are closed (the current one
// first), the root window takes the whole screen, which is cleared, Place
// (see SetWindowPlacing) puts the program's windows at their places for the
// size, and the windows are opened again in their order, each then handed to
// Refill for the content that is not the screen's own to redraw (a key line).
// The screen that called it then draws its content anew.
void LayOutWindowsAgain();
// Opening is handed each window about to be opened, to place it for the
// screen's size then.
void SetWindowPlacing(std::function<void()> Place, std::function<void(ScreenWindow&)> Refill,
                      std::function<void(ScreenWindow&)> Opening);
