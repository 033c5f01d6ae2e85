#include "forms/FieldText.h"

#include <cctype>
#include <charconv>

#include "screen/Console.h"

int RoomFrom(int X) {
  const OutputArea a = CurrentOutputArea();
  const int room = a.X2 - a.X1 + 1 - X + 1;
  return room > 0 ? room : 0;
}

void WriteInRow(const std::string& Text) {
  const auto room = static_cast<std::size_t>(RoomFrom(CursorColumn()));
  Write(Text.size() > room ? Text.substr(0, room) : Text);
}

std::string PaddedText(const std::string& Text, int Width) {
  if (static_cast<int>(Text.size()) >= Width) return Text;
  return Text + std::string(Width - Text.size(), ' ');
}

namespace {
std::string PaddedLeft(const std::string& Text, int Width) {
  if (static_cast<int>(Text.size()) >= Width) return Text;
  return std::string(Width - Text.size(), ' ') + Text;
}
}  // namespace

std::string FormatNumber(double Value, int Width, int Decimals) {
  if (Value == 0) Value = 0;  // no "-0.00"
  if (Decimals < 0) Decimals = 0;
  // to_chars, not printf: the text must not follow the locale's decimal point.
  char text[1024];  // room for the largest double with 255 decimals
  const auto end = std::to_chars(text, text + sizeof text, Value, std::chars_format::fixed, Decimals).ptr;
  return PaddedLeft(std::string(text, end), Width);
}

std::optional<double> ParseNumber(const std::string& Text) {
  std::size_t i = 0;
  const std::size_t n = Text.size();
  auto digits = [&] {
    const std::size_t from = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(Text[i]))) ++i;
    return i - from;
  };
  while (i < n && Text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < n && Text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  double value = 0;
  const char* from = Text.data() + start;
  if (*from == '+') ++from;  // from_chars takes no plus sign
  if (std::from_chars(from, Text.data() + n, value).ec != std::errc()) return std::nullopt;
  return value;
}
