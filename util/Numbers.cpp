#include "util/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// A decimal number's parts as written: its sign, its digits without the
// point, and where the point stands among them (Point digits before it;
// negative or beyond the digits after an exponent).
struct DecimalParts {
  bool Negative = false;
  std::string Digits;
  int64_t Point = 0;
};

// Reads Text by the rule of DecimalNumber; the offset where its number
// starts (after the blanks) in Start.
std::optional<DecimalParts> ReadDecimal(const std::string& Text, std::size_t* Start = nullptr) {
  const std::size_t n = Text.size();
  DecimalParts parts;
  std::size_t i = 0;
  while (i < n && Text[i] == ' ') ++i;
  if (Start) *Start = i;
  if (i < n && (Text[i] == '+' || Text[i] == '-')) parts.Negative = Text[i++] == '-';
  for (; i < n && IsDigit(Text[i]); ++i) parts.Digits += Text[i];
  parts.Point = static_cast<int64_t>(parts.Digits.size());
  if (i < n && Text[i] == '.')
    for (++i; i < n && IsDigit(Text[i]); ++i) parts.Digits += Text[i];
  if (parts.Digits.empty()) return std::nullopt;
  if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    bool down = false;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) down = Text[i++] == '-';
    int64_t exponent = 0;
    const std::size_t from = i;
    for (; i < n && IsDigit(Text[i]); ++i)
      if (exponent < 1000000) exponent = exponent * 10 + (Text[i] - '0');  // beyond that, no field holds it
    if (i == from) return std::nullopt;
    parts.Point += down ? -exponent : exponent;
  }
  if (i != n) return std::nullopt;
  return parts;
}

}  // namespace

std::optional<std::string> FittedNumber(const std::string& Text, int Width, int Decimals) {
  const auto parts = ReadDecimal(Text);
  if (!parts) return std::nullopt;
  if (Decimals < 0) Decimals = 0;
  const auto decimals = static_cast<std::size_t>(Decimals);
  std::string digits = parts->Digits;
  int64_t point = parts->Point;
  // Leading zeros go; a number too wide for the field is refused before its
  // digits are spelled out, one too small for its decimals is zero.
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos || point - static_cast<int64_t>(first) < -Decimals - 1) {
    digits = "0";
    point = 1;
  } else {
    digits.erase(0, first);
    point -= static_cast<int64_t>(first);
  }
  if (point > Width) return std::nullopt;
  if (point < 0) {
    digits.insert(0, static_cast<std::size_t>(-point), '0');
    point = 0;
  }
  // The digits kept end Decimals places after the point; the first one
  // dropped rounds the last one kept, a 5 away from zero.
  const auto keep = static_cast<std::size_t>(point) + decimals;
  const bool up = keep < digits.size() && digits[keep] >= '5';
  digits.resize(keep, '0');
  if (up) {
    std::size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) {
      digits.insert(0, 1, '1');
    } else {
      ++digits[k - 1];
    }
  }
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - decimals);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  std::string fixed = whole;
  if (decimals > 0) fixed += "." + digits.substr(digits.size() - decimals);
  if (parts->Negative && digits.find_first_not_of('0') != std::string::npos) fixed.insert(0, 1, '-');  // no "-0.00"
  if (fixed.size() > static_cast<std::size_t>(std::max(Width, 0))) return std::nullopt;
  return std::string(static_cast<std::size_t>(Width) - fixed.size(), ' ') + fixed;
}

std::optional<double> DecimalNumber(const std::string& Text) {
  std::size_t start = 0;
  if (!ReadDecimal(Text, &start)) return std::nullopt;
  const char* first = Text.data() + start + (Text[start] == '+' ? 1 : 0);  // from_chars takes no "+"
  double value = 0;
  if (std::from_chars(first, Text.data() + Text.size(), value).ec != std::errc()) return std::nullopt;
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
