// Parsed key expressions by their texts, and the key texts of values.
#include "table/KeyEngine.h"

#include <charconv>
#include <cmath>

#include "util/Dates.h"

namespace {
constexpr std::size_t Remembered = 32;  // more expressions than a table has indexes and searches
}

// A text that fails to parse is remembered too, with its reason and a null expression, so asking
// again costs no second parse. The engine owns the expression returned.
ParsedExpression* KeyEngine::Find(const std::string& Text, std::string* Why) {
  for (Parsed& p : parsed_)
    if (p.Text == Text) {
      if (Why) *Why = p.Why;
      return p.Expression.get();
    }
  // The entry added first goes, however recently it was used, and pointers handed out for it die
  // with it: do not hold one across many searches for new texts.
  if (parsed_.size() == Remembered) parsed_.erase(parsed_.begin());
  Parsed p;
  p.Text = Text;
  auto e = std::make_unique<ParsedExpression>();
  if (e->Parse(Text, fields_, p.Why)) p.Expression = std::move(e);
  if (Why) *Why = p.Why;
  parsed_.push_back(std::move(p));
  return parsed_.back().Expression.get();
}

void ExprKeyText(const ExprValue& Value, char& KeyType, std::string& Key) {
  switch (Value.Type) {
    case ExprType::Text:
      Key.assign(Value.Text.data(), Value.Text.size());
      KeyType = 'C';
      return;
    case ExprType::Number: {
      char text[64];
      // NaN and infinities are keyed as 0; to_chars then gives the shortest text that reads back
      // as the same double.
      const double n = std::isfinite(Value.Number) ? Value.Number : 0.0;
      const auto r = std::to_chars(text, text + sizeof text, n);
      Key.assign(text, r.ptr);
      KeyType = 'N';
      return;
    }
    case ExprType::Date: {
      KeyType = 'D';
      if (Value.Day == ExprBlankDay) {
        Key.assign(8, ' ');
        return;
      }
      uint16_t m, d, y;
      DateFromDays(Value.Day, m, d, y);
      const unsigned digits[3] = {y % 10000u, m, d};
      Key.assign(8, '0');
      // Fills the year from its last digit backwards: 2024 puts 4 at position 3, then 2, 0 and 2,
      // so 5 March 2024 ends as "20240305".
      for (int k = 3, v = static_cast<int>(digits[0]); k >= 0; --k, v /= 10) Key[static_cast<std::size_t>(k)] = static_cast<char>('0' + v % 10);
      Key[4] = static_cast<char>('0' + digits[1] / 10);
      Key[5] = static_cast<char>('0' + digits[1] % 10);
      Key[6] = static_cast<char>('0' + digits[2] / 10);
      Key[7] = static_cast<char>('0' + digits[2] % 10);
      return;
    }
    case ExprType::Logical:
      Key.assign(1, Value.Logical ? 'T' : 'F');
      KeyType = 'L';
      return;
  }
}
