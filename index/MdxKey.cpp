/*
 * Converts index keys between text, their stored bytes and an order form that memcmp can sort.
 * Numbers pass through Decimal: ReadDecimal fills it from text and Unpack from stored bytes, while
 * Pack writes it back. MdxOrderForm and MdxStoredForm are inverses for values Pack can hold,
 * though a stored key with odd digits or lengths comes back in normal form. Nothing here keeps
 * state between calls, and callers supply output buffers of sufficient size.
 */
#include "index/MdxKey.h"

#include <algorithm>
#include <cstring>

#include "index/MdxFormat.h"
#include "util/Bytes.h"
#include "util/Dates.h"

namespace {

constexpr int MaxDigits = 20;
constexpr int ExponentBias = 0x34;
// Order form of a number: class (0 negative, 1 zero, 2 positive), the
// exponent + 8000h big-endian, the ten digit bytes; negative ones inverted.
constexpr int16_t NumberOrderLength = 13;

// The value is 0.Digits x 10^Exponent, so 20.50 has Digits 205 and Exponent 2, and 0.05 has Digits
// 5 and Exponent -1. Pack relies on Digits having at most 20 characters and no trailing zeros.
struct Decimal {
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;  // d1 ... without trailing zeros; empty for zero
};

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Gathers the digits without the point and counts those before it. Parsing stops at the first
// character that does not fit, so trailing text is ignored, and text without digits ends as zero.
Decimal ReadDecimal(const std::string& Text) {
  Decimal d;
  std::size_t i = 0;
  const std::size_t n = Text.size();
  while (i < n && (Text[i] == ' ' || Text[i] == '\t')) ++i;
  if (i < n && (Text[i] == '+' || Text[i] == '-')) d.Negative = Text[i++] == '-';
  std::string digits;
  int before = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (IsDigit(Text[i])) {
      digits += Text[i];
      if (!point) ++before;
    } else if (Text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  long exponent = 0;
  if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
    std::size_t k = i + 1;
    bool minus = false;
    if (k < n && (Text[k] == '+' || Text[k] == '-')) minus = Text[k++] == '-';
    // The bound ends the loop once the exponent has six digits, which keeps it from overflowing
    // and is still far outside the range a key holds.
    for (; k < n && IsDigit(Text[k]) && exponent < 100000; ++k) exponent = exponent * 10 + (Text[k] - '0');
    if (minus) exponent = -exponent;
  }
  // An all-zero string makes the search return npos; taking the size instead erases every digit
  // and leads to zero.
  const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
  digits.erase(0, lead);
  // Each leading zero dropped lowers the exponent: 0.05 gives digits 005, before 1 and lead 2,
  // hence e = -1.
  long e = before - static_cast<long>(lead) + exponent;
  if (digits.size() > MaxDigits) {
    // Rounded half away from zero; a carry past d1 adds a digit in front.
    const bool up = digits[MaxDigits] >= '5';
    digits.resize(MaxDigits);
    if (up) {
      int k = MaxDigits - 1;
      for (; k >= 0 && digits[static_cast<std::size_t>(k)] == '9'; --k) digits[static_cast<std::size_t>(k)] = '0';
      if (k < 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++e;
      } else {
        ++digits[static_cast<std::size_t>(k)];
      }
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // The empty Decimal also drops the sign, so -0 and 0 give the same key.
  if (digits.empty() || e < -ExponentBias) return {};  // zero, or too small to hold
  // The exponent byte tops out at 255, which is e = 203. The sign is kept, so a huge negative
  // number becomes the lowest value held.
  if (e > 0xFF - ExponentBias) {  // too large: the greatest value held
    e = 0xFF - ExponentBias;
    digits.assign(MaxDigits, '9');
  }
  d.Exponent = static_cast<int>(e);
  d.Digits = digits;
  return d;
}

// A packed decimal's value, its digits read whatever the length byte says.
Decimal Unpack(const uint8_t* Key) {
  Decimal d;
  std::string digits;
  for (int k = 0; k < MaxDigits; ++k) {
    const uint8_t b = Key[2 + k / 2];
    digits += static_cast<char>('0' + ((k % 2 == 0 ? b >> 4 : b & 15) % 10));
  }
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return d;
  // Leading zero digits in a stored key are moved into the exponent, so two spellings of one value
  // get the same order form.
  digits.erase(0, lead);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  d.Negative = (Key[1] & 0x80) != 0;
  d.Exponent = Key[0] - ExponentBias - static_cast<int>(lead);
  d.Digits = digits;
  return d;
}

// Digits beyond 20 would run past the 12 bytes; with 20 the length field is 81, which stays clear
// of the sign bit.
std::string Pack(const Decimal& D) {
  std::string key(MdxNumberKeyLength, '\0');
  auto* k = reinterpret_cast<uint8_t*>(key.data());
  if (D.Digits.empty()) {
    k[0] = ExponentBias;
    k[1] = 1;
    return key;
  }
  k[0] = static_cast<uint8_t>(D.Exponent + ExponentBias);
  k[1] = static_cast<uint8_t>((D.Negative ? 0x80 : 0) | (D.Digits.size() * 4 + 1));
  for (std::size_t i = 0; i < D.Digits.size(); ++i)
    k[2 + i / 2] |= static_cast<uint8_t>((D.Digits[i] - '0') << (i % 2 == 0 ? 4 : 0));
  return key;
}

// Maps a double to an integer whose unsigned order is the numeric order: setting the top bit puts
// non-negative values above negative ones, and inverting negative ones puts larger magnitudes
// lower.
uint64_t OrderedBits(double Value) {
  if (Value == 0) Value = 0;  // -0 orders as 0
  uint64_t bits;
  std::memcpy(&bits, &Value, sizeof bits);
  return (bits & (uint64_t{1} << 63)) ? ~bits : bits | (uint64_t{1} << 63);
}

}  // namespace

int16_t MdxOrderLength(char Type, int16_t Length) {
  if (Type == 'N') return NumberOrderLength;
  if (Type == 'D') return MdxDateKeyLength;
  return Length;
}

// Length matters for character keys only; the other types read and write fixed sizes.
void MdxOrderForm(char Type, const uint8_t* Key, int16_t Length, uint8_t* Out) {
  if (Type == 'D') {
    const uint64_t bits = OrderedBits(GetLEDouble(Key));
    for (int i = 0; i < 8; ++i) Out[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    return;
  }
  if (Type != 'N') {
    std::memcpy(Out, Key, static_cast<std::size_t>(Length));
    return;
  }
  const Decimal d = Unpack(Key);
  std::memset(Out, 0, NumberOrderLength);
  if (d.Digits.empty()) {
    Out[0] = 1;
    return;
  }
  Out[0] = d.Negative ? 0 : 2;
  // The bias keeps negative exponents positive and in order. For 20.50 the form starts 02 80 02 20
  // 50.
  const auto e = static_cast<uint16_t>(d.Exponent + 0x8000);
  Out[1] = static_cast<uint8_t>(e >> 8);
  Out[2] = static_cast<uint8_t>(e);
  for (std::size_t i = 0; i < d.Digits.size(); ++i)
    Out[3 + i / 2] |= static_cast<uint8_t>((d.Digits[i] - '0') << (i % 2 == 0 ? 4 : 0));
  // Inversion makes the larger magnitude sort first; the class byte stays as it is. For -20.50 the
  // form starts 00 7F FD DF AF.
  if (d.Negative)
    for (int i = 1; i < NumberOrderLength; ++i) Out[i] = static_cast<uint8_t>(~Out[i]);
}

void MdxStoredForm(char Type, const uint8_t* Order, int16_t Length, uint8_t* Out) {
  if (Type == 'D') {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | Order[i];
    // A set top bit marks a value that was not negative, so only that bit is cleared; otherwise
    // all bits are inverted back.
    bits = (bits & (uint64_t{1} << 63)) ? bits & ~(uint64_t{1} << 63) : ~bits;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    PutLEDouble(Out, value);
    return;
  }
  if (Type != 'N') {
    std::memcpy(Out, Order, static_cast<std::size_t>(Length));
    return;
  }
  Decimal d;
  if (Order[0] != 1) {
    uint8_t o[NumberOrderLength];
    std::memcpy(o, Order, NumberOrderLength);
    d.Negative = o[0] == 0;
    if (d.Negative)
      for (int i = 1; i < NumberOrderLength; ++i) o[i] = static_cast<uint8_t>(~o[i]);
    d.Exponent = ((o[1] << 8) | o[2]) - 0x8000;
    for (int k = 0; k < MaxDigits; ++k) {
      const uint8_t b = o[3 + k / 2];
      d.Digits += static_cast<char>('0' + (k % 2 == 0 ? b >> 4 : b & 15));
    }
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  }
  const std::string key = Pack(d);
  std::memcpy(Out, key.data(), key.size());
}

std::string MdxNumberKey(const std::string& Text) { return Pack(ReadDecimal(Text)); }

std::string MdxNumberText(const uint8_t* Key) {
  const Decimal d = Unpack(Key);
  if (d.Digits.empty()) return "0";
  std::string whole, fraction;
  const int n = static_cast<int>(d.Digits.size());
  if (d.Exponent <= 0) {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-d.Exponent), '0') + d.Digits;
  } else if (d.Exponent >= n) {
    whole = d.Digits + std::string(static_cast<std::size_t>(d.Exponent - n), '0');
  } else {
    whole = d.Digits.substr(0, static_cast<std::size_t>(d.Exponent));
    fraction = d.Digits.substr(static_cast<std::size_t>(d.Exponent));
  }
  return (d.Negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

std::string MdxDateKey(const std::string& Text) {
  const int32_t day = DateToDayNumber(Text);
  std::string key(MdxDateKeyLength, '\0');
  // A day number of zero or below is stored as 0, the key of an empty date.
  PutLEDouble(reinterpret_cast<uint8_t*>(key.data()), day > 0 ? static_cast<double>(day) : 0.0);
  return key;
}
