// The NTX engine on files laid out by the tests from the format: opened,
// walked both ways, searched, and kept in order (against a model of the
// keys) through inserts, rewrites and removals that split, borrow and merge
// pages; the number keys' text; a build from keys in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "index/NtxBuilder.h"
#include "index/NtxIndex.h"
#include "support/ErrorCapture.h"
#include "support/NtxImage.h"
#include "support/TempDir.h"

namespace {

constexpr int32_t Next = -1;
constexpr int32_t Prev = -2;
constexpr int32_t Top = -3;
constexpr int32_t Bottom = -4;

std::string Key(int N, int Size) {
  std::string k = "K" + std::to_string(N % 997 * 7919 % 10007);
  k.resize(static_cast<std::size_t>(Size), ' ');
  return k;
}

void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

NtxKeys Walked(NtxIndex& X, bool Backward = false) {
  NtxKeys keys;
  std::vector<std::pair<std::string, int32_t>> all;
  X.Walk(all);
  if (!Backward) return all;
  for (int32_t r = X.Skip(Bottom); !X.AtBoundary; r = X.Skip(Prev)) keys.emplace_back("", r);
  return keys;
}

class NtxIndexTest : public ::testing::Test {
 protected:
  std::string Path() { return dir.Path("I.NTX"); }
  // A file of Count keys of Size bytes from the test's own writer.
  NtxKeys Made(int Count, int Size, int MaxItem = 0) {
    NtxKeys keys;
    for (int i = 1; i <= Count; ++i) keys.emplace_back(Key(i, Size), i);
    std::sort(keys.begin(), keys.end());
    NtxImageShape shape;
    shape.KeySize = Size;
    shape.MaxItem = MaxItem;
    WriteFile(Path(), NtxImage(shape, keys));
    return keys;
  }
  void TearDown() override { x.Close(); }
  TempDir dir;
  ErrorCapture errors;
  NtxIndex x;
};

TEST_F(NtxIndexTest, FileOfTheTestsWriterIsWalkedBothWaysAndSearched) {
  const NtxKeys keys = Made(60, 100);  // 8 keys a page: two levels
  ASSERT_TRUE(x.Open(Path()));
  EXPECT_EQ(x.KeyExpression, "NAME");
  EXPECT_EQ(x.KeyLength, 100);
  EXPECT_EQ(Walked(x), keys);
  std::vector<int32_t> backward;
  for (int32_t r = x.Skip(Bottom); !x.AtBoundary; r = x.Skip(Prev)) backward.push_back(r);
  std::vector<int32_t> expected;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) expected.push_back(it->second);
  EXPECT_EQ(backward, expected);
  // Past the end the index stays on the last entry.
  x.Skip(Bottom);
  EXPECT_EQ(x.Skip(Next), keys.back().second);
  EXPECT_TRUE(x.AtBoundary);
  for (const auto& [key, record] : keys) EXPECT_EQ(x.Find(key), record) << key;
  EXPECT_EQ(x.Find("nothing"), 0);
  EXPECT_TRUE(x.GotoRecord(keys[30].second, keys[30].first));
  EXPECT_EQ(x.CurrentRecord, keys[30].second);
  EXPECT_EQ(x.Skip(Next), keys[31].second);
  EXPECT_TRUE(errors.Errors.empty());
}

TEST_F(NtxIndexTest, UpdatesKeepTheOrderAndTheRulesOfTheFormat) {
  NtxKeys start = Made(40, 100);
  std::set<std::pair<std::string, int32_t>> model(start.begin(), start.end());
  std::map<int32_t, std::string> keyOf;
  for (const auto& [k, r] : start) keyOf[r] = k;
  ASSERT_TRUE(x.Open(Path()));
  std::mt19937 rng(7);
  int32_t next = 41;
  for (int round = 0; round < 12; ++round) {
    for (int step = 0; step < 40; ++step) {
      const int what = static_cast<int>(rng() % 3);
      if (what == 0 || keyOf.empty()) {  // append
        const std::string k = Key(static_cast<int>(rng() % 50), 100);
        x.KeyUpdate(k, next, 0);
        model.insert({k, next});
        keyOf[next++] = k;
      } else {
        auto it = keyOf.begin();
        std::advance(it, static_cast<long>(rng() % keyOf.size()));
        const int32_t r = it->first;
        model.erase({it->second, r});
        ASSERT_TRUE(x.GotoRecord(r, it->second));
        if (what == 1) {  // rewrite with another key
          const std::string k = Key(static_cast<int>(rng() % 50), 100);
          x.KeyUpdate(k, r, r);
          model.insert({k, r});
          it->second = k;
          EXPECT_EQ(x.CurrentRecord, r);
        } else {  // rewritten to the greatest key: removed inside, added at the right edge
          x.KeyUpdate(std::string(100, '~'), r, r);
          model.insert({std::string(100, '~'), r});
          it->second = std::string(100, '~');
        }
      }
    }
    const NtxKeys expected(model.begin(), model.end());
    EXPECT_EQ(Walked(x), expected) << "round " << round;
    x.Close();
    const NtxWalk walk = NtxWalkFile(Path());
    EXPECT_EQ(walk.Keys, expected) << "round " << round;
    EXPECT_TRUE(walk.Faults.empty()) << walk.Faults.front();
    ASSERT_TRUE(x.Open(Path()));
  }
  EXPECT_TRUE(errors.Errors.empty());
}

TEST_F(NtxIndexTest, RemovalsMergePagesAndFreeThemForReuse) {
  NtxKeys keys = Made(80, 100);
  ASSERT_TRUE(x.Open(Path()));
  // Every key moved to the end in turn: each old entry goes (borrowing and
  // merging), each new one goes in at the right edge.
  int32_t i = 0;
  for (auto& [key, record] : keys) {
    ASSERT_TRUE(x.GotoRecord(record, key));
    key = std::string(99, 'z') + static_cast<char>('0' + i++ % 10);
    x.KeyUpdate(key, record, record);
  }
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(Walked(x), keys);
  x.Close();
  const NtxWalk walk = NtxWalkFile(Path());
  EXPECT_EQ(walk.Keys, keys);
  for (const std::string& f : walk.Faults) ADD_FAILURE() << f;
  EXPECT_TRUE(errors.Errors.empty());
}

TEST_F(NtxIndexTest, EmptyFileAndOneKey) {
  ASSERT_TRUE(x.Create(Path(), "NAME", 10, 0));
  EXPECT_EQ(x.Skip(Top), 0);
  EXPECT_TRUE(x.AtBoundary);
  x.KeyUpdate("B", 2, 0);
  x.KeyUpdate("A", 1, 0);
  EXPECT_EQ(x.Skip(Top), 1);
  EXPECT_EQ(x.Skip(Next), 2);
  x.Close();
  const NtxWalk walk = NtxWalkFile(Path());
  EXPECT_EQ(walk.Keys, (NtxKeys{{"A         ", 1}, {"B         ", 2}}));
  EXPECT_TRUE(walk.Faults.empty());
}

TEST(NtxNumberKey, TextOfTheValueWithNegativesMapped) {
  struct Case {
    const char* Value;
    int Width, Decimals;
    const char* Key;
  } cases[] = {
      {"    42.50", 9, 2, "000042.50"}, {"42.5", 9, 2, "000042.50"}, {"", 5, 0, "00000"},
      {"-1.5", 5, 1, ",,+.'"},  // 001.5: each c but the point 5Ch - c
      {"  -123", 6, 0, ",,,+*)"}, {"7", 3, 0, "007"},
  };
  for (const Case& c : cases) EXPECT_EQ(NtxIndex::NumberKey(c.Value, c.Width, c.Decimals), std::string(c.Key).substr(0, c.Width)) << c.Value;
  // Bytes order as the numbers do.
  const double values[] = {-123.5, -12.25, -1, -0.5, 0, 0.5, 1, 99.75, 12345.5};
  std::string before;
  for (const double v : values) {
    const std::string k = NtxIndex::NumberKey(std::to_string(v), 9, 2);
    if (!before.empty()) EXPECT_LT(before, k) << v;
    before = k;
  }
}

TEST_F(NtxIndexTest, BuildFromKeysInAnyOrder) {
  std::vector<std::pair<std::string, int32_t>> keys;
  for (int i = 1; i <= 3000; ++i) keys.emplace_back(Key(i, 12), i);
  {
    NtxIndex built;
    NtxBuilder b(built, Path(), "CITY", 12, 0, 3000);
    for (const auto& [k, r] : keys) ASSERT_TRUE(b.Add(k, r));
    ASSERT_TRUE(b.Finish());
    built.Close();
  }
  std::sort(keys.begin(), keys.end());
  const NtxWalk walk = NtxWalkFile(Path());
  EXPECT_EQ(walk.Keys, keys);
  for (const std::string& f : walk.Faults) ADD_FAILURE() << f;
  // Full pages: a build in order does not leave every page half empty.
  EXPECT_LE(walk.Pages, 3000 / NtxMaxItems(12) + 4);
  ASSERT_TRUE(x.Open(Path()));
  EXPECT_EQ(x.KeyExpression, "CITY");
  EXPECT_EQ(Walked(x), keys);
}

TEST_F(NtxIndexTest, BuildsOfEverySizeKeepTheLastPagesAtHalfOrMore) {
  // 45 keys a page: one page, one more than a page, three levels, and the
  // counts around the points where the last page of a level starts.
  for (const int count : {0, 1, 45, 46, 47, 68, 91, 92, 2070, 2116, 2117, 4000}) {
    std::vector<std::pair<std::string, int32_t>> keys;
    for (int i = 1; i <= count; ++i) keys.emplace_back(Key(i * 31, 12), i);
    NtxIndex built;
    NtxBuilder b(built, Path(), "CITY", 12, 0, count);
    for (const auto& [k, r] : keys) ASSERT_TRUE(b.Add(k, r));
    ASSERT_TRUE(b.Finish());
    built.Close();
    std::sort(keys.begin(), keys.end());
    const NtxWalk walk = NtxWalkFile(Path());
    EXPECT_EQ(walk.Keys, keys) << count;
    for (const std::string& f : walk.Faults) ADD_FAILURE() << count << ": " << f;
  }
}

TEST_F(NtxIndexTest, HeadersThatCannotBeUsedAreRefused) {
  struct Case {
    std::size_t At;
    uint8_t Byte;
  } cases[] = {{0, 9}, {14, 0}, {18, 200}, {4, 0x10}};
  for (const Case& c : cases) {
    auto bytes = NtxImage(NtxImageShape{}, {{"A         ", 1}});
    bytes[c.At] = c.Byte;
    WriteFile(Path(), bytes);
    errors.Errors.clear();
    EXPECT_FALSE(x.Open(Path())) << c.At;
    EXPECT_FALSE(errors.Errors.empty()) << c.At;
  }
}

TEST_F(NtxIndexTest, UniqueAndDescendingFlagsAreReadAndADescendingIndexWalksFromTheGreatestKey) {
  const NtxKeys keys = {{"A         ", 1}, {"B         ", 3}, {"B         ", 4}, {"C         ", 2}};
  for (const bool descending : {false, true}) {
    auto bytes = NtxImage(NtxImageShape{}, keys);
    bytes[278] = 1;
    bytes[279] = descending ? 1 : 0;
    WriteFile(Path(), bytes);
    NtxIndex y;
    ASSERT_TRUE(y.Open(Path()));
    EXPECT_TRUE(y.Unique);
    EXPECT_EQ(y.Descending, descending);
    std::vector<int32_t> order;
    for (int32_t r = y.Skip(-3); !y.AtBoundary; r = y.Skip(-1)) order.push_back(r);
    const std::vector<int32_t> up{1, 3, 4, 2}, down{2, 4, 3, 1};
    EXPECT_EQ(order, descending ? down : up);
    // Backwards from the last entry, and Find on the lowest record of a key.
    order.clear();
    for (int32_t r = y.Skip(-4); !y.AtBoundary; r = y.Skip(-2)) order.push_back(r);
    EXPECT_EQ(order, descending ? up : down);
    EXPECT_EQ(y.Find("B"), 3);
    y.Close();
  }
}

TEST_F(NtxIndexTest, PageOutsideTheFileIsDamage) {
  Made(60, 100);
  auto bytes = NtxImage(NtxImageShape{100, 0, "NAME", 0, 6}, {});
  std::ifstream in(Path(), std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The root's first child pointed far past the end.
  const std::size_t slot = b[1024 + 2] | (b[1024 + 3] << 8);
  b[1024 + slot + 3] = 0x40;
  WriteFile(Path(), b);
  ASSERT_TRUE(x.Open(Path()));
  x.Skip(Top);
  EXPECT_TRUE(x.Damaged);
  ASSERT_FALSE(errors.Errors.empty());
  EXPECT_NE(errors.Errors.front().Text.find("damaged"), std::string::npos);
}

TEST_F(NtxIndexTest, SlotsThatShareBytesAreDamage) {
  // A free slot named a few bytes before a used one (an insert there would
  // write over that entry's key), and a used slot the same way.
  for (const int named : {5, 1}) {
    SCOPED_TRACE(named);
    x.Close();
    Made(3, 10);
    std::ifstream in(Path(), std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t table = 1024 + 2;
    const unsigned slot = (b[table] | (b[table + 1] << 8)) - 4;
    b[table + 2 * named] = static_cast<uint8_t>(slot);
    b[table + 2 * named + 1] = static_cast<uint8_t>(slot >> 8);
    WriteFile(Path(), b);
    errors.Errors.clear();
    ASSERT_TRUE(x.Open(Path()));
    x.Skip(Top);
    EXPECT_TRUE(x.Damaged);
    EXPECT_FALSE(errors.Errors.empty());
  }
}

TEST_F(NtxIndexTest, PagesNamedWhereTheyMustNotBeAreDamageNotALoop) {
  // A two-level file (leaves at 2048, 3072, 4096 under the root at 1024):
  // the root naming its first leaf twice (the leaf is then its own
  // neighbour when it runs short) or itself in its place, or the free chain
  // starting at that leaf (a split would take it as its new page).
  struct Case {
    const char* What;
    bool FreeChain;
    uint8_t Page;  // the page named (high byte of its offset)
  } cases[] = {{"the root names its first leaf twice", false, 0x08},
               {"the root names itself", false, 0x04},
               {"the free chain starts at a leaf the update reads", true, 0x08},
               {"the free chain starts at a leaf the update does not read", true, 0x0C}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    x.Close();
    const NtxKeys keys = Made(12, 10, 4);
    std::ifstream in(Path(), std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t at = c.FreeChain ? 8 : 1024 + (b[1024 + 4] | (b[1024 + 5] << 8));  // root entry 1's child
    b[at] = 0x00;
    b[at + 1] = c.Page;
    b[at + 2] = b[at + 3] = 0;
    WriteFile(Path(), b);
    errors.Errors.clear();
    ASSERT_TRUE(x.Open(Path()));
    // The first leaf's keys moved after all others, then keys put before them.
    for (int i = 0; i < 4 && !x.Damaged; ++i) {
      x.GotoRecord(keys[static_cast<std::size_t>(i)].second, keys[static_cast<std::size_t>(i)].first);
      x.KeyUpdate("Z" + std::to_string(i), keys[static_cast<std::size_t>(i)].second, keys[static_cast<std::size_t>(i)].second);
    }
    for (int i = 0; i < 6 && !x.Damaged; ++i) x.KeyUpdate("A" + std::to_string(i), 100 + i, 0);
    EXPECT_TRUE(x.Damaged);
    EXPECT_FALSE(errors.Errors.empty());
  }
}

TEST_F(NtxIndexTest, PagesSharedByEveryEntryOfTheirParentEndAWalkAsDamage) {
  // Six levels, each page's 36 children all the next page: a walk would
  // meet 36^5 * 35 keys in 6 pages. Every entry names record 99999.
  constexpr int MaxItem = 35, KeySize = 10, Levels = 6;
  NtxImageShape shape;
  shape.KeySize = KeySize;
  shape.MaxItem = MaxItem;
  std::vector<uint8_t> b = NtxImage(shape, {});
  b.resize(1024);
  const std::size_t first = 2 + 2 * (MaxItem + 1), entry = KeySize + 8;
  for (int level = 0; level < Levels; ++level) {
    const std::size_t page = b.size();
    b.resize(page + 1024, 0);
    const uint32_t child = level + 1 < Levels ? static_cast<uint32_t>(page + 1024) : 0;
    b[page] = MaxItem;
    for (int i = 0; i <= MaxItem; ++i) {
      const std::size_t slot = first + static_cast<std::size_t>(i) * entry;
      b[page + 2 + 2 * i] = static_cast<uint8_t>(slot);
      b[page + 3 + 2 * i] = static_cast<uint8_t>(slot >> 8);
      for (int k = 0; k < 4; ++k) b[page + slot + k] = static_cast<uint8_t>(child >> (8 * k));
      if (i == MaxItem) continue;  // the last entry holds only the child
      b[page + slot + 4] = 0x9F;
      b[page + slot + 5] = 0x86;
      b[page + slot + 6] = 0x01;  // 99999
      std::fill(b.begin() + static_cast<std::ptrdiff_t>(page + slot + 8),
                b.begin() + static_cast<std::ptrdiff_t>(page + slot + entry), '~');
    }
  }
  WriteFile(Path(), b);
  struct Case {
    const char* What;
    std::function<void(NtxIndex&)> Walk;
  } cases[] = {
      {"a walk in key order", [](NtxIndex& X) { std::vector<std::pair<std::string, int32_t>> all; X.Walk(all); }},
      {"a record looked for", [](NtxIndex& X) { X.GotoRecord(5); }},
      {"a record looked for by its key", [](NtxIndex& X) { X.GotoRecord(5, "~"); }},
      {"moves backwards one at a time", [](NtxIndex& X) { for (X.Skip(Bottom); !X.AtBoundary;) X.Skip(Prev); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    errors.Errors.clear();
    NtxIndex y;
    ASSERT_TRUE(y.Open(Path()));
    c.Walk(y);
    EXPECT_TRUE(y.Damaged);
    EXPECT_FALSE(errors.Errors.empty());
    y.Close();
  }
}

TEST_F(NtxIndexTest, BytesAfterTheLastPageAreKeptAndNewPagesComeAfterThem) {
  NtxKeys keys = Made(12, 10, 4);
  std::ofstream(Path(), std::ios::binary | std::ios::app).write("abc", 3);
  ASSERT_TRUE(x.Open(Path()));
  for (int i = 0; i < 10; ++i) {
    keys.emplace_back(Key(100 + i, 10), 100 + i);
    x.KeyUpdate(keys.back().first, keys.back().second, 0);
  }
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(Walked(x), keys);
  EXPECT_FALSE(x.Damaged);
  EXPECT_TRUE(errors.Errors.empty());
  x.Close();
  std::ifstream in(Path(), std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(b.size(), 5 * 1024u + 3);
  EXPECT_EQ(std::string(b.begin() + 5 * 1024, b.begin() + 5 * 1024 + 3), "abc");
  EXPECT_EQ(b.size() % 1024, 0u);
}

TEST_F(NtxIndexTest, UpdateThatMeetsDamageAfterFreeingAPageWritesNothing) {
  // Three levels of 100-byte keys (8 a page); the root then names its first
  // child twice. Moving the first keys away merges leaves under that child
  // (a leaf freed) until the child itself runs short: its neighbour is
  // itself, damage. The update that meets it leaves the file as it was.
  ASSERT_TRUE(x.Create(Path(), "K", 100, 0));
  NtxKeys keys;
  for (int i = 1; i <= 300; ++i) keys.emplace_back(Key(i, 100), i);
  for (const auto& [key, record] : keys) x.KeyUpdate(key, record, -1);
  x.Close();
  std::sort(keys.begin(), keys.end());
  const auto read = [&] {
    std::ifstream in(Path(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::vector<uint8_t> b = read();
  const std::size_t root = b[4] | (b[5] << 8) | (b[6] << 16);
  const std::size_t first = root + (b[root + 2] | (b[root + 3] << 8));
  const std::size_t second = root + (b[root + 4] | (b[root + 5] << 8));
  std::copy(b.begin() + static_cast<std::ptrdiff_t>(first), b.begin() + static_cast<std::ptrdiff_t>(first + 4),
            b.begin() + static_cast<std::ptrdiff_t>(second));
  WriteFile(Path(), b);
  ASSERT_TRUE(x.Open(Path()));
  bool damaged = false;
  for (std::size_t i = 0; i < keys.size() && !damaged; ++i) {
    const std::vector<uint8_t> before = read();
    x.GotoRecord(keys[i].second, keys[i].first);
    x.KeyUpdate(std::string(100, '~'), keys[i].second, keys[i].second);
    damaged = x.Damaged;
    if (damaged) EXPECT_EQ(read(), before) << "update " << i;
  }
  EXPECT_TRUE(damaged);
  EXPECT_FALSE(errors.Errors.empty());
}

TEST_F(NtxIndexTest, DamagedFilesAreRefusedOrReportedNeverMisread) {
  // Bytes of a two-level file changed at random: the open refuses the file,
  // or walks and updates run to their end, a walk cut short by damage with
  // the damage reported (and nothing read or written out of bounds).
  Made(60, 100);
  std::ifstream in(Path(), std::ios::binary);
  const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> b = good;
    const int changes = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < changes; ++k) {
      // Mostly the header's numbers and the pages' counts and offset tables.
      const std::size_t page = (rng() % (b.size() / 1024)) * 1024;
      const std::size_t at = page + (rng() % 4 == 0 ? rng() % 1024 : rng() % 40);
      b[at] = static_cast<uint8_t>(rng());
    }
    WriteFile(Path(), b);
    errors.Errors.clear();
    NtxIndex y;
    if (!y.Open(Path())) continue;
    std::vector<std::pair<std::string, int32_t>> all;
    const bool walked = y.Walk(all);
    for (int32_t r = y.Skip(Bottom), n = 0; !y.AtBoundary && n < 200; r = y.Skip(Prev), ++n) (void)r;
    y.KeyUpdate(Key(round, 100), 1000 + round, 0);
    if (!y.Damaged && all.size() > 1) {
      y.GotoRecord(all[all.size() / 2].second, all[all.size() / 2].first);
      y.KeyUpdate("A", all[all.size() / 2].second, all[all.size() / 2].second);
    }
    if (!walked) {
      EXPECT_TRUE(y.Damaged) << round;
      EXPECT_FALSE(errors.Errors.empty()) << round;
    }
    y.Close();
  }
}

}  // namespace
