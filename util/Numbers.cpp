#include "util/Numbers.h"

#include <charconv>

namespace {
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
}  // namespace

std::optional<double> DecimalNumber(const std::string& Text) {
  const std::size_t n = Text.size();
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < n && IsDigit(Text[i])) ++i;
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
  const char* first = Text.data() + start + (Text[start] == '+' ? 1 : 0);  // from_chars takes no "+"
  double value = 0;
  if (std::from_chars(first, Text.data() + n, value).ec != std::errc()) return std::nullopt;
  return value;
}

std::string FixedNumber(double Value, int Width, int Decimals) {
  if (Value == 0) Value = 0;  // no "-0.00"
  if (Decimals < 0) Decimals = 0;
  char text[1024];  // the widest double in fixed point with 255 decimals
  const auto result = std::to_chars(text, text + sizeof text, Value, std::chars_format::fixed, Decimals);
  std::string fixed = result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
  if (static_cast<int>(fixed.size()) < Width) fixed.insert(0, Width - fixed.size(), ' ');
  return fixed;
}
