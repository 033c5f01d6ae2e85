// Text helpers of the record form: how field values fit the room of a row and
// how numbers go between text and value.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Columns from window column X to the right edge of the current window.
int RoomFrom(int X);

// Writes Text at the cursor, cut to the room left in the row, so that a wide
// value never wraps into the next row.
void WriteInRow(const std::string& Text);

// Text followed by blanks up to Width characters (a longer text is kept whole).
std::string PaddedText(const std::string& Text, int Width);

// Value in fixed point with Decimals digits after the point (no point for 0),
// right-aligned in Width columns; a longer result is not shortened.
std::string FormatNumber(double Value, int Width, int Decimals);

// A decimal number (sign, digits, point, exponent) after leading blanks and
// with nothing after it; no value for any other text.
std::optional<double> ParseNumber(const std::string& Text);
