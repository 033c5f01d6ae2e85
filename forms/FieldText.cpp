/*
 * Fits field text to the columns left in a row: the writers cut to RoomFrom, the other helpers
 * only build strings.
 */
#include "forms/FieldText.h"

#include <algorithm>

#include "screen/Console.h"

int RoomFrom(int X) {
  const OutputArea a = CurrentOutputArea();
  // X counts from 1 and is included: in 80 columns, X 75 leaves 6.
  const int room = a.X2 - a.X1 + 1 - X + 1;
  return room > 0 ? room : 0;
}

void WriteInRow(const std::string& Text) {
  const auto room = static_cast<std::size_t>(RoomFrom(CursorColumn()));
  Write(Text.size() > room ? Text.substr(0, room) : Text);
}

void WriteValueInRow(const std::string& Value, int Width) {
  const int room = RoomFrom(CursorColumn());
  const int shown = WriteTableText(Value, room);
  // Width 10, room 8 and 5 cells shown leave 3 blanks.
  const int blanks = std::min(Width, room) - shown;
  if (blanks > 0) Write(std::string(static_cast<std::size_t>(blanks), ' '));
}

std::string PaddedText(const std::string& Text, int Width) {
  if (static_cast<int>(Text.size()) >= Width) return Text;
  return Text + std::string(Width - Text.size(), ' ');
}

std::string ShownNumber(const std::string& Value, int Width) {
  const std::string number = Value.empty() ? "0" : Value;
  // A number wider than Width gets no blanks and stays whole.
  return PaddedText("", Width - static_cast<int>(number.size())) + number;
}
