// The non-compact IDX engine on files laid out by the tests from the format:
// opened, walked both ways, searched; kept in order (against a model of the
// keys) through inserts, rewrites and removals that split and merge nodes at
// every level and reuse the free list; number keys; builds of every size
// around the nodes' bounds; headers it cannot use; damage met by an update
// (nothing written) and bytes changed at random (never misread).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "index/IdxBuilder.h"
#include "index/IdxIndex.h"
#include "support/ErrorCapture.h"
#include "support/IdxImage.h"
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

std::vector<uint8_t> FileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

IdxKeys Walked(IdxIndex& X) {
  IdxKeys all;
  X.Walk(all);
  return all;
}

std::vector<int32_t> Backward(IdxIndex& X) {
  std::vector<int32_t> records;
  for (int32_t r = X.Skip(Bottom); !X.AtBoundary; r = X.Skip(Prev)) records.push_back(r);
  return records;
}

class IdxIndexTest : public ::testing::Test {
 protected:
  std::string Path() { return dir.Path("I.IDX"); }
  // A file of Count keys of Size bytes from the test's own writer.
  IdxKeys Made(int Count, int Size, int Most = 0, int FreeNodes = 0) {
    IdxKeys keys;
    for (int i = 1; i <= Count; ++i) keys.emplace_back(Key(i, Size), i);
    std::sort(keys.begin(), keys.end());
    IdxImageShape shape;
    shape.KeyLength = Size;
    shape.MostEntries = Most;
    shape.FreeNodes = FreeNodes;
    WriteFile(Path(), IdxImage(shape, keys));
    return keys;
  }
  void ExpectSound(const IdxKeys& Expected, const std::string& Step) {
    const IdxWalk walk = IdxWalkFile(Path());
    EXPECT_EQ(walk.Keys, Expected) << Step;
    for (const std::string& f : walk.Faults) ADD_FAILURE() << Step << ": " << f;
  }
  void TearDown() override { x.Close(); }
  TempDir dir;
  ErrorCapture errors;
  IdxIndex x;
};

TEST_F(IdxIndexTest, FileOfTheTestsWriterIsWalkedBothWaysAndSearched) {
  const IdxKeys keys = Made(70, 20, 4);  // 4 entries a node: four levels
  ASSERT_TRUE(x.Open(Path()));
  EXPECT_EQ(x.KeyExpression, "NAME");
  EXPECT_EQ(x.KeyLength, 20);
  EXPECT_EQ(x.MaxEntries(), 20);
  EXPECT_EQ(Walked(x), keys);
  std::vector<int32_t> expected;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) expected.push_back(it->second);
  EXPECT_EQ(Backward(x), expected);
  // Past either end the index stays on the entry it stood on.
  x.Skip(Bottom);
  EXPECT_EQ(x.Skip(Next), keys.back().second);
  EXPECT_TRUE(x.AtBoundary);
  x.Skip(Top);
  EXPECT_EQ(x.Skip(Prev), keys.front().second);
  EXPECT_TRUE(x.AtBoundary);
  for (const auto& [key, record] : keys) EXPECT_EQ(x.Find(key), record) << key;
  EXPECT_EQ(x.Find("nothing"), 0);
  EXPECT_EQ(x.Find(keys[5].first.substr(0, 6)), keys[5].second);  // padded with blanks
  EXPECT_TRUE(x.GotoRecord(keys[30].second, keys[30].first));
  EXPECT_EQ(x.CurrentRecord, keys[30].second);
  std::string current;
  EXPECT_TRUE(x.CurrentEntryKey(current));
  EXPECT_EQ(current, keys[30].first);
  EXPECT_EQ(x.Skip(Next), keys[31].second);
  EXPECT_EQ(x.Skip(Prev), keys[30].second);
  EXPECT_TRUE(x.GotoRecord(keys[60].second));
  EXPECT_EQ(x.Skip(Prev), keys[59].second);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(IdxIndexTest, UpdatesKeepTheOrderAndTheRulesOfTheFormat) {
  // Keys of 100 bytes: four entries a node, so that a few hundred updates
  // split and merge nodes on every level.
  const IdxKeys start = Made(40, 100, 4);
  std::set<std::pair<std::string, int32_t>> model(start.begin(), start.end());
  std::map<int32_t, std::string> keyOf;
  for (const auto& [k, r] : start) keyOf[r] = k;
  ASSERT_TRUE(x.Open(Path()));
  std::mt19937 rng(7);
  int32_t next = 41;
  int most = 0;
  for (int round = 0; round < 16; ++round) {
    // Rounds that grow the tree, then rounds that shrink it to nothing.
    const bool growing = round < 8;
    for (int step = 0; step < 40; ++step) {
      const int what = static_cast<int>(rng() % 4);
      if ((growing && what == 0) || keyOf.empty()) {
        if (!growing) break;
        const std::string k = Key(static_cast<int>(rng() % 60), 100);  // many equal keys
        x.KeyUpdate(k, next, 0);
        model.insert({k, next});
        keyOf[next++] = k;
        continue;
      }
      auto it = keyOf.begin();
      std::advance(it, static_cast<long>(rng() % keyOf.size()));
      const int32_t r = it->first;
      ASSERT_TRUE(x.GotoRecord(r, it->second)) << r;
      model.erase({it->second, r});
      if (what == 1 || (growing && what == 3)) {  // rewritten with another key
        const std::string k = what == 3 ? std::string(100, '~') : Key(static_cast<int>(rng() % 60), 100);
        x.KeyUpdate(k, r, r);
        model.insert({k, r});
        it->second = k;
        EXPECT_EQ(x.CurrentRecord, r);
      } else {  // removed
        ASSERT_TRUE(x.RemoveCurrent());
        keyOf.erase(it);
      }
      if (growing && what == 2) {  // and one more appended
        const std::string k = Key(static_cast<int>(rng() % 60), 100);
        x.KeyUpdate(k, next, -1);
        model.insert({k, next});
        keyOf[next++] = k;
      }
    }
    const IdxKeys expected(model.begin(), model.end());
    EXPECT_EQ(Walked(x), expected) << "round " << round;
    std::vector<int32_t> backward;
    for (auto it = expected.rbegin(); it != expected.rend(); ++it) backward.push_back(it->second);
    EXPECT_EQ(Backward(x), backward) << "round " << round;
    x.Close();
    ExpectSound(expected, "round " + std::to_string(round));
    most = std::max(most, IdxWalkFile(Path()).Levels);
    ASSERT_TRUE(x.Open(Path()));
  }
  EXPECT_GE(most, 4);
  // Everything removed: the merges ran up to the root, which is an empty leaf again.
  EXPECT_TRUE(model.empty());
  x.Close();
  const IdxWalk walk = IdxWalkFile(Path());
  EXPECT_EQ(walk.Levels, 1);
  EXPECT_EQ(walk.Nodes, 1);
  EXPECT_GT(walk.FreeNodes, 10);
  for (const std::string& f : walk.Faults) ADD_FAILURE() << f;
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(IdxIndexTest, FreedNodesAreTakenBeforeTheFileGrows) {
  Made(30, 100, 4, 3);  // three nodes on the free list already
  const std::size_t size = FileBytes(Path()).size();
  ASSERT_TRUE(x.Open(Path()));
  // Splits enough for the three free nodes and no more.
  for (int i = 0; i < 3; ++i) x.KeyUpdate(std::string(100, 'z'), 100 + i, 0);
  x.Close();
  EXPECT_EQ(FileBytes(Path()).size(), size);
  IdxWalk walk = IdxWalkFile(Path());
  // 8 leaves under 2 interior nodes under the root: the last leaf split,
  // then its parent; one free node left.
  EXPECT_EQ(walk.Nodes, 13);
  EXPECT_EQ(walk.FreeNodes, 1);
  for (const std::string& f : walk.Faults) ADD_FAILURE() << f;
  ASSERT_TRUE(x.Open(Path()));
  for (int i = 0; i < 12; ++i) x.KeyUpdate(std::string(100, 'y'), 200 + i, 0);
  x.Close();
  walk = IdxWalkFile(Path());
  EXPECT_EQ(walk.FreeNodes, 0);
  EXPECT_GT(FileBytes(Path()).size(), size);
  for (const std::string& f : walk.Faults) ADD_FAILURE() << f;
}

TEST_F(IdxIndexTest, EqualKeysStayInRecordOrderAcrossNodes) {
  // 50 equal keys over many leaves and two interior levels, each record found.
  IdxKeys keys;
  for (int i = 1; i <= 50; ++i) keys.emplace_back(std::string(20, 'A'), i);
  IdxImageShape shape;
  shape.KeyLength = 20;
  shape.MostEntries = 3;
  WriteFile(Path(), IdxImage(shape, keys));
  ASSERT_TRUE(x.Open(Path()));
  for (const auto& [key, record] : keys) {
    ASSERT_TRUE(x.GotoRecord(record, key)) << record;
    EXPECT_EQ(x.CurrentRecord, record);
  }
  // New equal keys go in among them by record number.
  x.KeyUpdate(std::string(20, 'A'), 51, 0);
  x.KeyUpdate(std::string(20, 'A'), 0x7FFFFF00, 0);
  ASSERT_TRUE(x.GotoRecord(25, std::string(20, 'A')));
  x.KeyUpdate(std::string(20, 'B'), 25, 25);
  x.KeyUpdate(std::string(20, 'A'), 25, 25);
  keys.emplace_back(std::string(20, 'A'), 51);
  keys.emplace_back(std::string(20, 'A'), 0x7FFFFF00);
  EXPECT_EQ(Walked(x), keys);
  x.Close();
  ExpectSound(keys, "equal keys");
}

TEST_F(IdxIndexTest, EmptyFileAndOneKey) {
  ASSERT_TRUE(x.Create(Path(), "NAME", 10));
  EXPECT_EQ(x.Skip(Top), 0);
  EXPECT_TRUE(x.AtBoundary);
  EXPECT_EQ(x.Skip(Next), 0);
  EXPECT_TRUE(x.AtBoundary);
  x.KeyUpdate("B", 2, 0);
  x.KeyUpdate("A", 1, 0);
  EXPECT_EQ(x.Skip(Top), 1);
  EXPECT_EQ(x.Skip(Next), 2);
  x.Close();
  ExpectSound({{"A         ", 1}, {"B         ", 2}}, "two keys");
  const std::vector<uint8_t> b = FileBytes(Path());
  ASSERT_EQ(b.size(), 1024u);
  EXPECT_EQ(b[0] | b[1] << 8, 512);                   // root
  EXPECT_EQ(b[4] & b[5] & b[6] & b[7], 0xFF);         // no free node
  EXPECT_EQ(b[512] | b[513] << 8, 3);                 // a root leaf
  EXPECT_EQ(b[512 + 12 + 10 + 3], 1);                 // record 1, big-endian
}

TEST(IdxNumberKey, BytesOrderAsTheNumbers) {
  const double values[] = {-1e300, -123.5, -12.25, -1, -0.5, 0, 0.5, 1, 99.75, 12345.5, 1e300};
  std::string before;
  for (const double v : values) {
    const std::string k = IdxIndex::NumberKey(v);
    EXPECT_EQ(k, IdxNumberKey(v)) << v;
    EXPECT_EQ(IdxIndex::NumberOfKey(k), v);
    if (!before.empty()) EXPECT_LT(before, k) << v;
    before = k;
  }
  EXPECT_EQ(IdxIndex::NumberKey(-0.0), IdxIndex::NumberKey(0.0));
  IdxIndex x;
  x.SetValueType('N');
  EXPECT_EQ(x.KeyType, 1);
  std::string key = "  -12.50";
  x.KeyOfValue('N', key);
  EXPECT_EQ(key, IdxNumberKey(-12.5));
  key = "        ";
  x.KeyOfValue('N', key);
  EXPECT_EQ(key, IdxNumberKey(0));
  x.SetValueType('D');
  key = "20000101";
  x.KeyOfValue('D', key);
  EXPECT_EQ(key, IdxNumberKey(2451545));  // the Julian day number
  key = "        ";
  x.KeyOfValue('D', key);
  EXPECT_EQ(key, IdxNumberKey(0));
  x.SetValueType('L');
  EXPECT_EQ(x.KeyType, 0);
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{{"T", "T"}, {"y", "T"}, {"F", "F"}, {"?", "F"}, {" ", "F"}}) {
    key = in;
    x.KeyOfValue('L', key);
    EXPECT_EQ(key, out) << in;
  }
}

TEST_F(IdxIndexTest, BuildsOfEverySizeAroundTheNodesBounds) {
  // 35 entries a node for 10-byte keys; 4 for 100-byte keys.
  for (const auto& [size, counts] : std::vector<std::pair<int, std::vector<int>>>{
           {10, {0, 1, 34, 35, 36, 70, 71, 1225, 1226, 3000}}, {100, {1, 3, 4, 5, 16, 17, 64, 65, 300}}}) {
    for (const int count : counts) {
      std::vector<std::pair<std::string, int32_t>> keys;
      for (int i = 1; i <= count; ++i) keys.emplace_back(Key(i * 31, size), i);
      {
        IdxIndex built;
        built.SetValueType('C');
        IdxBuilder b(built, Path(), "CITY", static_cast<int16_t>(size), count);
        for (const auto& [k, r] : keys) ASSERT_TRUE(b.Add(k, r));
        ASSERT_TRUE(b.Finish());
        built.Close();
      }
      std::sort(keys.begin(), keys.end());
      const std::string step = std::to_string(size) + "/" + std::to_string(count);
      ExpectSound(keys, step);
      const IdxWalk walk = IdxWalkFile(Path());
      const int most = 500 / (size + 4);
      EXPECT_EQ(walk.Nodes - (walk.Levels > 1 ? walk.Nodes - (count + most - 1) / most : 0),
                std::max(1, (count + most - 1) / most)) << step;  // leaves as full as they go
      ASSERT_TRUE(x.Open(Path())) << step;
      EXPECT_EQ(x.KeyExpression, "CITY");
      EXPECT_EQ(Walked(x), keys) << step;
      // The built tree takes updates as any other.
      x.KeyUpdate(Key(5, size), count + 1, 0);
      x.Close();
      keys.emplace_back(Key(5, size), count + 1);
      std::sort(keys.begin(), keys.end());
      ExpectSound(keys, step + " and one more");
    }
  }
}

TEST_F(IdxIndexTest, HeadersThatCannotBeUsedAreRefused) {
  struct Case {
    std::size_t At;
    uint8_t Byte;
    const char* Said;
  } cases[] = {{12, 0, "key length"}, {13, 1, "key length"}, {1, 0x40, "root"}, {0, 0x10, "root"},
               {14, 0x20, "compact"}};
  for (const Case& c : cases) {
    IdxImageShape shape;
    auto bytes = IdxImage(shape, {{"A         ", 1}});
    bytes[c.At] = c.Byte;
    WriteFile(Path(), bytes);
    errors.Errors.clear();
    IdxIndex y;
    EXPECT_FALSE(y.Open(Path())) << c.At;
    ASSERT_EQ(errors.Errors.size(), 1u) << c.At;
    EXPECT_NE(errors.Errors[0].Text.find(c.Said), std::string::npos) << errors.Describe();
  }
  WriteFile(Path(), std::vector<uint8_t>(600, 0));
  errors.Errors.clear();
  EXPECT_FALSE(x.Open(Path()));
  EXPECT_FALSE(errors.Errors.empty());
}

TEST_F(IdxIndexTest, UniqueFlagAndForClauseAreRead) {
  IdxImageShape shape;
  shape.Options = 0x09;
  shape.Condition = "AGE > 3";
  WriteFile(Path(), IdxImage(shape, {{"A         ", 1}}));
  IdxIndex y;
  ASSERT_TRUE(y.Open(Path()));
  EXPECT_TRUE(y.Unique);
  EXPECT_EQ(y.Condition, "AGE > 3");
  y.Close();
  shape.Options = 0x01;  // the text is not a FOR clause without the bit
  WriteFile(Path(), IdxImage(shape, {{"A         ", 1}}));
  ASSERT_TRUE(y.Open(Path()));
  EXPECT_EQ(y.Condition, "");
  y.Close();
}

TEST_F(IdxIndexTest, AnUpdateThatMeetsDamageWritesNothing) {
  Made(60, 20, 4);
  std::vector<uint8_t> b = FileBytes(Path());
  // The last child of the root's last child pointed past the end: the way
  // of a key greater than all.
  const uint32_t root = b[0] | b[1] << 8;
  auto lastChild = [&](uint32_t Node) {
    const uint32_t n = b[Node + 2];
    return Node + 12 + (n - 1) * 24 + 20;
  };
  const uint32_t at = b[lastChild(root)] << 24 | b[lastChild(root) + 1] << 16 | b[lastChild(root) + 2] << 8 | b[lastChild(root) + 3];
  b[lastChild(at)] = 0x40;
  WriteFile(Path(), b);
  ASSERT_TRUE(x.Open(Path()));
  x.KeyUpdate(std::string(20, '~'), 99, 0);
  EXPECT_TRUE(x.Damaged);
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_NE(errors.Errors[0].Text.find("damaged"), std::string::npos);
  x.KeyUpdate(std::string(20, ' '), 100, 0);
  EXPECT_EQ(errors.Errors.size(), 1u);
  x.Close();
  EXPECT_EQ(FileBytes(Path()), b);
}

TEST_F(IdxIndexTest, AFreeListIntoTheTreeIsDamageNotANodeWrittenOver) {
  // Three levels of four entries a node; the free list made to start at the
  // first leaf, which inserts after every key never read.
  Made(60, 20, 4);
  std::vector<uint8_t> b = FileBytes(Path());
  const uint32_t root = b[0] | b[1] << 8 | b[2] << 16;
  const auto firstChild = [&](uint32_t Node) {
    const uint32_t at = Node + 12 + 20;
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
  };
  const uint32_t leaf = firstChild(firstChild(root));
  for (int k = 0; k < 4; ++k) b[4 + static_cast<std::size_t>(k)] = static_cast<uint8_t>(leaf >> (8 * k));
  WriteFile(Path(), b);
  ASSERT_TRUE(x.Open(Path()));
  // Keys after all others until the last leaf splits and takes a node.
  for (int i = 0; i < 40 && !x.Damaged; ++i) x.KeyUpdate(std::string(19, '~') + static_cast<char>('A' + i), 100 + i, 0);
  EXPECT_TRUE(x.Damaged);
  EXPECT_FALSE(errors.Errors.empty());
  x.Close();
  const std::vector<uint8_t> after = FileBytes(Path());
  ASSERT_GE(after.size(), leaf + 512u);
  EXPECT_TRUE(std::equal(b.begin() + leaf, b.begin() + leaf + 512, after.begin() + leaf)) << "the first leaf was written over";
}

TEST_F(IdxIndexTest, DamagedFilesAreRefusedOrReportedNeverMisread) {
  // Bytes of a three-level file changed at random: the open refuses the
  // file, or walks and updates run to their end, a walk cut short by damage
  // with the damage reported (and nothing read or written out of bounds).
  Made(80, 20, 5);
  const std::vector<uint8_t> good = FileBytes(Path());
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> b = good;
    const int changes = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < changes; ++k) {
      // Mostly the header's numbers and the nodes' headers and pointers.
      const std::size_t node = (rng() % (b.size() / 512)) * 512;
      const std::size_t at = node + (rng() % 4 == 0 ? rng() % 512 : rng() % 40);
      b[at] = static_cast<uint8_t>(rng());
    }
    WriteFile(Path(), b);
    errors.Errors.clear();
    IdxIndex y;
    if (!y.Open(Path())) continue;
    std::vector<std::pair<std::string, int32_t>> all;
    const bool walked = y.Walk(all);
    for (int32_t r = y.Skip(Bottom), n = 0; !y.AtBoundary && n < 200; r = y.Skip(Prev), ++n) (void)r;
    y.KeyUpdate(Key(round, 20), 1000 + round, 0);
    if (!y.Damaged && all.size() > 1) {
      y.GotoRecord(all[all.size() / 2].second, all[all.size() / 2].first);
      y.KeyUpdate("A", all[all.size() / 2].second, all[all.size() / 2].second);
      if (y.GotoRecord(all[1].second, all[1].first)) y.RemoveCurrent();
    }
    std::vector<std::string> faults;
    std::vector<IdxEntryAt> entries;
    y.CheckNodes(faults, entries);
    if (!walked) {
      EXPECT_TRUE(y.Damaged) << round;
      EXPECT_FALSE(errors.Errors.empty()) << round;
    }
    EXPECT_LE(errors.Errors.size(), 1u) << round << errors.Describe();
    y.Close();
  }
}

}  // namespace
