// UPPER and LOWER over every byte value: the letters the table's map names
// change, every other byte stays, on the fast path for ASCII maps and on a
// code page's map alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/ParsedExpression.h"

namespace {

// One text field T of 256 bytes at offset 1; the case maps are ASCII's,
// or with one letter beyond it (82h and 90h, as CP850 has them).
class OneField : public ExprFields {
 public:
  explicit OneField(bool Beyond, uint16_t Length = 256) : length_(Length) {
    for (int b = 0; b < 256; ++b) upper_[b] = lower_[b] = static_cast<uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b) upper_[b] = static_cast<uint8_t>(b - 32), lower_[b - 32] = static_cast<uint8_t>(b);
    if (Beyond) upper_[0x82] = 0x90, lower_[0x90] = 0x82;
  }
  int Count() const override { return 1; }
  ExprField Field(int) const override {
    ExprField f;
    f.Name = "T";
    f.Offset = 1;
    f.Length = length_;
    return f;
  }
  void ValueText(int, const uint8_t*, std::string& Out) const override { Out.clear(); }
  const uint8_t* UpperCase() const override { return upper_; }
  const uint8_t* LowerCase() const override { return lower_; }

 private:
  uint16_t length_;
  uint8_t upper_[256];
  uint8_t lower_[256];
};

TEST(ExprCase, EveryByteValue) {
  std::vector<uint8_t> record(257);
  record[0] = ' ';
  for (int b = 0; b < 256; ++b) record[static_cast<std::size_t>(b + 1)] = static_cast<uint8_t>(b);
  for (const bool beyond : {false, true}) {
    const OneField fields(beyond);
    for (const char* function : {"UPPER", "LOWER"}) {
      ParsedExpression e;
      std::string why;
      ASSERT_TRUE(e.Parse(std::string(function) + "(T)", fields, why)) << why;
      const std::string_view got = e.Evaluate(record.data(), 1).Text;
      ASSERT_EQ(got.size(), 256u);
      const uint8_t* map = function[0] == 'U' ? fields.UpperCase() : fields.LowerCase();
      for (int b = 0; b < 256; ++b)
        EXPECT_EQ(static_cast<uint8_t>(got[static_cast<std::size_t>(b)]), map[b]) << function << " of " << b << (beyond ? " beyond ASCII" : "");
    }
  }
}

// Texts of any length, not only whole words of eight bytes, and the key
// made in place: cut, or filled with blanks.
TEST(ExprCase, AnyLengthAndTheKeyMadeInPlace) {
  const std::string bytes = "aZ{`@z~\x82bcdefghijklmnopqrstuvwxyzABC";
  for (const uint16_t length : {1, 3, 8, 13, 30}) {
    const OneField fields(false, length);
    std::vector<uint8_t> record(1 + length);
    record[0] = ' ';
    for (uint16_t i = 0; i < length; ++i) record[1 + i] = static_cast<uint8_t>(bytes[i]);
    for (const char* expression : {"UPPER(T)", "LOWER(T)", "T", "TRIM(UPPER(T))+\"!\""}) {
      ParsedExpression e;
      std::string why;
      ASSERT_TRUE(e.Parse(expression, fields, why)) << why;
      std::string expected;
      for (uint16_t i = 0; i < length; ++i) {
        const auto c = static_cast<uint8_t>(bytes[i]);
        const uint8_t* map = expression[0] == 'L' ? fields.LowerCase() : expression[0] == 'T' && expression[1] == '\0' ? nullptr : fields.UpperCase();
        expected += static_cast<char>(map ? map[c] : c);
      }
      if (expression[1] == 'R') expected += "!";
      EXPECT_EQ(std::string(e.Evaluate(record.data(), 1).Text), expected) << expression << " " << length;
      for (const std::size_t width : {std::size_t{5}, std::size_t{40}}) {
        std::string key(width, '#');
        e.TextInto(record.data(), 1, key.data(), width);
        std::string want = expected.substr(0, width);
        want.resize(width, ' ');
        EXPECT_EQ(key, want) << expression << " " << length << " into " << width;
      }
    }
  }
}

}  // namespace
