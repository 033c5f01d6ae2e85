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
  explicit OneField(bool Beyond) {
    for (int b = 0; b < 256; ++b) upper_[b] = lower_[b] = static_cast<uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b) upper_[b] = static_cast<uint8_t>(b - 32), lower_[b - 32] = static_cast<uint8_t>(b);
    if (Beyond) upper_[0x82] = 0x90, lower_[0x90] = 0x82;
  }
  int Count() const override { return 1; }
  ExprField Field(int) const override {
    ExprField f;
    f.Name = "T";
    f.Offset = 1;
    f.Length = 256;
    return f;
  }
  void ValueText(int, const uint8_t*, std::string& Out) const override { Out.clear(); }
  const uint8_t* UpperCase() const override { return upper_; }
  const uint8_t* LowerCase() const override { return lower_; }

 private:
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

}  // namespace
