// Dates: the stored form YYYYMMDD of a date field, the display form MM/DD/YY,
// and the day number (Julian day, -1 for no valid date) that date keys hold.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t FirstDayNumber = 1721120;  // 1 March of year 0
constexpr int32_t LastDayNumber = 25657575;  // 31 December 65535

bool IsLeapYear(uint16_t Year);
bool IsValidDate(uint16_t Month, uint16_t Day, uint16_t Year);
int32_t DaysFromDate(uint16_t Month, uint16_t Day, uint16_t Year);
void DateFromDays(int32_t N, uint16_t& Month, uint16_t& Day, uint16_t& Year);
std::string StoredDateText(int32_t N);
std::string DisplayDateText(int32_t N);
int32_t DateToDayNumber(const std::string& Text);

// How dates are shown and typed on the screens (the record form, the grid,
// the Select command's list). Epoch: the first of the 100 years in which a
// two-digit year typed into a field that held no valid date is read (1930:
// 30 means 1930, 29 means 2029). Century: dates are shown and typed with
// four-digit years, MM/DD/YYYY, instead of MM/DD/YY.
struct DateEntryRules {
  int Epoch = 1930;
  bool Century = false;
};
const DateEntryRules& DateRules();
void SetDateRules(const DateEntryRules& Rules);

// The year ending in the two digits of TwoDigits (0 to 99) among the 100
// years from First on.
int YearInWindow(int TwoDigits, int First);
// A date as the screens show it under DateRules: MM/DD/YY or MM/DD/YYYY,
// the empty mask ("  /  /  " or "  /  /    ") for a negative day number.
std::string ShownDateText(int32_t N);
// The characters a shown date takes: 8 or 10.
int ShownDateWidth();
// A date the user typed (MM/DD/YY, MM/DD/YYYY, or the stored form YYYYMMDD)
// over a field that held day number Held (-1: no valid date). A two-digit
// year is the year with those last digits nearest to the year held (of two
// equally near, the earlier), or, over no valid date, the one in the 100
// years from DateRules().Epoch on. -1 when the text is no valid date.
int32_t TypedDateToDayNumber(const std::string& Text, int32_t Held);
// A date typed into a date field of the screens: six or eight digits alone
// (blanks around them aside) are MMDDYY or MMDDYYYY (eight that are no date
// so, such as 20261221, the stored form); any other text is read as
// TypedDateToDayNumber reads it.
int32_t EnteredDateToDayNumber(const std::string& Text, int32_t Held);
