// The bytes a compact tag stores for a value: character text blank-padded;
// numbers as an IEEE double, big-endian, its sign bit set when clear and all
// bits inverted when set, so that the bytes order as the numbers do; dates
// as that double of their day number (0 when empty); a 4-byte key (an
// Integer field) as the big-endian int32 with the sign bit flipped;
// logicals as T or F.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "index/CdxTag.h"
#include "util/Dates.h"
#include "util/Strings.h"

namespace {
constexpr uint64_t SignBit = uint64_t{1} << 63;
constexpr int32_t IntegerKeyLength = 4;
// Day numbers of 1 January of year 1 and 31 December 9999: a whole number
// between them in a new tag's first key is taken for a date.
constexpr double FirstDay = 1721426, LastDay = 5373484;

double NumberOf(const std::string& Text) {
  const std::string trimmed = TrimLeft(TrimRight(Text));
  if (trimmed.empty()) return 0;
  const double value = std::strtod(trimmed.c_str(), nullptr);
  return std::isfinite(value) ? value : 0;
}
}  // namespace

std::string CdxDoubleKey(double Value) {
  if (Value == 0) Value = 0;  // -0 as +0
  uint64_t bits;
  std::memcpy(&bits, &Value, sizeof bits);
  bits = (bits & SignBit) != 0 ? ~bits : bits | SignBit;
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
  return key;
}

double CdxKeyDouble(const std::string& Key) {
  uint64_t bits = 0;
  for (std::size_t i = 0; i < 8 && i < Key.size(); ++i) bits = (bits << 8) | static_cast<uint8_t>(Key[i]);
  bits = (bits & SignBit) != 0 ? bits & ~SignBit : ~bits;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void CdxTag::KeyOfValue(char Type, std::string& Key) const {
  if (KeyType == 0) {
    if (valueType_ == 'L') {
      const char c = Key.empty() ? 'F' : Key[0];
      Key.assign(1, c == 'T' || c == 't' || c == 'Y' || c == 'y' ? 'T' : 'F');
    }
    return;
  }
  if (Type == 'D') {
    const int32_t day = Key.find_first_not_of(' ') == std::string::npos ? 0 : DateToDayNumber(Key);
    Key = CdxDoubleKey(day < 0 ? 0 : day);
    return;
  }
  const double value = NumberOf(Key);
  if (KeyLength == IntegerKeyLength) {
    const double clamped = std::fmax(std::fmin(std::nearbyint(value), 2147483647.0), -2147483648.0);
    const auto bits = static_cast<uint32_t>(static_cast<int32_t>(clamped)) ^ 0x80000000u;
    Key.assign(4, '\0');
    for (int i = 0; i < 4; ++i) Key[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (24 - 8 * i));
    return;
  }
  Key = CdxDoubleKey(value);
}

std::string CdxTag::Prepared(const std::string& KeyText) const {
  std::string key = KeyText.substr(0, static_cast<std::size_t>(KeyLength));
  key.resize(static_cast<std::size_t>(KeyLength), static_cast<char>(fill_));
  return key;
}

void CdxTag::SetValueType(char Type) {
  valueType_ = Type;
  const bool binary = Type == 'N' || Type == 'F' || Type == 'D' || Type == 'B' || Type == 'I' || Type == 'Y';
  KeyType = binary ? 1 : 0;
  fill_ = binary ? 0 : ' ';
  info_.KeyType = binary && Type != 'D' ? 'N' : Type == 'D' ? 'D' : Type == 'L' ? 'L' : 'C';
  // Keys decoded with the other fill are read again.
  nodes_.clear();
  path_.clear();
  CurrentRecord = 0;
}

void CdxTag::GuessValueType() {
  SetValueType('C');
  if (KeyLength != 8 && KeyLength != IntegerKeyLength) return;
  // The first key's first two bytes: a text starts with printable
  // characters; a number's ordered form starts with 80h or more for 0 and
  // above, and a number below 0 has a byte of 80h or more or below 20h among
  // its first two (all but a few fractions between -2 and 0); the 4-byte
  // integer form likewise.
  quiet_ = true;
  const int32_t first = Ends(false);
  std::string key;
  const bool read = !Damaged && !AtBoundary && first != 0 && CurrentEntryKey(key);
  quiet_ = false;
  if (!read) {
    Damaged = false;
    AtBoundary = false;
    path_.clear();
    return;
  }
  const auto printable = [](char C) { return static_cast<uint8_t>(C) >= 0x20 && static_cast<uint8_t>(C) < 0x80; };
  if (printable(key[0]) && printable(key[1])) return;
  SetValueType('N');
  if (KeyLength == IntegerKeyLength) return;
  // The first key read again with the binary fill; an empty date (0) sorts
  // first, so the last key tells a date then.
  quiet_ = true;
  double value = Ends(false) != 0 && CurrentEntryKey(key) ? CdxKeyDouble(key) : 0;
  if (value == 0 && !Damaged && Ends(true) != 0 && CurrentEntryKey(key)) value = CdxKeyDouble(key);
  quiet_ = false;
  Damaged = false;
  AtBoundary = false;
  path_.clear();
  if (value == std::floor(value) && value >= FirstDay && value <= LastDay) SetValueType('D');
}
