/*
 * Checks three ways between numbers and text: strict reading into a double, printing a double at a
 * fixed width, and fitting typed digits into a field without going through a double. The last two
 * round differently on purpose: FixedNumber takes ties to even and may outgrow its width,
 * FittedNumber takes ties away from zero and refuses what does not fit. The tables name the input
 * text in each failure.
 */
#include "util/Numbers.h"

#include <gtest/gtest.h>

namespace {

// Leading spaces are accepted, but the number must then reach the end of the text: one trailing
// space refuses it. A value too large for a double, such as 1e999, is refused and not read as
// infinity.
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
    // A wrongly accepted or refused text is already reported above; an empty optional must not be
    // dereferenced.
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
  // Width 0 adds no padding. 1.25 is exact in binary, so this is a true tie and goes to the even
  // digit 2.
  EXPECT_EQ(FixedNumber(-1.25, 0, 1), "-1.2");
}

// Typed numbers worked out on their digits: every digit that fits is kept,
// ties are rounded away from zero at every decimal count.
TEST(NumbersTest, FittedNumbersKeepTheirDigits) {
  struct Case {
    const char* Text;
    // Width counts the sign and the point too: -9999.99 fills 8 columns, -99999.99 needs 9 and is
    // refused.
    int Width, Decimals;
    const char* Fitted;  // nullptr: refused
  };
  // 1.005 gives 1.01 although the nearest double lies just below the tie. 0.45 at no decimals
  // gives 0: it is rounded once, not first to 0.5 and then to 1.
  const Case cases[] = {
      {"12345678901234567890", 20, 0, "12345678901234567890"},
      {"12345678901234.5678", 19, 4, "12345678901234.5678"},
      {"-1234567890123.4567", 19, 4, "-1234567890123.4567"},
      {"999999999999999", 15, 0, "999999999999999"},
      {"0.1", 20, 18, "0.100000000000000000"},
      {"0.125", 8, 2, "    0.13"},
      {"1.005", 8, 2, "    1.01"},
      {"12.345", 8, 2, "   12.35"},
      {"2.5", 3, 0, "  3"},
      {"-2.5", 3, 0, " -3"},
      {"0.5", 3, 0, "  1"},
      {"-0.5", 3, 0, " -1"},
      {"0.45", 3, 0, "  0"},
      {"0.05", 4, 1, " 0.1"},
      {"-0.05", 4, 1, "-0.1"},
      {"0.0005", 6, 3, " 0.001"},
      {"-0.004", 8, 2, "    0.00"},  // no "-0.00"
      {"99.995", 8, 2, "  100.00"},
      {"9.5", 1, 0, nullptr},  // rounds to 10: two columns
      {"123456.7", 8, 2, nullptr},
      {"99999.99", 8, 2, "99999.99"},
      {"-9999.99", 8, 2, "-9999.99"},
      {"-99999.99", 8, 2, nullptr},
      {"1.005e2", 8, 2, "  100.50"},
      {"125e-3", 8, 2, "    0.13"},
      {"1e-999999", 8, 2, "    0.00"},
      {"1e999999", 8, 2, nullptr},
      {"  +007", 5, 0, "    7"},
      {".5", 8, 2, "    0.50"},
      {"7.", 5, 1, "  7.0"},
      {"0", 8, 2, "    0.00"},
      {"12,5", 8, 2, nullptr},
      {"", 8, 2, nullptr},
      {"abc", 8, 2, nullptr},
  };
  for (const Case& c : cases) {
    const auto fitted = FittedNumber(c.Text, c.Width, c.Decimals);
    if (c.Fitted == nullptr) {
      EXPECT_FALSE(fitted) << c.Text << " gave " << fitted.value_or("");
    } else {
      EXPECT_EQ(fitted.value_or("(refused)"), c.Fitted) << c.Text;
    }
  }
}

}  // namespace
