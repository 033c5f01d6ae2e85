#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "util/Compare.h"
#include "util/Strings.h"

namespace {

// Items of Size bytes: a length byte, the text, then a tag byte at the end
// that says where the item came from.
struct ItemArray {
  uint16_t Size;
  std::vector<uint8_t> Bytes;
  ItemArray(const std::vector<std::string>& texts, uint16_t size) : Size(size), Bytes(texts.size() * size) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      uint8_t* p = &Bytes[i * size];
      p[0] = static_cast<uint8_t>(texts[i].size());
      std::memcpy(p + 1, texts[i].data(), texts[i].size());
      p[size - 1] = static_cast<uint8_t>(i);
    }
  }
  int32_t Count() const { return static_cast<int32_t>(Bytes.size() / Size); }
  std::string Text(int32_t i) const { return ItemText(&Bytes[static_cast<std::size_t>(i) * Size]); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (int32_t i = 0; i < Count(); ++i) t.push_back(Text(i));
    return t;
  }
};

TEST(CompareOrder, DirectionSetsTheResults) {
  CompareOrder up(true);
  EXPECT_EQ(up.Compare("B", "A"), 1);
  EXPECT_EQ(up.Compare("A", "B"), -1);
  EXPECT_EQ(up.Compare("A", "A"), 0);
  up.SetOrder(false);
  EXPECT_FALSE(up.Ascending);
  EXPECT_EQ(up.GreaterResult, -1);
  EXPECT_EQ(up.LessResult, 1);
  EXPECT_EQ(up.Compare("B", "A"), -1);
  EXPECT_EQ(up.Compare("a", "B"), -1);  // byte order: lower case after upper case
  EXPECT_EQ(up.Compare("", ""), 0);
}

TEST(SortByOrder, ThreeLettersBothWays) {
  ItemArray items({"B", "A", "C"}, 4);
  CompareOrder down(false);
  SortByOrder(down, items.Bytes.data(), items.Size, items.Count());
  EXPECT_EQ(items.Texts(), (std::vector<std::string>{"C", "B", "A"}));
  CompareOrder up(true);
  SortByOrder(up, items.Bytes.data(), items.Size, items.Count());
  EXPECT_EQ(items.Texts(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(items.Bytes[3], 1);  // "A" came from position 1; its tag moved with it
}

TEST(SortByOrder, ComparesOnlyTheItemString) {
  // Trailing bytes differ but play no part; prefixes sort first; bytes are unsigned.
  ItemArray items({"ab", "\x80", "a", "abc", "B", ""}, 6);
  CompareOrder up(true);
  SortByOrder(up, items.Bytes.data(), items.Size, items.Count());
  EXPECT_EQ(items.Texts(), (std::vector<std::string>{"", "B", "a", "ab", "abc", "\x80"}));
}

TEST(SortByOrder, CountOfOneOrLessChangesNothing) {
  ItemArray items({"Z", "A"}, 3);
  const auto before = items.Bytes;
  CompareOrder up(true);
  SortByOrder(up, items.Bytes.data(), items.Size, 1);
  SortByOrder(up, items.Bytes.data(), items.Size, 0);
  SortByOrder(up, items.Bytes.data(), items.Size, -5);
  EXPECT_EQ(items.Bytes, before);
}

// A descendant may sort by another rule through the virtual Compare.
class ByLength : public CompareOrder {
 public:
  int16_t Compare(std::string_view A, std::string_view B) override {
    if (A.size() == B.size()) return 0;
    return A.size() > B.size() ? GreaterResult : LessResult;
  }
};

TEST(SortByOrder, UsesTheVirtualCompare) {
  ItemArray items({"ccc", "a", "bb", "dddd"}, 6);
  ByLength order;
  SortByOrder(order, items.Bytes.data(), items.Size, items.Count());
  EXPECT_EQ(items.Texts(), (std::vector<std::string>{"a", "bb", "ccc", "dddd"}));
}

// Larger arrays agree with a reference sort: random texts with many equal
// keys, already sorted, reversed, all equal, and more items than 16-bit item
// numbers can count (the match list has no such limit).
TEST(SortByOrder, AgreesWithAReferenceSortOnLargeArrays) {
  std::mt19937 random(7);
  auto randomTexts = [&](int n, int alphabet) {
    std::vector<std::string> t;
    for (int i = 0; i < n; ++i) {
      std::string s;
      const int len = static_cast<int>(random() % 4);
      for (int k = 0; k < len; ++k) s += static_cast<char>('A' + random() % alphabet);
      t.push_back(s);
    }
    return t;
  };
  std::vector<std::vector<std::string>> inputs = {randomTexts(5000, 3), randomTexts(40000, 26)};
  std::vector<std::string> ascending;
  for (int i = 0; i < 40000; ++i) ascending.push_back(std::to_string(100000 + i));
  inputs.push_back(ascending);
  inputs.push_back(std::vector<std::string>(ascending.rbegin(), ascending.rend()));
  inputs.push_back(std::vector<std::string>(40000, "same"));
  for (bool up : {true, false}) {
    for (const auto& input : inputs) {
      ItemArray items(input, 12);
      CompareOrder order(up);
      SortByOrder(order, items.Bytes.data(), items.Size, items.Count());
      std::vector<std::string> expected = input;
      std::sort(expected.begin(), expected.end(), [up](const std::string& a, const std::string& b) {
        return up ? CompareText(a, b) < 0 : CompareText(a, b) > 0;
      });
      ASSERT_EQ(items.Texts(), expected) << input.size() << (up ? " up" : " down");
    }
  }
}

TEST(SwapBytes, ExchangesSizeBytes) {
  char a[] = "abcd", b[] = "wxyz";
  SwapBytes(a, b, 2);
  EXPECT_STREQ(a, "wxcd");
  EXPECT_STREQ(b, "abyz");
  SwapBytes(a, b, 0);
  EXPECT_STREQ(a, "wxcd");
}

TEST(ItemText, NeverReadsPastTheItem) {
  const uint8_t item[] = {200, 'a', 'b', 'c', 'd'};
  EXPECT_EQ(ItemText(item, 5), "abcd");
  const uint8_t shortItem[] = {2, 'x', 'y', 'z'};
  EXPECT_EQ(ItemText(shortItem, 4), "xy");
  EXPECT_EQ(ItemText(shortItem), "xy");
}

}  // namespace
