/*
 * Checks the conversions between calendar dates, day numbers and date texts, with -1 standing for
 * no date. Tables of known values pin down single cases in both directions, and a walk over the
 * whole valid range compares the conversions with a calendar kept by the test itself. The text
 * tests then build on day numbers: stored and shown forms are written, read back and compared. The
 * last test changes the date rules that the shown form depends on and must put them back, since
 * they outlive the calls that use them.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/Dates.h"

namespace {

// The century rule has one more level here: 2000 is a leap year by 400, but 4000, 8000 and 12000
// are not, being divisible by 4000.
TEST(Dates, LeapYears) {
  for (uint16_t y : {4, 1600, 1996, 2000, 2024, 8004}) EXPECT_TRUE(IsLeapYear(y)) << y;
  for (uint16_t y : {1, 1900, 2100, 2023, 4000, 8000, 12000}) EXPECT_FALSE(IsLeapYear(y)) << y;
  EXPECT_FALSE(IsLeapYear(0));  // divisible by 4000
}

// Year 0 counts only from 1 March on, so 2/28/0 is refused while 3/1/0 passes. At the other end
// 65535 is the largest year a uint16_t holds.
TEST(Dates, ValidDates) {
  EXPECT_TRUE(IsValidDate(3, 1, 0));
  EXPECT_FALSE(IsValidDate(2, 28, 0));
  EXPECT_FALSE(IsValidDate(1, 1, 0));
  EXPECT_FALSE(IsValidDate(0, 1, 1991));
  EXPECT_FALSE(IsValidDate(13, 1, 1991));
  EXPECT_FALSE(IsValidDate(1, 0, 1991));
  EXPECT_FALSE(IsValidDate(4, 31, 1991));
  EXPECT_TRUE(IsValidDate(12, 31, 65535));
  EXPECT_TRUE(IsValidDate(2, 29, 2000));
  EXPECT_FALSE(IsValidDate(2, 29, 1900));
  EXPECT_FALSE(IsValidDate(2, 29, 4000));
}

TEST(Dates, DayNumbersOfKnownDates) {
  struct Case {
    uint16_t month, day, year;
    int32_t number;
  } cases[] = {
      {1, 1, 1900, 2415021}, {1, 1, 1991, 2448258},  {1, 1, 2000, 2451545},
      {3, 5, 1991, 2448321}, {2, 29, 2000, 2451604}, {3, 1, 0, 1721120},
      {12, 31, 65535, 25657575},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysFromDate(c.month, c.day, c.year), c.number) << c.month << "/" << c.day << "/" << c.year;
    uint16_t m, d, y;
    DateFromDays(c.number, m, d, y);
    EXPECT_EQ((std::array{m, d, y}), (std::array{c.month, c.day, c.year})) << c.number;
  }
  EXPECT_EQ(DaysFromDate(2, 28, 0), -1);
  EXPECT_EQ(DaysFromDate(3, 1, 4000) - DaysFromDate(2, 28, 4000), 1);  // no 29 February 4000
}

TEST(Dates, OutOfRangeDayNumbersGiveNoDate) {
  // The first two numbers lie just outside the range, one below 3/1/0 and one above 12/31/65535.
  // The nines set beforehand show that the outputs are really overwritten with zeros.
  for (int32_t n : {1721119, 25657576, 0, -1, -5000000}) {
    uint16_t m = 9, d = 9, y = 9;
    DateFromDays(n, m, d, y);
    EXPECT_EQ((std::array{m, d, y}), (std::array<uint16_t, 3>{0, 0, 0})) << n;
  }
}

// Day numbers and dates walked side by side over the whole valid range, the
// dates stepped by a calendar of their own: both conversions are exact
// inverses and consecutive days get consecutive numbers.
TEST(Dates, BothDirectionsOverTheWholeRange) {
  auto leap = [](int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) && y % 4000 != 0; };
  auto length = [&](int m, int y) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
  };
  // These start on the date of FirstDayNumber and are int, so the year can step past 65535 without
  // wrapping to 0.
  int y = 0, m = 3, d = 1;
  for (int32_t n = FirstDayNumber; n <= LastDayNumber; ++n) {
    uint16_t mm, dd, yy;
    DateFromDays(n, mm, dd, yy);
    // FAIL() leaves the test at the first mismatch; going on could print a message for each of
    // some 24 million days.
    if (mm != m || dd != d || yy != y) FAIL() << n << " gives " << mm << "/" << dd << "/" << yy;
    if (DaysFromDate(mm, dd, yy) != n) FAIL() << m << "/" << d << "/" << y << " is not " << n;
    if (++d > length(m, y)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  // The step after 12/31/65535 carries into the next year, which proves that the walk ended
  // exactly on the last valid day.
  EXPECT_EQ(y, 65536);
  EXPECT_EQ(DaysFromDate(1, 1, 0), -1);
}

// Parts are taken by position, so "1/2/91" fails while "01-01-91" passes. "02/29/00" gives -1
// because 00 is read as 1900, which has no leap day.
TEST(Dates, TextsToDayNumbers) {
  struct Case {
    const char* text;
    int32_t number;
  } cases[] = {
      {"19910101", 2448258},   {"01/01/91", 2448258},  {"01/01/1991", 2448258},
      {"02/29/00", -1},        {"02/29/2000", 2451604}, {"        ", -1},
      {"  /  /  ", -1},        {"13/01/91", -1},        {"12/32/91", -1},
      {"04/31/91", -1},        {"1/2/91", -1},          {"", -1},
      {"12", -1},              {"19910305", 2448321},   {"03/05/91", 2448321},
      {"00000000", -1},        {"01/01/00", 2415021},   {" 1/ 1/91", 2448258},
      {"01/01/91xx", -1},      {"1991010", -1},         {"19910101 trailing", 2448258},
      {"01-01-91", 2448258},   {"01/01/1991zz", 2448258},  // only 10 characters are used
      {"0x/01/91", -1},        {"+1/01/91", 2448258},   {"-1/01/91", -1},
      // Only a two-character year gets "19" in front.
      {"01/01/9", DaysFromDate(1, 1, 9)}, {"01/01/ 91", DaysFromDate(1, 1, 91)},
  };
  for (const Case& c : cases) EXPECT_EQ(DateToDayNumber(c.text), c.number) << '"' << c.text << '"';
}

// Negative numbers give blanks, but 0 and 1721119 give zeros, the month, day and year that
// DateFromDays returns out of range.
TEST(Dates, StoredAndDisplayTexts) {
  struct Case {
    int32_t number;
    const char* stored;
    const char* display;
  } cases[] = {
      {-1, "        ", "  /  /  "},
      {-77, "        ", "  /  /  "},
      {0, "00000000", "00/00/00"},
      {1721119, "00000000", "00/00/00"},
      {2448258, "19910101", "01/01/91"},
      {2448321, "19910305", "03/05/91"},
      {2451545, "20000101", "01/01/00"},
      {1721120, "00000301", "03/01/00"},
      {DaysFromDate(7, 4, 12345), "12340704", "07/04/45"},  // a five-digit year keeps its first four digits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredDateText(c.number), c.stored) << c.number;
    EXPECT_EQ(DisplayDateText(c.number), c.display) << c.number;
  }
}

TEST(Dates, StoredTextReadsBackForFourDigitYears) {
  // Stops at 9999 because a longer year loses its last digit in the stored text.
  for (int32_t n = FirstDayNumber; n <= DaysFromDate(12, 31, 9999); n += 97) {
    ASSERT_EQ(DateToDayNumber(StoredDateText(n)), n) << StoredDateText(n);
  }
  // Only 1900 to 1999 can survive the two-digit display form, since reading puts 19 in front.
  for (int32_t n = DaysFromDate(1, 1, 1900); n <= DaysFromDate(12, 31, 1999); ++n) {
    ASSERT_EQ(DateToDayNumber(DisplayDateText(n)), n) << DisplayDateText(n);
  }
}

}  // namespace

// Two-digit years typed over a held date, or into a field without one.
TEST(Dates, TypedTwoDigitYears) {
  const int32_t y2026 = DaysFromDate(12, 20, 2026), y1999 = DaysFromDate(12, 31, 1999);
  EXPECT_EQ(TypedDateToDayNumber("12/21/26", y2026), DaysFromDate(12, 21, 2026));
  // The held date moves the window: next to 1999, 00 means 2000.
  EXPECT_EQ(TypedDateToDayNumber("01/01/00", y1999), DaysFromDate(1, 1, 2000));
  // Without a held date the window runs from 1930 to 2029, so 29 and 30 fall a century apart.
  EXPECT_EQ(TypedDateToDayNumber("01/01/29", -1), DaysFromDate(1, 1, 2029));
  EXPECT_EQ(TypedDateToDayNumber("01/01/30", -1), DaysFromDate(1, 1, 1930));
  EXPECT_EQ(TypedDateToDayNumber("02/29/00", -1), DaysFromDate(2, 29, 2000));  // a leap day in 2000, not 1900
  EXPECT_EQ(TypedDateToDayNumber("02/30/26", -1), -1);
  // A year typed in full is taken as it stands, however far from the held one.
  EXPECT_EQ(TypedDateToDayNumber("01/01/1926", y2026), DaysFromDate(1, 1, 1926));
  // Near the ends of the four-digit years the window stays within them.
  EXPECT_EQ(TypedDateToDayNumber("03/01/10", DaysFromDate(3, 1, 20)), DaysFromDate(3, 1, 10));
  EXPECT_EQ(TypedDateToDayNumber("03/01/90", DaysFromDate(3, 1, 20)), DaysFromDate(3, 1, 90));
  // The window here is 9900 to 9999, so 01 becomes 9901 and not 10001.
  EXPECT_EQ(TypedDateToDayNumber("03/01/01", DaysFromDate(3, 1, 9990)), DaysFromDate(3, 1, 9901));
  // The design's own reading stays 19yy.
  EXPECT_EQ(DateToDayNumber("01/01/00"), DaysFromDate(1, 1, 1900));
  for (int first : {0, 1930, 1950, 9900})
    for (int yy : {0, 29, 30, 99}) {
      // For example, 29 in the window from 1950 gives 2029, and 99 gives 1999.
      const int year = YearInWindow(yy, first);
      EXPECT_TRUE(year >= first && year < first + 100 && year % 100 == yy) << first << " " << yy;
    }
}

TEST(Dates, ShownFormFollowsTheCenturyRule) {
  const int32_t day = DaysFromDate(3, 5, 1991);
  EXPECT_EQ(ShownDateText(day), "03/05/91");
  EXPECT_EQ(ShownDateWidth(), 8);
  SetDateRules({1930, true});
  EXPECT_EQ(ShownDateText(day), "03/05/1991");
  EXPECT_EQ(ShownDateText(-1), "  /  /    ");
  EXPECT_EQ(ShownDateWidth(), 10);
  // Restores the default rules for later tests. The checks above are EXPECT, so a failure still
  // reaches this line; an ASSERT would return before it.
  SetDateRules({});
}
