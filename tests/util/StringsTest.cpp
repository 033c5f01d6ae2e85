#include <gtest/gtest.h>

#include "util/Compare.h"
#include "util/Strings.h"

TEST(Strings, CompareTextIsUnsignedBytewise) {
  EXPECT_EQ(CompareText("ABC", "ABC"), 0);
  EXPECT_EQ(CompareText("AB", "ABC"), -1);
  EXPECT_EQ(CompareText("\x80", "A"), 1);
}
