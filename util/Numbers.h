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
