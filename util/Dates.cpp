/*
 * Converts dates between text and a day number, with -1 standing for no valid date. Text goes
 * through ReadDate, which splits it into parts, settles a two-digit year and checks the date
 * before DaysFromDate computes the number; going back, DateFromDays yields the parts that the text
 * functions print. The screen functions also depend on the shared rules_, so SetDateRules changes
 * both what they show and how they read a short year.
 */
#include "util/Dates.h"

#include <algorithm>
#include <cstdio>

bool IsLeapYear(uint16_t Year) {
  return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0) && Year % 4000 != 0;
}

bool IsValidDate(uint16_t Month, uint16_t Day, uint16_t Year) {
  if (Day == 0 || Month == 0 || Month > 12) return false;
  // Day numbers begin at 1 March of year 0, so the two months before it have none.
  if (Year == 0 && Month <= 2) return false;
  static const uint16_t length[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  uint16_t days = length[Month - 1];
  if (Month == 2 && IsLeapYear(Year)) days = 29;
  return Day <= days;
}

// Counts years from March, which puts the leap day last: January and February become months 10 and
// 11 of the year before. The date itself is not checked, so 31 April gives the number of 1 May;
// call IsValidDate first.
int32_t DaysFromDate(uint16_t Month, uint16_t Day, uint16_t Year) {
  int32_t m, y;
  if (Month > 2) {
    m = Month - 3;
    y = Year;
  } else {
    m = Month + 9;
    y = static_cast<int32_t>(Year) - 1;
  }
  const int32_t c = (y / 4000) * 1460969;  // days in 4000 years
  y = y % 4000;
  // (153 * m + 2) / 5 is the number of days before month m: 0 for March, 31 for April, 61 for May.
  const int32_t n = ((y / 100) * 146097) / 4 + c + ((y % 100) * 1461) / 4 + (153 * m + 2) / 5 +
                    Day + 1721119;
  if (n < FirstDayNumber || n > LastDayNumber) return -1;
  return n;
}

void DateFromDays(int32_t N, uint16_t& Month, uint16_t& Day, uint16_t& Year) {
  if (N < FirstDayNumber || N > LastDayNumber) {
    Month = Day = Year = 0;
    return;
  }
  int32_t j = N - 1721119;
  int32_t year = ((j - 1) / 1460969) * 4000;
  // j counts from 1, so 1 is taken off around the division to keep the last day of a 4000-year
  // cycle in its own cycle.
  j = ((j - 1) % 1460969) + 1;
  j = 4 * j - 1;
  const int32_t x = ((j % 146097) / 4) * 4 + 3;
  year += (j / 146097) * 100 + x / 1461;
  const int32_t d = (((x % 1461) + 4) / 4) * 5 - 3;
  int32_t month = d / 153;
  Day = static_cast<uint16_t>(((d % 153) + 5) / 5);
  if (month < 10) {
    month += 3;
  } else {
    // Months 10 and 11 are January and February, which belong to the next calendar year.
    month -= 9;
    ++year;
  }
  Month = static_cast<uint16_t>(month);
  Year = static_cast<uint16_t>(year);
}

std::string StoredDateText(int32_t N) {
  if (N < 0) return std::string(8, ' ');
  uint16_t m, d, y;
  DateFromDays(N, m, d, y);
  char year[8];
  std::snprintf(year, sizeof year, "%04u", static_cast<unsigned>(y));
  char text[16];
  std::snprintf(text, sizeof text, "%.4s%02u%02u", year, static_cast<unsigned>(m),
                static_cast<unsigned>(d));
  return text;
}

std::string DisplayDateText(int32_t N) {
  if (N < 0) return "  /  /  ";
  uint16_t m, d, y;
  DateFromDays(N, m, d, y);
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%02u/%02u", static_cast<unsigned>(m),
                static_cast<unsigned>(d), static_cast<unsigned>(y % 100));
  return text;
}

namespace {

// A decimal part: leading spaces and a sign allowed, nothing after the digits.
bool ReadPart(const std::string& s, int32_t& value) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Stopping here keeps a long run of digits from overflowing v.
    if (v > 1000000) return false;
  }
  value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

std::string Part(const std::string& t, std::size_t from, std::size_t count) {
  return from < t.size() ? t.substr(from, count) : std::string();
}

}  // namespace

namespace {

// A date in the stored or the display form; a display year of two digits is
// the one among the 100 years from First on.
int32_t ReadDate(const std::string& Text, int First) {
  const std::string t = Text.substr(0, 10);
  std::string ys, ms, ds;
  bool twoDigits = false;
  // A digit in third place means the stored form, as in 20261221; otherwise that place is a
  // separator, whose character is not checked.
  if (t.size() >= 3 && t[2] >= '0' && t[2] <= '9') {
    ys = Part(t, 0, 4);
    ms = Part(t, 4, 2);
    ds = Part(t, 6, 2);
  } else {
    ms = Part(t, 0, 2);
    ds = Part(t, 3, 2);
    ys = Part(t, 6, 4);
    twoDigits = ys.size() == 2;
  }
  int32_t y, m, d;
  if (!ReadPart(ys, y) || !ReadPart(ms, m) || !ReadPart(ds, d)) return -1;
  if (twoDigits) {
    if (y < 0 || y > 99) return -1;
    y = YearInWindow(y, First);
  }
  // Checked before the casts, since a year typed as -001 would wrap to 65535 and pass as valid.
  if (y < 0 || y > 65535 || m < 0 || m > 65535 || d < 0 || d > 65535) return -1;
  if (!IsValidDate(static_cast<uint16_t>(m), static_cast<uint16_t>(d), static_cast<uint16_t>(y)))
    return -1;
  return DaysFromDate(static_cast<uint16_t>(m), static_cast<uint16_t>(d), static_cast<uint16_t>(y));
}

DateEntryRules rules_;

constexpr int LastWindowStart = 9900;  // the stored form holds four-digit years

}  // namespace

// The design's reading of a two-digit year: 19yy.
int32_t DateToDayNumber(const std::string& Text) { return ReadDate(Text, 1900); }

const DateEntryRules& DateRules() { return rules_; }
void SetDateRules(const DateEntryRules& Rules) { rules_ = Rules; }

// The remainder of a negative number is negative in C++, hence the added 100: for 29 from 1930,
// -1901 % 100 is -1, which becomes 99 and gives 2029.
int YearInWindow(int TwoDigits, int First) { return First + ((TwoDigits - First) % 100 + 100) % 100; }

std::string ShownDateText(int32_t N) {
  if (!rules_.Century) return DisplayDateText(N);
  if (N < 0) return "  /  /    ";
  uint16_t m, d, y;
  DateFromDays(N, m, d, y);
  char text[24];
  std::snprintf(text, sizeof text, "%02u/%02u/%04u", static_cast<unsigned>(m), static_cast<unsigned>(d),
                static_cast<unsigned>(y % 10000));
  return text;
}

int ShownDateWidth() { return rules_.Century ? 10 : 8; }

int32_t TypedDateToDayNumber(const std::string& Text, int32_t Held) {
  int first = rules_.Epoch;
  if (Held >= 0) {
    uint16_t m, d, y;
    DateFromDays(Held, m, d, y);
    first = y - 50;  // years y - 50 to y + 49: the nearest, a tie to the earlier
  }
  // The clamp keeps the window within years 0 to 9999; a held year of 20 would otherwise start it
  // at -30.
  return ReadDate(Text, std::clamp(first, 0, LastWindowStart));
}

int32_t EnteredDateToDayNumber(const std::string& Text, int32_t Held) {
  const std::size_t from = Text.find_first_not_of(' ');
  const std::string t = from == std::string::npos ? std::string() : Text.substr(from, Text.find_last_not_of(' ') + 1 - from);
  const bool digits = (t.size() == 6 || t.size() == 8) && t.find_first_not_of("0123456789") == std::string::npos;
  // Month first is tried before the stored form: 10112012 is 11 October 2012, while 20261221 fails
  // as month 20 and is then read again as typed.
  const int32_t day = digits ? TypedDateToDayNumber(t.substr(0, 2) + "/" + t.substr(2, 2) + "/" + t.substr(4), Held) : -1;
  return day >= 0 ? day : TypedDateToDayNumber(Text, Held);
}
