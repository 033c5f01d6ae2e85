// Keys in their stored form, and entries compared with the prepared key.
#include <charconv>
#include <cmath>
#include <cstring>

#include "index/NdxTree.h"
#include "screen/ErrorReport.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr std::size_t MaxExactDigits = 15;  // below 2^53

// A decimal number: leading spaces, an optional sign, digits with an
// optional fraction, an optional exponent, and nothing after it.
bool ReadNumber(const std::string& Text, double& Value) {
  std::size_t i = 0;
  const std::size_t n = Text.size();
  while (i < n && Text[i] == ' ') ++i;
  std::size_t start = i;
  if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
  const bool plus = start < n && Text[start] == '+';
  std::size_t digits = 0;
  while (i < n && IsDigit(Text[i])) ++i, ++digits;
  const std::size_t wholeEnd = i;
  if (i < n && Text[i] == '.') {
    ++i;
    while (i < n && IsDigit(Text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < n && IsDigit(Text[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  if (i != n) return false;
  if (wholeEnd == n && digits <= MaxExactDigits) {
    // Whole numbers of up to 15 digits are exact in a double: the same value
    // from_chars gives, without its general conversion (the common ID key).
    int64_t whole = 0;
    for (std::size_t k = n - digits; k < n; ++k) whole = whole * 10 + (Text[k] - '0');
    Value = static_cast<double>(whole);
    if (Text[start] == '-') Value = -Value;
    return true;
  }
  if (plus) ++start;  // from_chars takes no plus sign
  const auto result = std::from_chars(Text.data() + start, Text.data() + n, Value);
  // Out of range: an overflow gives infinity, an underflow zero, with the sign.
  if (result.ec == std::errc::result_out_of_range) {
    const std::size_t e = Text.find_first_of("eE", start);
    const bool underflow = e != std::string::npos && e + 1 < n && Text[e + 1] == '-';
    Value = underflow ? 0.0 : HUGE_VAL;
    if (Text[start] == '-') Value = -Value;
  }
  return true;
}

}  // namespace

void NdxPrepare(NdxIndex& X, const std::string& KeyText, bool Report) {
  if (X.KeyType == 0) {
    X.SearchKey = KeyText;
    X.SearchKey.resize(static_cast<std::size_t>(X.KeyLength), ' ');
    return;
  }
  double value = 0;
  // A blank number is a key of its own, 0, as other programs store it.
  const bool blank = KeyText.find_first_not_of(' ') == std::string::npos;
  if (!blank && !ReadNumber(KeyText, value)) {
    if (Report) ReportError(501, KeyText);
    value = 0;
  }
  X.SearchValue = value;
  X.SearchKey.assign(8, '\0');
  PutLEDouble(reinterpret_cast<uint8_t*>(X.SearchKey.data()), value);
}

std::string Ndx_KeyPrepare(NdxIndex& X, const std::string& KeyText) {
  NdxPrepare(X, KeyText, true);
  return X.SearchKey;
}

int NdxCompareEntry(NdxIndex& X, int32_t I) { return NdxCompareAt(X, X.PageBuffer, I); }

bool NdxEntryEquals(NdxIndex& X, int32_t I) { return NdxCompareEntry(X, I) == 0; }
