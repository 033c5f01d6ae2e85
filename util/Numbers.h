// Numbers as the fields hold them: decimal text without the locale's say in
// it, read strictly and written in fixed point.
#pragma once
#include <optional>
#include <string>

// The value of a decimal number (optional sign, digits with an optional point,
// at least one digit, optional exponent) after leading blanks, with nothing
// after it; no value for any other text or one beyond the double's range.
std::optional<double> DecimalNumber(const std::string& Text);

// Value in fixed point with Decimals digits after the point (no point for 0),
// rounded, right-aligned in Width columns; a longer result is not shortened.
std::string FixedNumber(double Value, int Width, int Decimals);

// Text, a decimal number as DecimalNumber takes it, in fixed point with
// Decimals digits after the point (no point for 0), right-aligned in Width
// columns: worked out on the digits as typed, never through a binary
// floating-point value, so that every digit that fits is kept; rounded half
// away from zero (0.125 to two decimals is 0.13, -2.5 to none is -3). No
// value when Text is no number or the result needs more than Width columns.
std::optional<std::string> FittedNumber(const std::string& Text, int Width, int Decimals);
