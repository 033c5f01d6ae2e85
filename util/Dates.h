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
