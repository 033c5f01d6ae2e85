/*
 * Draws the banner from a table of placed texts, puts the key prompt in a second window and holds
 * both on the screen until a key is pressed.
 */
#include <string>

#include "app/AppWindows.h"
#include "app/MainMenu.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"

namespace {
struct BannerLine {
  int Column, Row;
  const char* Text;
};

// The loop takes its length from this array and passes column and row to MoveCursor as they stand,
// so another line needs just an entry here.
constexpr BannerLine Banner[] = {
    {15, 2, "Tavrin"},
    {18, 4, "Rovana"},
    {4, 8, "A program to read, write, and edit"},
    {4, 9, "dBase III files, including index and"},
    {4, 10, "memo files."},
    {4, 12, "Usage:  ROVANA [filename [indexname]]"},
    {4, 13, "Where:  filename is a dBase III file"},
    {4, 14, "        indexname is a dBase III index"},
    {4, 16, "The filename is optional.  If omitted,"},
    {4, 17, "a menu of dBase files will be displayed."},
};
}  // namespace

void ShowInfo() {
  OpenWindow(InfoWindow);
  for (const BannerLine& line : Banner) {
    MoveCursor(line.Column, line.Row);
    Write(line.Text);
  }
  OpenWindow(StatusWindow);
  Write(std::string(27, ' ') + "Press any Key to continue");
  WaitKey();
  CloseWindow(StatusWindow);
  CloseWindow(InfoWindow);
}
