/*
 * Keeps the open windows as a stack linked through Previous, with root_ at the bottom and current_
 * on top, over one shared console whose area, colours and cursor follow the top window.
 * DefineWindow fills a caller's record, OpenWindow saves the cells beneath, draws the frame and
 * makes the window current, and CloseWindow puts the cells back and returns the console to the
 * window below. LayOutWindowsAgain unwinds the whole stack and builds it up again for a new screen
 * size, through the three functions given to SetWindowPlacing.
 */
#include "screen/Windows.h"

#include <vector>

#include "platform/CodePage.h"
#include "platform/Platform.h"
#include "screen/Console.h"
#include "screen/ScreenServices.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t TitleCapacity = 80;

// Text cut to its first Cells cells, as WriteTextWithNames counts them: a
// file name's character is never split.
std::string CutToCells(const std::string& Text, std::size_t Cells) {
  return Text.substr(0, Utf8CodePage().OffsetOfChar(Text, Cells));
}

// Code page 437 frame characters: double lines top and bottom, single sides.
constexpr char TopLeft = '\xD5';
constexpr char Horizontal = '\xCD';
constexpr char TopRight = '\xB8';
constexpr char Vertical = '\xB3';
constexpr char BottomLeft = '\xD4';
constexpr char BottomRight = '\xBE';

// The whole screen, light grey on black, no frame. The record's defaults are
// exactly the root window, so the stack is never empty, even before start-up.
ScreenWindow root_;
// Top of the stack. The records belong to the callers, so an open window must stay alive and at
// its address until it is closed.
ScreenWindow* current_ = &root_;

void StoreBox(ScreenWindow& w, int X1, int Y1, int X2, int Y2) {
  w.X1 = static_cast<int16_t>(X1);
  w.Y1 = static_cast<int16_t>(Y1);
  w.X2 = static_cast<int16_t>(X2);
  w.Y2 = static_cast<int16_t>(Y2);
}

void StoreColours(ScreenWindow& w, int TextColour, int TextBackground, int FrameColour,
                  int HighlightColour, int HighlightBackground) {
  w.TextColour = static_cast<uint8_t>(TextColour);
  w.TextBackground = static_cast<uint8_t>(TextBackground);
  w.FrameColour = static_cast<uint8_t>(FrameColour);
  w.HighlightColour = static_cast<uint8_t>(HighlightColour);
  w.HighlightBackground = static_cast<uint8_t>(HighlightBackground);
}

// The console's output area for a window: its interior when framed.
void UseWindowArea(const ScreenWindow& w) {
  if (w.Framed) {
    // Box 10,5 to 30,12 gives the area 11,6 to 29,11, so text written inside cannot touch the
    // frame.
    SetOutputArea(w.X1 + 1, w.Y1 + 1, w.X2 - 1, w.Y2 - 1);
  } else {
    SetOutputArea(w.X1, w.Y1, w.X2, w.Y2);
  }
}

// Both corners belong to the box: 1,1 to 80,25 is 80 * 25 = 2000 cells.
int CellCount(const ScreenWindow& w) { return (w.X2 - w.X1 + 1) * (w.Y2 - w.Y1 + 1); }

// The frame and the centred title, written on the whole screen; the console's
// area, attribute and cursor are as before afterwards.
void DrawFrame(ScreenWindow& w) {
  const OutputArea area = CurrentOutputArea();
  const uint8_t attr = TextAttribute();
  const int cx = CursorColumn();
  const int cy = CursorRow();

  SetTextColour(w.FrameColour);
  // The box is in screen coordinates while MoveCursor counts from the output area's corner, so the
  // area has to start at 1,1 here.
  SetOutputArea(1, 1, TheScreen().Columns, TheScreen().Rows);

  const int width = w.X2 - w.X1 + 1;
  const std::string top = TopLeft + std::string(width - 2, Horizontal) + TopRight;
  MoveCursor(w.X1, w.Y1);
  Write(top);
  if (!w.Title.empty()) {
    // A file name in the title shows in its own characters.
    w.Title = CutToCells(w.Title, static_cast<std::size_t>(width - 2));
    // Width 20 and a title of 7 characters give (20 - 7) / 2 = 6. The cut to width - 2 keeps this
    // at 1 or more, so the corners stay visible.
    const std::size_t at = (width - Utf8CodePage().CharCount(w.Title)) / 2;
    MoveCursor(w.X1 + static_cast<int>(at), w.Y1);
    WriteTextWithNames(w.Title);
  }
  for (int y = w.Y1 + 1; y <= w.Y2 - 1; ++y) {
    MoveCursor(w.X1, y);
    Write(std::string(1, Vertical));
    MoveCursor(w.X2, y);
    Write(std::string(1, Vertical));
  }
  // The bottom line stops one cell short; the corner goes straight into its
  // cell so that a window ending at 80,25 does not scroll the screen.
  MoveCursor(w.X1, w.Y2);
  Write(BottomLeft + std::string(width - 2, Horizontal));
  PutCharAt(w.X2, w.Y2, BottomRight);

  // The area goes back before the cursor, whose saved position is relative to it.
  SetOutputArea(area.X1, area.Y1, area.X2, area.Y2);
  SetTextAttribute(attr);
  MoveCursor(cx, cy);
}

std::function<void()> place_;
std::function<void(ScreenWindow&)> refill_;
std::function<void(ScreenWindow&)> opening_;

void FitRootToScreen() {
  const Screen& s = TheScreen();
  root_.X2 = root_.DefinedX2 = static_cast<int16_t>(s.Columns);
  root_.Y2 = root_.DefinedY2 = static_cast<int16_t>(s.Rows);
}

}  // namespace

void WindowsStart() {
  root_ = ScreenWindow{};
  FitRootToScreen();
  // The root is its own predecessor, so a walk down Previous has to stop at &root_ and not wait
  // for null.
  root_.Previous = &root_;
  current_ = &root_;
  OpenWindow(root_);
}

void DefineWindow(int X1, int Y1, int X2, int Y2, int TextColour, int TextBackground,
                  int FrameColour, int HighlightColour, int HighlightBackground, bool Framed,
                  const std::string& Title, bool SaveScreen, ScreenWindow& Window) {
  Window.Title = CutToCells(Title, TitleCapacity);
  // The Defined values keep what was asked for; the working box and colours may differ, by
  // centring or on a monochrome screen.
  Window.DefinedX1 = static_cast<int16_t>(X1);
  Window.DefinedY1 = static_cast<int16_t>(Y1);
  Window.DefinedX2 = static_cast<int16_t>(X2);
  Window.DefinedY2 = static_cast<int16_t>(Y2);
  Window.DefinedTextColour = static_cast<uint8_t>(TextColour);
  Window.DefinedTextBackground = static_cast<uint8_t>(TextBackground);
  Window.DefinedFrameColour = static_cast<uint8_t>(FrameColour);
  Window.DefinedHighlightColour = static_cast<uint8_t>(HighlightColour);
  Window.DefinedHighlightBackground = static_cast<uint8_t>(HighlightBackground);
  StoreBox(Window, X1, Y1, X2, Y2);
  // A monochrome screen knows only grey on black and its inverse.
  if (VideoMode() == 7) {
    StoreColours(Window, 7, 0, 7, 0, 7);
  } else {
    StoreColours(Window, TextColour, TextBackground, FrameColour, HighlightColour,
                 HighlightBackground);
  }
  Window.Framed = Framed;
  Window.SaveScreen = SaveScreen;
  if (SaveScreen) {
    // Sized for this box, and any cells saved earlier are dropped, so a window that is open must
    // be closed before it is defined again. Centring moves both corners alike and leaves the size
    // valid.
    Window.SavedCells = std::make_unique<ScreenCell[]>(static_cast<std::size_t>(CellCount(Window)));
  } else {
    Window.SavedCells.reset();
  }
}

void OpenWindow(ScreenWindow& Window) {
  // Runs before the box is used, so a change it makes to the window still counts for the cells
  // saved and the frame drawn.
  if (opening_) opening_(Window);
  if (Window.Centred) {
    // Worked out from the Defined box, so repeated openings do not add up the shift. A screen 20
    // columns wider than ScreenColumns moves the window 10 to the right.
    const int dx = (TheScreen().Columns - ScreenColumns) / 2, dy = (TheScreen().Rows - ScreenRows) / 2;
    StoreBox(Window, Window.DefinedX1 + dx, Window.DefinedY1 + dy, Window.DefinedX2 + dx, Window.DefinedY2 + dy);
  }
  Window.Previous = current_;
  current_ = &Window;
  // Read while the area is still that of the window below; CloseWindow puts the cursor back there.
  Window.Previous->CursorX = static_cast<int16_t>(CursorColumn());
  Window.Previous->CursorY = static_cast<int16_t>(CursorRow());
  // Must come before the frame and ClearArea, which overwrite these cells.
  if (Window.SaveScreen && Window.SavedCells)
    SaveCells(Window.X1, Window.Y1, Window.X2, Window.Y2, Window.SavedCells.get());
  SetTextColour(Window.FrameColour);
  // DrawFrame sets only the text colour, so the frame takes its background from here.
  SetTextBackground(Window.TextBackground);
  if (Window.Framed) DrawFrame(Window);
  UseWindowArea(Window);
  SetTextColour(Window.TextColour);
  ClearArea();
}

void CloseWindow(ScreenWindow& Window) {
  if (Window.SaveScreen && Window.SavedCells)
    RestoreCells(Window.X1, Window.Y1, Window.X2, Window.Y2, Window.SavedCells.get());
  // Windows are closed in the reverse order of opening: closing a lower one first would make
  // current_ skip those still open above it.
  current_ = Window.Previous ? Window.Previous : &root_;
  ScreenWindow& w = *current_;
  SetTextColour(w.TextColour);
  SetTextBackground(w.TextBackground);
  UseWindowArea(w);
  MoveCursor(w.CursorX, w.CursorY);
}

// Changes the record only; the new title shows when the window is next opened.
void SetWindowTitle(const std::string& Title, ScreenWindow& Window) {
  Window.Title = CutToCells(Title, TitleCapacity);
}

void GetWindowColours(uint8_t& TextColour, uint8_t& TextBackground, uint8_t& FrameColour,
                      uint8_t& HighlightColour, uint8_t& HighlightBackground) {
  TextColour = current_->TextColour;
  TextBackground = current_->TextBackground;
  FrameColour = current_->FrameColour;
  HighlightColour = current_->HighlightColour;
  HighlightBackground = current_->HighlightBackground;
}

void UseNormalColours() {
  SetTextColour(current_->TextColour);
  SetTextBackground(current_->TextBackground);
}

void UseHighlightColours() {
  SetTextColour(current_->HighlightColour);
  SetTextBackground(current_->HighlightBackground);
}

void GetWindowCoords(int& X1, int& Y1, int& X2, int& Y2) {
  X1 = current_->X1;
  Y1 = current_->Y1;
  X2 = current_->X2;
  Y2 = current_->Y2;
}

ScreenWindow* CurrentWindow() { return current_; }
ScreenWindow* BaseWindow() { return &root_; }

void PlaceWindow(ScreenWindow& Window, int X1, int Y1, int X2, int Y2) {
  if (Window.X1 == X1 && Window.Y1 == Y1 && Window.X2 == X2 && Window.Y2 == Y2) return;
  const std::string title = Window.Title;
  // Passes the Defined colours, so the monochrome choice is made afresh and not on colours already
  // replaced.
  DefineWindow(X1, Y1, X2, Y2, Window.DefinedTextColour, Window.DefinedTextBackground, Window.DefinedFrameColour,
               Window.DefinedHighlightColour, Window.DefinedHighlightBackground, Window.Framed, title,
               Window.SaveScreen, Window);
}

void SetWindowPlacing(std::function<void()> Place, std::function<void(ScreenWindow&)> Refill,
                      std::function<void(ScreenWindow&)> Opening) {
  place_ = std::move(Place);
  refill_ = std::move(Refill);
  opening_ = std::move(Opening);
}

void LayOutWindowsAgain() {
  std::vector<ScreenWindow*> open;
  // Top window first: with A opened and then B, the list is B, A. Closing follows that order and
  // reopening the reverse.
  for (ScreenWindow* w = current_; w && w != &root_; w = w->Previous) open.push_back(w);
  for (ScreenWindow* w : open) CloseWindow(*w);
  FitRootToScreen();
  UseWindowArea(root_);
  SetTextColour(root_.TextColour);
  SetTextBackground(root_.TextBackground);
  // Leaves no remains of the old layout for the reopened windows to save as their background.
  ClearArea();
  // Called with the windows closed and the root at its new size, so PlaceWindow may replace their
  // buffers.
  if (place_) place_();
  for (auto w = open.rbegin(); w != open.rend(); ++w) {
    OpenWindow(**w);
    // Refilled before the next window opens, so that one saves the finished contents beneath it.
    if (refill_) refill_(**w);
  }
}
