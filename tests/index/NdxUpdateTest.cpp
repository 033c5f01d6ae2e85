// The structural cases of key insertion and update: splits, a new root,
// exact fill, rewrites with unchanged and changed keys, deletions that move
// separators or empty a leaf, and files with entries wider than the key.
#include <gtest/gtest.h>

#include <memory>

#include "index/NdxIndex.h"
#include "support/NdxCheck.h"
#include "support/NdxImage.h"
#include "support/ErrorCapture.h"
#include "support/TempDir.h"
#include "util/Bytes.h"

namespace {

constexpr int32_t Next = -1;

std::string Key2(int n) { return std::string(1, static_cast<char>('A' + n / 26)) + static_cast<char>('A' + n % 26); }

class NdxUpdate : public ::testing::Test {
 protected:
  void Make(int16_t KeyLength) { ASSERT_TRUE(Ndx_Create(X(), dir.Path("I"), "F", KeyLength, 'C')); }
  void Add(const std::string& Key, int32_t Record) { Ndx_KeyUpdate(X(), Key, Record, 0); }
  // Rewrites Record with Key, the index first positioned on it as the table does.
  void Rewrite(const std::string& Key, int32_t Record) {
    ASSERT_TRUE(Ndx_GotoRecord(X(), Record));
    Ndx_KeyUpdate(X(), Key, Record, Record);
  }
  NdxCheckResult Check(int32_t Records = -1) { return NdxCheck(dir.Path("I.NDX"), Records); }
  std::vector<uint8_t> Page(int32_t N) {
    const auto bytes = NdxFileBytes(dir.Path("I.NDX"));
    return std::vector<uint8_t>(bytes.begin() + N * 512, bytes.begin() + (N + 1) * 512);
  }
  std::string EntryKey(const std::vector<uint8_t>& P, int I, int KeyLength) {
    return std::string(reinterpret_cast<const char*>(&P[4 + I * (KeyLength + 8) + 8]), static_cast<std::size_t>(KeyLength));
  }
  void TearDown() override { Ndx_Close(X()); }
  NdxIndex& X() { return *ix; }
  TempDir dir;
  std::unique_ptr<NdxIndex> ix = std::make_unique<NdxIndex>();
};

TEST_F(NdxUpdate, FullPageDoesNotSplitAndTheNextKeyMakesTheFirstSplit) {
  Make(10);
  for (int r = 1; r <= 28; ++r) Add(Key2(r), r);
  EXPECT_EQ(NdxFileBytes(dir.Path("I.NDX")).size(), 1024u);
  EXPECT_EQ(GetLE32(Page(1).data()), 28u);

  Add(Key2(29), 29);
  const auto check = Check(29);
  ASSERT_EQ(check.Problems, "");
  EXPECT_EQ(check.FilePages, 4);
  EXPECT_EQ(check.RootPage, 3);
  EXPECT_EQ(check.NextPage, 4);
  // Page 1 kept the upper 15 keys, page 2 took the lower 14.
  const auto upper = Page(1), lower = Page(2), root = Page(3);
  EXPECT_EQ(GetLE32(upper.data()), 15u);
  EXPECT_EQ(EntryKey(upper, 0, 10), Key2(15) + std::string(8, ' '));
  EXPECT_EQ(GetLE32(lower.data()), 14u);
  EXPECT_EQ(EntryKey(lower, 13, 10), Key2(14) + std::string(8, ' '));
  EXPECT_EQ(GetLE32(root.data()), 1u);
  EXPECT_EQ(GetLE32(&root[4]), 2u);       // entry 0 leads to the lower half
  EXPECT_EQ(GetLE32(&root[4 + 18]), 1u);  // entry 1 to the upper half
  EXPECT_EQ(EntryKey(root, 0, 10), Key2(14) + std::string(8, ' '));
  // The index stands on the record just written.
  EXPECT_EQ(X().CurrentRecord, 29);
  EXPECT_EQ(Ndx_Skip(X(), Next), 29);
  EXPECT_TRUE(X().AtBoundary);
}

TEST_F(NdxUpdate, BranchSplitKeepsFifteenEntriesInPlace) {
  Make(10);
  int r = 0;
  // Ascending keys: each leaf split adds one separator to the root.
  while (Check().Depth < 3) {
    ++r;
    Add(Key2(r / 26) + Key2(r % 26), r);
  }
  const auto check = Check(r);
  ASSERT_EQ(check.Problems, "");
  const auto root = Page(check.RootPage);
  EXPECT_EQ(GetLE32(root.data()), 1u);
  const auto left = Page(static_cast<int32_t>(GetLE32(&root[4])));
  const auto right = Page(static_cast<int32_t>(GetLE32(&root[4 + 18])));
  EXPECT_EQ(GetLE32(left.data()), 13u);   // 14 entries, 13 keys
  EXPECT_EQ(GetLE32(right.data()), 14u);  // 15 entries, 14 keys
}

TEST_F(NdxUpdate, RewriteWithUnchangedKeyWritesNoPage) {
  Make(10);
  for (int r = 1; r <= 40; ++r) Add(Key2(r % 7), r);
  ASSERT_TRUE(Ndx_GotoRecord(X(), 12));
  const int32_t following = [&] {
    const int32_t n = Ndx_Skip(X(), Next);
    Ndx_GotoRecord(X(), 12);
    return n;
  }();
  // Marks in bytes no entry covers: any page written from the engine's
  // buffer would lose them.
  auto bytes = NdxFileBytes(dir.Path("I.NDX"));
  for (std::size_t p = 0; p < bytes.size(); p += 512) bytes[p + 511] = 0xA5;
  NdxSaveBytes(dir.Path("I.NDX"), bytes);
  Ndx_KeyUpdate(X(), Key2(12 % 7), 12, 12);
  EXPECT_EQ(NdxFileBytes(dir.Path("I.NDX")), bytes);
  EXPECT_EQ(X().CurrentRecord, 12);
  EXPECT_EQ(Ndx_Skip(X(), Next), following);
}

TEST_F(NdxUpdate, RewriteWithChangedKeyMovesTheEntryAfterItsEqualKeys) {
  Make(10);
  Add("B", 1);
  Add("A", 2);
  Add("C", 3);
  Add("C", 4);
  Rewrite("C", 2);
  auto check = Check(4);
  ASSERT_EQ(check.Problems, "");
  std::vector<int32_t> order;
  for (const auto& e : check.Entries) order.push_back(e.Record);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 3, 4, 2}));
  EXPECT_EQ(X().CurrentRecord, 2);
  EXPECT_EQ(Ndx_Skip(X(), -2), 4);
}

// With 100-byte keys a leaf holds four: A B | C D E after the first split.
TEST_F(NdxUpdate, RemovingTheGreatestKeyOfALeafUpdatesItsSeparator) {
  Make(100);
  for (int r = 1; r <= 5; ++r) Add(std::string(1, static_cast<char>('A' + r - 1)), r);
  ASSERT_EQ(Check(5).RootPage, 3);
  Rewrite("F", 2);  // B leaves page 2, whose greatest key is then A
  const auto check = Check(5);
  ASSERT_EQ(check.Problems, "");
  EXPECT_EQ(EntryKey(Page(3), 0, 100)[0], 'A');
  EXPECT_EQ(GetLE32(Page(2).data()), 1u);

  // A leaves too: page 2 is empty, and the root's entry for it goes.
  Rewrite("G", 1);
  const auto after = Check(5);
  ASSERT_EQ(after.Problems, "");
  EXPECT_EQ(after.FilePages, 5);  // the new key split page 1 into page 4
  const auto root = Page(3);
  EXPECT_EQ(GetLE32(root.data()), 1u);
  EXPECT_EQ(GetLE32(&root[4]), 4u);
  EXPECT_EQ(GetLE32(&root[4 + 108]), 1u);
  std::string keys;
  for (const auto& e : after.Entries) keys += e.Key[0];
  EXPECT_EQ(keys, "CDEFG");
}

TEST_F(NdxUpdate, EmptiedLeafStaysInTheFileAndNextPageDoesNotShrink) {
  Make(100);
  for (int r = 1; r <= 5; ++r) Add(std::string(1, static_cast<char>('A' + r - 1)), r);
  Rewrite("D", 1);
  Rewrite("D", 2);  // page 2 loses its last key; D goes to page 1 (C D D D E: split)
  const auto check = Check(5);
  ASSERT_EQ(check.Problems, "");
  EXPECT_GE(check.NextPage, 4);
  EXPECT_EQ(check.NextPage, check.FilePages);
  std::string keys;
  for (const auto& e : check.Entries) keys += e.Key[0];
  EXPECT_EQ(keys, "CDDDE");
}

// The greatest key of a leaf that is the last child of its parent: the new
// greatest key goes to the nearest ancestor whose path is not on its last
// entry (here the root's separator for the left subtree).
TEST_F(NdxUpdate, GreatestKeyOfALastChildUpdatesTheNearestAncestor) {
  NdxImage image;
  const int32_t l1 = image.Leaf({{"A", 1}, {"C", 2}}), l2 = image.Leaf({{"F", 3}, {"M", 4}});
  const int32_t l3 = image.Leaf({{"P", 5}, {"R", 6}}), l4 = image.Leaf({{"T", 7}, {"W", 8}});
  const int32_t left = image.Branch({l1, l2}, {"C"}), right = image.Branch({l3, l4}, {"R"});
  image.RootPage = image.Branch({left, right}, {"M"});
  image.Save(dir.Path("I.NDX"));
  ASSERT_TRUE(Ndx_Open(X(), dir.Path("I")));
  ASSERT_EQ(Check(8).Problems, "");
  Rewrite("Z", 4);
  const auto check = Check(8);
  ASSERT_EQ(check.Problems, "");
  EXPECT_EQ(EntryKey(Page(image.RootPage), 0, 10), "F" + std::string(9, ' '));
  EXPECT_EQ(EntryKey(Page(left), 0, 10), "C" + std::string(9, ' '));
  EXPECT_EQ(check.Entries.back().Record, 4);
}

// A branch root over a single leaf with a single key: when that key is
// rewritten, the root loses its last entry and becomes an empty leaf, into
// which the new key then goes.
TEST_F(NdxUpdate, RootLosingItsLastEntryBecomesAnEmptyLeaf) {
  NdxImage image;
  const int32_t leaf = image.Leaf({{"ONLY", 1}});
  image.RootPage = image.Branch({leaf}, {});
  image.Save(dir.Path("I.NDX"));
  ASSERT_TRUE(Ndx_Open(X(), dir.Path("I")));
  Rewrite("NEW", 1);
  const auto check = Check(1);
  ASSERT_EQ(check.Problems, "");
  EXPECT_EQ(check.Depth, 1);
  EXPECT_EQ(check.RootPage, 2);
  ASSERT_EQ(check.Entries.size(), 1u);
  EXPECT_EQ(check.Entries[0].Key, "NEW       ");
  EXPECT_EQ(Ndx_Skip(X(), -3), 1);
}

// A file made elsewhere with 20-byte entries for 10-byte keys (two extra
// bytes after each key).
TEST_F(NdxUpdate, WideEntriesAreReadAndUpdatedWithTheStoredEntrySize) {
  NdxImage image;
  image.EntrySize = 20;
  image.KeysPerPage = 25;
  image.Filler = 0xEE;
  std::vector<std::pair<std::string, int32_t>> entries;
  for (int r = 1; r <= 20; ++r) entries.push_back({Key2(2 * r), r});
  const int32_t left = image.Leaf(entries);
  entries.clear();
  for (int r = 21; r <= 30; ++r) entries.push_back({Key2(2 * r), r});
  const int32_t right = image.Leaf(entries);
  image.RootPage = image.Branch({left, right}, {Key2(40)});
  image.Save(dir.Path("I.NDX"));

  ASSERT_TRUE(Ndx_Open(X(), dir.Path("I")));
  EXPECT_EQ(X().EntrySize, 20);
  EXPECT_EQ(Ndx_Find(X(), Key2(22)), 11);
  EXPECT_EQ(Ndx_Skip(X(), Next), 12);
  EXPECT_EQ(Ndx_Find(X(), Key2(42)), 21);
  for (int r = 31; r <= 60; ++r) Add(Key2(2 * (r - 30) + 1), r);  // odd keys between
  Rewrite(Key2(99), 5);

  const auto check = Check(60);
  ASSERT_EQ(check.Problems, "");
  EXPECT_EQ(check.EntrySize, 20);
  ASSERT_EQ(check.Entries.size(), 60u);
  EXPECT_EQ(check.Entries.back().Record, 5);
  // The entries that came with the file keep their extra bytes.
  const auto bytes = NdxFileBytes(dir.Path("I.NDX"));
  int kept = 0;
  for (std::size_t p = 1; p < bytes.size() / 512; ++p) {
    const uint8_t* page = &bytes[p * 512];
    const int n = GetLE16(page);
    if (GetLE32(page + 4) != 0) continue;  // branch
    for (int i = 0; i < n; ++i) {
      const uint8_t* e = page + 4 + i * 20;
      const int32_t rec = static_cast<int32_t>(GetLE32(e + 4));
      if (rec <= 30 && rec != 5 && e[18] == 0xEE && e[19] == 0xEE) ++kept;
    }
  }
  EXPECT_EQ(kept, 29);
}

TEST_F(NdxUpdate, EqualKeysRunningAcrossLeavesStayInInsertionOrder) {
  Make(10);
  for (int r = 1; r <= 100; ++r) Add(r % 2 ? "SAME" : "OTHER", r);
  const auto check = Check(100);
  ASSERT_EQ(check.Problems, "");
  std::vector<int32_t> same;
  for (const auto& e : check.Entries)
    if (e.Key.rfind("SAME", 0) == 0) same.push_back(e.Record);
  ASSERT_EQ(same.size(), 50u);
  for (std::size_t i = 1; i < same.size(); ++i) EXPECT_LT(same[i - 1], same[i]);
  EXPECT_EQ(Ndx_Find(X(), "SAME"), 1);
  EXPECT_EQ(Ndx_Skip(X(), -4), 99);
}

}  // namespace
