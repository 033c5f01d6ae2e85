// The table code page for one test: set for the test's lifetime, CP437 again after it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"

class CodePageInUse {
 public:
  explicit CodePageInUse(const std::string& Name) {
    const auto page = CodePage::Named(Name);
    EXPECT_TRUE(page) << Name;
    if (page) SetTextCodePage(*page);
  }
  ~CodePageInUse() { SetTextCodePage(CodePage()); }
  CodePageInUse(const CodePageInUse&) = delete;
  CodePageInUse& operator=(const CodePageInUse&) = delete;
};
