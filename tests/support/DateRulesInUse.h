// The date rules (epoch, four-digit years) for one test: set for the test's
// lifetime, the defaults again after it.
#pragma once
#include "util/Dates.h"

class DateRulesInUse {
 public:
  explicit DateRulesInUse(const DateEntryRules& Rules) : before_(DateRules()) { SetDateRules(Rules); }
  ~DateRulesInUse() { SetDateRules(before_); }
  DateRulesInUse(const DateRulesInUse&) = delete;
  DateRulesInUse& operator=(const DateRulesInUse&) = delete;

 private:
  DateEntryRules before_;
};
