#include "util/Numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(NumbersTest, DecimalNumbersAreReadStrictly) {
  struct Case {
    const char* Text;
    bool Valid;
    double Value;
  };
  for (const Case& c : {Case{"12.5", true, 12.5}, Case{"   12.50", true, 12.5}, Case{"-3", true, -3},
                        Case{"+4", true, 4}, Case{".5", true, 0.5}, Case{"7.", true, 7}, Case{"1.5e2", true, 150},
                        Case{"2E-1", true, 0.2}, Case{"12,5", false, 0}, Case{"", false, 0}, Case{"   ", false, 0},
                        Case{"12.5 ", false, 0}, Case{"1e", false, 0}, Case{".", false, 0}, Case{"-", false, 0},
                        Case{"inf", false, 0}, Case{"nan", false, 0}, Case{"0x10", false, 0},
                        Case{"1e999", false, 0}, Case{"1 2", false, 0}}) {
    const auto value = DecimalNumber(c.Text);
    EXPECT_EQ(value.has_value(), c.Valid) << c.Text;
    if (value && c.Valid) {
      EXPECT_DOUBLE_EQ(*value, c.Value) << c.Text;
    }
  }
}

TEST(NumbersTest, FixedNumbersAreRoundedAndRightAligned) {
  EXPECT_EQ(FixedNumber(12.5, 8, 2), "   12.50");
  EXPECT_EQ(FixedNumber(0, 8, 2), "    0.00");
  EXPECT_EQ(FixedNumber(-0.0, 6, 1), "   0.0");
  EXPECT_EQ(FixedNumber(3.14159, 8, 2), "    3.14");
  EXPECT_EQ(FixedNumber(2.5, 3, 0), "  2");  // to the nearest, ties to even
  EXPECT_EQ(FixedNumber(123456.7, 8, 2), "123456.70");  // longer than the width: kept whole
  EXPECT_EQ(FixedNumber(-1.25, 0, 1), "-1.2");
}

}  // namespace
