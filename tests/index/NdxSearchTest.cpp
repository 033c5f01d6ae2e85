// Search and movement: Ndx_Find, Ndx_Skip, Ndx_GotoRecord and the key forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "index/NdxIndex.h"
#include "support/NdxCheck.h"
#include "support/ErrorCapture.h"
#include "support/NdxImage.h"
#include "support/TempDir.h"

namespace {

// Codes for Ndx_Skip. They are negative, and a code outside the set, such as the 7 tried below,
// gives 0.
constexpr int32_t Next = -1, Prev = -2, Top = -3, Bottom = -4;

class NdxSearch : public ::testing::Test {
 protected:
  // ASSERT_TRUE leaves only this helper when it fails, so the calling test would still run on.
  void Make(int16_t KeyLength, char Letter) {
    ASSERT_TRUE(Ndx_Create(X(), dir.Path("I"), "F", KeyLength, Letter));
  }
  // The trailing 0 names no earlier entry to replace, so each call inserts, even when the key is
  // already there.
  void Add(const std::string& Key, int32_t Record) { Ndx_KeyUpdate(X(), Key, Record, 0); }
  // A fresh object carries over no position from the moves before, which is what the tests of a
  // first move need. The close comes first, while the old object still exists.
  void Reopen() {
    Ndx_Close(X());
    ix = std::make_unique<NdxIndex>();
    ASSERT_TRUE(Ndx_Open(X(), dir.Path("I")));
  }
  // A move that fails sets AtBoundary and still returns a record, so the flag is tested before the
  // push; otherwise the last entry would be listed twice. On an empty index Top sets the flag at
  // once and the list stays empty.
  std::vector<int32_t> Forward() {
    std::vector<int32_t> r;
    for (int32_t n = Ndx_Skip(X(), Top); !X().AtBoundary; n = Ndx_Skip(X(), Next)) r.push_back(n);
    return r;
  }
  // The list is left in the order visited, last entry first, so callers compare it with a reversed
  // one.
  std::vector<int32_t> Backward() {
    std::vector<int32_t> r;
    for (int32_t n = Ndx_Skip(X(), Bottom); !X().AtBoundary; n = Ndx_Skip(X(), Prev)) r.push_back(n);
    return r;
  }
  void TearDown() override { Ndx_Close(X()); }
  // Declared before ix, so it is destroyed after it: the index object is gone before its
  // directory.
  TempDir dir;
  std::unique_ptr<NdxIndex> ix = std::make_unique<NdxIndex>();
  NdxIndex& X() { return *ix; }
};

TEST_F(NdxSearch, EmptyIndexFindsNothingAndEveryMoveIsAtTheBoundary) {
  Make(10, 'C');
  for (int32_t code : {Next, Prev, Top, Bottom}) {
    EXPECT_EQ(Ndx_Skip(X(), code), 0) << code;
    EXPECT_TRUE(X().AtBoundary) << code;
  }
  EXPECT_EQ(Ndx_Find(X(), "A"), 0);
  EXPECT_FALSE(Ndx_GotoRecord(X(), 1));
}

TEST_F(NdxSearch, NextDirectlyAfterOpeningGivesTheFirstKey) {
  Make(10, 'C');
  Add("M", 1);
  Add("C", 2);
  Add("X", 3);
  Reopen();
  EXPECT_EQ(Ndx_Skip(X(), Next), 2);
  EXPECT_FALSE(X().AtBoundary);
  Reopen();
  // Without a position Prev also lands on the first key, C of record 2, and not on the last.
  EXPECT_EQ(Ndx_Skip(X(), Prev), 2);
}

TEST_F(NdxSearch, MovesPastTheEndsStayOnTheLastAndFirstEntries) {
  Make(10, 'C');
  Add("B", 1);
  Add("A", 2);
  Add("C", 3);
  EXPECT_EQ(Ndx_Skip(X(), Bottom), 3);
  // The order is A (2), B (1), C (3). The failed Next stays on C, so the Prev after it gives B and
  // does not return C again.
  EXPECT_EQ(Ndx_Skip(X(), Next), 3);
  EXPECT_TRUE(X().AtBoundary);
  EXPECT_EQ(Ndx_Skip(X(), Prev), 1);
  EXPECT_FALSE(X().AtBoundary);
  EXPECT_EQ(Ndx_Skip(X(), Top), 2);
  EXPECT_EQ(Ndx_Skip(X(), Prev), 2);
  EXPECT_TRUE(X().AtBoundary);
  EXPECT_EQ(Ndx_Skip(X(), Next), 1);
  EXPECT_EQ(Ndx_Skip(X(), 7), 0);
}

TEST_F(NdxSearch, EqualKeysKeepInsertionOrder) {
  Make(10, 'C');
  Add("K", 3);
  Add("A", 9);
  Add("K", 1);
  Add("K", 2);
  Add("Z", 4);
  Add("Z", 5);
  // Among equal keys the first one added is found, record 3, although records 1 and 2 are lower.
  EXPECT_EQ(Ndx_Find(X(), "K"), 3);
  EXPECT_EQ(Ndx_Skip(X(), Next), 1);
  EXPECT_EQ(Ndx_Skip(X(), Next), 2);
  EXPECT_EQ(Ndx_Skip(X(), Bottom), 5);
  EXPECT_EQ(Forward(), (std::vector<int32_t>{9, 3, 1, 2, 4, 5}));
}

TEST_F(NdxSearch, ShortCharacterKeyIsFilledWithSpaces) {
  Make(10, 'C');
  Add("ABC", 1);
  Add("AB", 2);
  EXPECT_EQ(Ndx_Find(X(), "AB"), 2);
  // The whole filled key must match: A with nine blanks equals neither entry, and the miss leaves
  // CurrentRecord at 0.
  EXPECT_EQ(Ndx_Find(X(), "A"), 0);
  EXPECT_EQ(X().CurrentRecord, 0);
  EXPECT_EQ(Ndx_Find(X(), "ABCDEFGHIJKL"), 0);
  Add("ABCDEFGHIJ", 3);
  EXPECT_EQ(Ndx_Find(X(), "ABCDEFGHIJKL"), 3);  // cut to the key length
}

TEST_F(NdxSearch, BytesFromEightyHexSortAfterTheOthers) {
  Make(4, 'C');
  Add("\x82", 1);
  Add("z", 2);
  Add("\x7f", 3);
  Add("A", 4);
  // In unsigned order the bytes are 41, 7A, 7F, 82 hex. Compared as signed characters, 82 would be
  // negative and record 1 would come first.
  EXPECT_EQ(Forward(), (std::vector<int32_t>{4, 2, 3, 1}));
}

TEST_F(NdxSearch, NumericKeysSortByValue) {
  Make(12, 'N');
  ErrorCapture reports;
  Add("  10", 1);
  Add("-2.5", 2);
  Add("  9.75", 3);
  Add("1e3", 4);
  Add("+0", 5);
  EXPECT_TRUE(reports.Errors.empty());
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 5, 3, 1, 4}));
  // The search converts its text too, so 9.750 meets the entry added as 9.75.
  EXPECT_EQ(Ndx_Find(X(), "9.750"), 3);
  EXPECT_EQ(Ndx_Find(X(), "1000"), 4);
}

// Whole numbers take a shorter way than fractions and exponents: the stored
// value is the one the general conversion gives (std::stod here), sign of
// zero and the edge of exact doubles included.
TEST_F(NdxSearch, WholeNumberKeysHoldTheValueOfTheGeneralConversion) {
  Make(20, 'N');
  // Fifteen nines lie below 2^53 = 9007199254740992, where every whole number is exact. The last
  // text is 2^53 + 1, which no double holds, so both conversions must round it alike.
  for (const char* text : {"0", "-0", "+0", "  42", "-7", "+12", "00000123", "999999999999999",
                           "-999999999999999", "9999999999999999", "12345678901234567", "9007199254740993"}) {
    ErrorCapture reports;
    const std::string key = Ndx_KeyPrepare(X(), text);
    EXPECT_TRUE(reports.Errors.empty()) << text;
    const double value = NdxKeyValue(key), expected = std::stod(text);
    EXPECT_EQ(value, expected) << text;
    // -0.0 == 0.0 holds, so the comparison above cannot tell the two zeros apart.
    EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
  }
}

TEST_F(NdxSearch, NumericKeyTextThatIsNoNumberReportsAndCountsAsZero) {
  Make(12, 'N');
  // Blanks are accepted before a number but not after it. Several of these texts, such as 0x10 and
  // nan, would pass std::stod, so it cannot stand in for the check here.
  for (const char* text : {"12 ", "1,5", "abc", "1e", "-", "0x10", "nan"}) {
    ErrorCapture reports;
    const std::string key = Ndx_KeyPrepare(X(), text);
    ASSERT_EQ(reports.Errors.size(), 1u) << text;
    EXPECT_EQ(reports.Errors[0].Code, 501);
    EXPECT_EQ(reports.Errors[0].Text, text);
    EXPECT_EQ(NdxKeyValue(key), 0.0) << text;
  }
}

// A blank number field (N(10,2) of spaces) is the key 0, as other programs
// store it: no report, so that a build over many blank records raises none.
TEST_F(NdxSearch, BlankNumericKeyTextIsZeroWithoutAReport) {
  Make(12, 'N');
  for (const char* text : {"", " ", "          "}) {
    ErrorCapture reports;
    const std::string key = Ndx_KeyPrepare(X(), text);
    EXPECT_TRUE(reports.Errors.empty()) << '"' << text << '"';
    EXPECT_EQ(NdxKeyValue(key), 0.0);
    // The zero must be the positive one, which the comparison with 0.0 does not show.
    EXPECT_FALSE(std::signbit(NdxKeyValue(key)));
  }
}

TEST_F(NdxSearch, GotoRecordWithoutEntryEndsOnTheLastEntry) {
  Make(10, 'C');
  Add("B", 1);
  Add("A", 2);
  EXPECT_FALSE(Ndx_GotoRecord(X(), 7));
  EXPECT_TRUE(X().AtBoundary);
  // The order is A (2), B (1), so the failed search stands on B, record 1, with AtBoundary set.
  EXPECT_EQ(X().CurrentRecord, 1);
  EXPECT_TRUE(Ndx_GotoRecord(X(), 2));
  EXPECT_FALSE(X().AtBoundary);
  EXPECT_EQ(Ndx_Skip(X(), Next), 1);
}

// Enough keys for three levels; every record is found by both ways of
// positioning, and the moves from there agree with the key order.
TEST_F(NdxSearch, PositioningByKeyAndByScanAgreeInADeepTree) {
  Make(10, 'C');
  const int n = 3000;
  std::vector<std::string> keys(n + 1);
  for (int r = 1; r <= n; ++r) {
    // 7919 and 500 share no factor, so each of the 500 keys occurs six times, in records 500
    // apart.
    keys[r] = std::to_string((r * 7919) % 500);  // many equal keys
    Add(keys[r], r);
  }
  const auto check = NdxCheck(dir.Path("I.NDX"), n);
  ASSERT_EQ(check.Problems, "");
  // A page takes at most 28 entries of this size, so two levels reach 28 * 28 = 784, well short of
  // 3000.
  ASSERT_GE(check.Depth, 3);
  std::vector<int32_t> order;
  // The expected order is read from the file by the checker, not through the moves under test.
  for (const auto& e : check.Entries) order.push_back(e.Record);
  EXPECT_EQ(Forward(), order);
  std::vector<int32_t> reversed(order.rbegin(), order.rend());
  EXPECT_EQ(Backward(), reversed);
  for (int r = 1; r <= n; r += 37) {
    // Six records share the key, so finding the key is not enough: the position must be on record
    // r itself, or the Next below would give another neighbour.
    ASSERT_TRUE(Ndx_GotoRecord(X(), r, keys[r])) << r;
    const int32_t after = Ndx_Skip(X(), Next);
    ASSERT_TRUE(Ndx_GotoRecord(X(), r)) << r;
    Ndx_Skip(X(), Top);  // leave the record, so that the scan runs
    ASSERT_TRUE(Ndx_GotoRecord(X(), r)) << r;
    EXPECT_EQ(Ndx_Skip(X(), Next), after) << r;
  }
  // A wrong key falls back to the scan.
  Ndx_Skip(X(), Top);
  // Record 5 is stored under 95 (5 * 7919 % 500), so the key given here cannot lead to it.
  EXPECT_TRUE(Ndx_GotoRecord(X(), 5, "no such"));
  EXPECT_EQ(X().CurrentRecord, 5);
}

}  // namespace
