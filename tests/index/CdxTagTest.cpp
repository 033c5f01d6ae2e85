// The compact index engine on files laid out by the tests from the format:
// a CDX of several tags (character, numeric, date, with a FOR clause,
// descending, three levels deep) opened and listed, each tag walked both
// ways and searched; updates against a model of the keys (splits at every
// level, merges, records too wide for a leaf's widths); builds at node
// boundaries; headers that cannot be used; damage found, reported once and
// never written through; bytes not changed kept as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>

#include "index/CdxBuilder.h"
#include "index/CdxFile.h"
#include "index/CdxTag.h"
#include "index/IndexFiles.h"
#include "index/TagFiles.h"
#include "support/CdxImage.h"
#include "support/ErrorCapture.h"
#include "support/FaultFileEnv.h"
#include "support/TempDir.h"

namespace {

// Index files are laid out from lists of (key, record) pairs or built by the engine, then walked,
// searched, changed or damaged, and the outcome is compared with the same lists. Results are
// judged from two sides: through the open tag, by Walk and Skip, and from the file's bytes, by the
// separate reader behind CdxWalkNamed and CdxWalkTag, so a tag that looks right in memory but was
// written wrongly still fails. Each test has its own directory and its own list of captured
// errors, which is cleared before the errors of a single step are counted.
constexpr int32_t Next = -1;
// These are the moves given to Skip: Top and Bottom go to an end of the tag, Next and Prev step
// from the entry it stands on.
constexpr int32_t Prev = -2;
constexpr int32_t Top = -3;
constexpr int32_t Bottom = -4;

// N counts modulo 997, so Name(998) equals Name(1), which is K7919 padded with blanks. Any 997
// successive numbers give different keys, as 10007 is prime. The text has at most six characters,
// so a Size below 6 could cut keys into equal ones.
std::string Name(int N, int Size = 10) {
  std::string k = "K" + std::to_string(N % 997 * 7919 % 10007);
  k.resize(static_cast<std::size_t>(Size), ' ');
  return k;
}

// The stream is a temporary, so it is flushed and closed before the function returns and the
// engine opens a complete file.
void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

// Orders by key, then by record. std::string compares characters as unsigned bytes, which the
// binary number keys need because their bytes go above 7F.
CdxKeys Sorted(CdxKeys Keys) {
  std::sort(Keys.begin(), Keys.end());
  return Keys;
}

// Every entry of X in its order, and the records walking back from the end.
CdxKeys Walked(CdxTag& X) {
  CdxKeys keys;
  std::vector<std::pair<std::string, int32_t>> all;
  X.Walk(all);
  return all;
}
std::vector<int32_t> Backward(TableIndex& X) {
  std::vector<int32_t> r;
  // At the boundary Skip returns the record it stayed on, so the loop must end before adding it a
  // second time.
  for (int32_t n = X.Skip(Bottom); !X.AtBoundary; n = X.Skip(Prev)) r.push_back(n);
  return r;
}
std::vector<int32_t> RecordsOf(const CdxKeys& Keys, bool Reverse = false) {
  std::vector<int32_t> r;
  for (const auto& k : Keys) r.push_back(k.second);
  if (Reverse) std::reverse(r.begin(), r.end());
  return r;
}

// The fixture's tags: 300 records.
std::vector<CdxImageTag> FixtureTags() {
  std::vector<CdxImageTag> tags;
  CdxImageTag name;
  name.Name = "NAME";
  for (int i = 1; i <= 300; ++i) name.Keys.emplace_back(Name(i), i);
  name.Keys = Sorted(name.Keys);
  tags.push_back(name);
  // Numbers (some below 0) and dates (every ninth empty) as ordered doubles.
  for (const char* tag : {"AGE", "BORN"}) {
    CdxImageTag t;
    t.Name = tag;
    t.Expression = tag;
    t.KeyLength = 8;
    t.Binary = true;
    const bool date = t.Name == "BORN";
    // AGE runs from -50.5 to 49.5 and repeats after 101 records: 1 and 102 both get 37 - 50.5 =
    // -13.5. That gives the searches equal keys to choose among.
    for (int i = 1; i <= 300; ++i)
      t.Keys.emplace_back(CdxTestDouble(date ? (i % 9 == 0 ? 0 : 2451545 + i * 13 % 400) : (i * 37 % 101) - 50.5), i);
    t.Keys = Sorted(t.Keys);
    tags.push_back(t);
  }
  CdxImageTag live = name;
  live.Name = "LIVE";
  live.Condition = ".NOT.DELETED()";
  // Leaves 270 of the 300 entries. The condition is only text here, so the entries it would filter
  // out are taken away by hand.
  live.Keys.erase(std::remove_if(live.Keys.begin(), live.Keys.end(), [](const auto& K) { return K.second % 10 == 0; }),
                  live.Keys.end());
  tags.push_back(live);
  CdxImageTag down = name;
  down.Name = "DOWN";
  // The keys stay listed in ascending order; only the flag differs, and the tests reverse the list
  // to get what a walk should give.
  down.Descending = true;
  tags.push_back(down);
  CdxImageTag deep = name;
  deep.Name = "DEEP";
  deep.LeafKeys = 5;
  deep.InteriorKeys = 4;  // 60 leaves, 15 and 4 interior nodes, a root: four levels
  // Bit 0x04 makes this the candidate tag, the only one the listing test expects to be flagged so.
  deep.Options = 0x64;
  tags.push_back(deep);
  return tags;
}

class CdxTagTest : public ::testing::Test {
 protected:
  std::string Path(const char* Name = "T.CDX") { return dir.Path(Name); }
  // Reads the file anew on each call, so a test can see what has reached the disk while the tag is
  // still open.
  std::string Bytes(const char* Name = "T.CDX") { return ReadFileBytes(Path(Name)); }
  TempDir dir;
  ErrorCapture errors;
};

TEST_F(CdxTagTest, FixtureTagsAreListedWalkedBothWaysAndSearched) {
  const std::vector<CdxImageTag> tags = FixtureTags();
  WriteFile(Path(), CdxImage(tags));
  // Makes sure the image really has four levels, or the walks below would not pass through stacked
  // interior nodes.
  ASSERT_EQ(CdxWalkNamed(Bytes(), "DEEP", false).Depth, 4);
  std::unique_ptr<TagFile> file = TagFileOpen(Path());
  ASSERT_NE(file, nullptr) << errors.Describe();
  const std::vector<TagInfo>& info = file->Tags();
  ASSERT_EQ(info.size(), tags.size());
  // Listed in the directory's (name) order.
  std::vector<std::string> names;
  for (const TagInfo& t : info) names.push_back(t.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"AGE", "BORN", "DEEP", "DOWN", "LIVE", "NAME"}));
  for (const CdxImageTag& t : tags) {
    SCOPED_TRACE(t.Name);
    // The directory lists tags by name and the fixture does not, so each tag is looked up instead
    // of matched by position.
    const TagInfo& i = *std::find_if(info.begin(), info.end(), [&](const TagInfo& I) { return I.Name == t.Name; });
    EXPECT_EQ(i.Expression, t.Expression);
    EXPECT_EQ(i.Condition, t.Condition);
    EXPECT_EQ(i.Descending, t.Descending);
    EXPECT_EQ(i.Candidate, t.Name == "DEEP");
    EXPECT_FALSE(i.Unique);
    EXPECT_EQ(i.KeyLength, t.KeyLength);
    EXPECT_EQ(i.KeyType, t.Name == "AGE" ? 'N' : t.Name == "BORN" ? 'D' : 'C');
    EXPECT_TRUE(i.Unusable.empty());
    std::unique_ptr<TableIndex> opened = file->OpenTag(t.Name);
    ASSERT_NE(opened, nullptr);
    auto& x = static_cast<CdxTag&>(*opened);
    CdxKeys expected = t.Keys;
    if (t.Descending) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Walked(x), expected);
    EXPECT_EQ(Backward(x), RecordsOf(expected, true));
    // Past either end the tag stays on the entry it stood on.
    x.Skip(Bottom);
    EXPECT_EQ(x.Skip(Next), expected.back().second);
    EXPECT_TRUE(x.AtBoundary);
    x.Skip(Top);
    EXPECT_EQ(x.Skip(Prev), expected.front().second);
    EXPECT_TRUE(x.AtBoundary);
    // Find lands on the first entry of a key in the tag's order.
    for (std::size_t k = 0; k < expected.size(); k += 7) {
      // With equal keys the first entry is the one of the lowest record, since no descending tag
      // in the fixture has duplicates.
      const auto first = std::find_if(expected.begin(), expected.end(), [&](const auto& E) { return E.first == expected[k].first; });
      EXPECT_EQ(x.Find(expected[k].first), first->second) << k;
      std::string key;
      EXPECT_TRUE(x.CurrentEntryKey(key));
      EXPECT_EQ(key, expected[k].first);
      // Find may have stopped on an earlier entry with the same key. Giving record and key puts
      // the tag on entry k itself, so that the Next below has a known start.
      EXPECT_TRUE(x.GotoRecord(expected[k].second, expected[k].first));
      EXPECT_EQ(x.CurrentRecord, expected[k].second);
      EXPECT_EQ(x.Skip(Next), k + 1 < expected.size() ? expected[k + 1].second : expected[k].second);
    }
    // Without a key the record has to be found by its number alone.
    EXPECT_TRUE(x.GotoRecord(expected[expected.size() / 2].second));
    // Zero means not found. The binary tags are left out because their keys are eight-byte
    // numbers, not text.
    if (!t.Binary) EXPECT_EQ(x.Find("nothing"), 0);
    x.Close();
  }
  std::vector<std::string> faults;
  file->CheckPages(faults);
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

// No file is opened here: once key length and value type are set, KeyOfValue turns a value's text
// into its key in place.
TEST_F(CdxTagTest, KeysOfValuesAreTheOrderedForms) {
  CdxTag x;
  x.KeyLength = 8;
  x.SetValueType('N');
  struct Case {
    char Type;
    const char* Value;
    std::string Key;
  } cases[] = {
      {'N', "  12.5", CdxTestDouble(12.5)},
      {'N', "-3", CdxTestDouble(-3)},
      {'N', "-0", CdxTestDouble(0)},
      {'N', "", CdxTestDouble(0)},
      {'D', "20000101", CdxTestDouble(2451545)},
      {'D', "        ", CdxTestDouble(0)},
  };
  for (const Case& c : cases) {
    std::string key = c.Value;
    x.KeyOfValue(c.Type, key);
    EXPECT_EQ(key, c.Key) << c.Value;
  }
  // -0 is stored as +0: 80 00 ...
  EXPECT_EQ(static_cast<uint8_t>(CdxDoubleKey(-0.0)[0]), 0x80);
  // Tags compare keys as plain bytes, so the byte order has to be the numeric order, also between
  // negative numbers, where the larger magnitude comes first.
  std::vector<std::string> ordered;
  for (double v : {-1e10, -2.5, -1.0, 0.0, 0.5, 1.0, 3e9}) ordered.push_back(CdxDoubleKey(v));
  EXPECT_TRUE(std::is_sorted(ordered.begin(), ordered.end()));
  for (double v : {-1e10, -2.5, 0.0, 3e9}) EXPECT_EQ(CdxKeyDouble(CdxDoubleKey(v)), v);
  // A 4-byte key: an Integer field, the sign bit flipped.
  CdxTag i;
  // The same value type with a length of 4 gives the integer form. -1 is FF FF FF FF and becomes
  // 7F FF FF FF, which sorts before the 80 00 00 01 of 1.
  i.KeyLength = 4;
  i.SetValueType('N');
  std::string one = "1", minus = "-1";
  i.KeyOfValue('N', one);
  i.KeyOfValue('N', minus);
  EXPECT_EQ(one, std::string("\x80\x00\x00\x01", 4));
  EXPECT_EQ(minus, std::string("\x7F\xFF\xFF\xFF", 4));
  // Logicals as T or F; character keys as they are.
  CdxTag l;
  l.KeyLength = 1;
  l.SetValueType('L');
  // A value other than T, here the question mark, becomes F.
  std::string t = "T", f = "?";
  l.KeyOfValue('L', t);
  l.KeyOfValue('L', f);
  EXPECT_EQ(t + f, "TF");
}

// A model of the entries next to the tag, compared after every few steps.
struct Model {
  // Being a set of pairs, it keeps the order an ascending tag must have: by key, and by record
  // among equal keys.
  std::set<std::pair<std::string, int32_t>> Entries;
  // A descending tag is the whole list reversed, so records with equal keys run downwards too.
  CdxKeys Ordered(bool Descending) const {
    CdxKeys k(Entries.begin(), Entries.end());
    if (Descending) std::reverse(k.begin(), k.end());
    return k;
  }
};

// Each tag gets a newly laid out file and 400 random steps, then is emptied and filled again. The
// same change goes to the tag and to the model, and the two must agree.
TEST_F(CdxTagTest, RandomInsertsReplacementsAndRemovalsKeepTheOrderAndTheRules) {
  for (const char* tagName : {"NAME", "DOWN", "DEEP", "AGE"}) {
    SCOPED_TRACE(tagName);
    WriteFile(Path(), CdxImage(FixtureTags()));
    CdxFile file;
    ASSERT_TRUE(file.Open(Path()));
    std::unique_ptr<TableIndex> opened = file.OpenTag(tagName);
    ASSERT_NE(opened, nullptr);
    auto& x = static_cast<CdxTag&>(*opened);
    const bool binary = x.KeyType != 0;
    const bool descending = x.Info().Descending;
    Model m;
    std::vector<std::pair<std::string, int32_t>> start;
    x.Walk(start);
    m.Entries.insert(start.begin(), start.end());
    // The fixed seed gives the same steps in each run, so the step number of a failure can be
    // reached again.
    std::mt19937 random(7);
    // The fixture uses records 1 to 300, so new entries start after them.
    int32_t nextRecord = 301;
    // Number keys take only 50 values, from -20.25 to 28.75, which makes long runs of equal keys.
    // Text keys can take 997.
    const auto keyOf = [&](int N) {
      if (!binary) return Name(N * 31 + 5);
      return CdxTestDouble(N % 50 - 20.25);
    };
    for (int step = 0; step < 400; ++step) {
      const int what = static_cast<int>(random() % 3);
      if (what == 0 || m.Entries.empty()) {
        const std::string key = keyOf(static_cast<int>(random() % 5000));
        x.KeyUpdate(key, nextRecord, -1);
        m.Entries.emplace(key, nextRecord++);
      } else {
        auto it = m.Entries.begin();
        std::advance(it, static_cast<long>(random() % m.Entries.size()));
        // These are copies, not references into the set: record is still used after the entry has
        // been erased.
        const auto [key, record] = *it;
        ASSERT_TRUE(x.GotoRecord(record, key));
        if (what == 1) {
          const std::string now = keyOf(static_cast<int>(random() % 5000));
          // Key first, then the record for the new entry, then the record whose entry is replaced.
          // The tag must already stand on the old entry, hence the GotoRecord above.
          x.KeyUpdate(now, record, record);
          m.Entries.erase(it);
          m.Entries.emplace(now, record);
          EXPECT_EQ(x.CurrentRecord, record);
        } else {
          ASSERT_TRUE(x.RemoveCurrent());
          m.Entries.erase(it);
        }
      }
      ASSERT_FALSE(x.Damaged) << errors.Describe();
      if (step % 50 == 49) {
        ASSERT_EQ(Walked(x), m.Ordered(descending)) << step;
        // Reads the pages from the disk while the tag is open, so changes held back in memory
        // would show as a difference. This reader gives the stored ascending order, even for DOWN.
        const CdxWalk w = CdxWalkTag(Bytes(), x.HeaderAt(), binary);
        EXPECT_EQ(w.Keys, m.Ordered(false));
        for (const std::string& f : w.Faults) ADD_FAILURE() << step << ": " << f;
      }
    }
    // Down to nothing and up again.
    while (!m.Entries.empty()) {
      const auto [key, record] = *m.Entries.begin();
      // RemoveCurrent takes away the entry the tag stands on, so each removal must first go to its
      // entry.
      ASSERT_TRUE(x.GotoRecord(record, key));
      ASSERT_TRUE(x.RemoveCurrent());
      m.Entries.erase(m.Entries.begin());
    }
    // An empty tag has no record to stay on and answers 0 at the boundary.
    EXPECT_EQ(x.Skip(Top), 0);
    EXPECT_TRUE(x.AtBoundary);
    for (int i = 1; i <= 200; ++i) {
      x.KeyUpdate(keyOf(i), i, -1);
      m.Entries.emplace(keyOf(i), i);
    }
    EXPECT_EQ(Walked(x), m.Ordered(descending));
    std::vector<std::string> faults;
    file.CheckPages(faults);
    for (const std::string& f : faults) ADD_FAILURE() << f;
    EXPECT_EQ(Bytes().size() % 512, 0u);
    EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
    x.Close();
    file.Close();
  }
}

TEST_F(CdxTagTest, SplitsReachEveryLevelAndRecordsWiderThanALeafRepackIt) {
  CdxImageTag t;
  t.Name = "WIDE";
  t.KeyLength = 100;  // 4 entries an interior node, few keys a leaf
  for (int i = 1; i <= 5; ++i) t.Keys.emplace_back(Name(i, 100), i);
  t.Keys = Sorted(t.Keys);
  WriteFile(Path(), CdxImage({t}));
  CdxFile file;
  ASSERT_TRUE(file.Open(Path()));
  auto opened = file.OpenTag("WIDE");
  ASSERT_NE(opened, nullptr);
  auto& x = static_cast<CdxTag&>(*opened);
  Model m;
  m.Entries.insert(t.Keys.begin(), t.Keys.end());
  // A record far wider than the leaf's fields were made for.
  const std::string wide = Name(3, 100);
  x.KeyUpdate(wide, 3000000, -1);
  m.Entries.emplace(wide, 3000000);
  EXPECT_EQ(CdxWalkNamed(Bytes(), "WIDE", false).Keys, m.Ordered(false));
  int depth = CdxWalkNamed(Bytes(), "WIDE", false).Depth;
  // Grows the tag until it is four levels deep, with 2000 as a stop if it never gets there. The
  // file is checked after each insert, so a fault is reported at the insert that caused it.
  for (int i = 6; depth < 4 && i < 2000; ++i) {
    x.KeyUpdate(Name(i * 7, 100), i, -1);
    m.Entries.emplace(Name(i * 7, 100), i);
    const CdxWalk w = CdxWalkNamed(Bytes(), "WIDE", false);
    ASSERT_TRUE(w.Faults.empty()) << i << ": " << w.Faults.front();
    depth = w.Depth;
  }
  EXPECT_EQ(depth, 4);
  EXPECT_EQ(Walked(x), m.Ordered(false));
  EXPECT_EQ(CdxWalkNamed(Bytes(), "WIDE", false).Keys, m.Ordered(false));
}

TEST_F(CdxTagTest, AnUpdateWritesOnlyTheNodesItChangesAndKeepsWhatItDoesNotTouch) {
  std::vector<CdxImageTag> tags = FixtureTags();
  WriteFile(Path(), CdxImage(tags));
  const std::string before = Bytes();
  {
    CdxFile file;
    ASSERT_TRUE(file.Open(Path()));
    auto x = file.OpenTag("DEEP");
    ASSERT_NE(x, nullptr);
    // The key of an entry in the middle of a leaf replaced by one that sorts
    // to the same place: one leaf changes.
    const auto& keys = tags[5].Keys;
    // With five keys a leaf, entries 150 to 154 share one, and 152 is neither its first nor its
    // last. The leaf's last key, which the node above repeats, therefore stays the same.
    const auto [key, record] = keys[152];
    ASSERT_TRUE(x->GotoRecord(record, key));
    std::string now = key;
    // The tenth character was a blank, as the text of a key ends by the sixth. Changing it sorts
    // the key just after its old value, and the assertion below confirms that it stays before the
    // next entry.
    now[9] = '~';
    ASSERT_LT(now, keys[153].first);
    x->KeyUpdate(now, record, record);
    file.Close();
  }
  const std::string after = Bytes();
  ASSERT_EQ(after.size(), before.size());
  int changed = 0;
  // Compares in blocks of 512 bytes, the size of a node, so the count is the number of nodes that
  // differ.
  for (std::size_t at = 0; at < after.size(); at += 512) changed += before.compare(at, 512, after, at, 512) != 0;
  EXPECT_EQ(changed, 1);
  // A root leaf's bit 04h (07h as VFP writes it) stays as found, through an
  // update and through the split that makes it an ordinary leaf (06h).
  CdxImageTag small;
  small.Name = "SMALL";
  for (int i = 1; i <= 5; ++i) small.Keys.emplace_back(Name(i), i);
  small.Keys = Sorted(small.Keys);
  WriteFile(Path(), CdxImage({small}));
  // Finds the root through the tag's header and returns the attribute byte at its start. Two bytes
  // of the position are enough only while the root lies below 65536, as it does in this small
  // file.
  const auto rootAttributes = [&](int32_t& RootAt) {
    const std::string b = Bytes();
    const auto header = static_cast<std::size_t>(CdxDirectory(b)[0].second);
    RootAt = static_cast<uint8_t>(b[header]) | static_cast<uint8_t>(b[header + 1]) << 8;
    return static_cast<int>(static_cast<uint8_t>(b[static_cast<std::size_t>(RootAt)]));
  };
  int32_t firstRoot = 0, root = 0;
  ASSERT_EQ(rootAttributes(firstRoot), 7);
  CdxFile file;
  ASSERT_TRUE(file.Open(Path()));
  auto x = file.OpenTag("SMALL");
  ASSERT_NE(x, nullptr);
  x->KeyUpdate(Name(4000), 4000, -1);
  EXPECT_EQ(rootAttributes(root), 7);
  EXPECT_EQ(root, firstRoot);
  // These 94 keys no longer fit one leaf, so a new interior root is put above it. The old root
  // keeps its place in the file and becomes an ordinary leaf.
  for (int i = 6; i < 100; ++i) x->KeyUpdate(Name(i), i, -1);
  EXPECT_EQ(rootAttributes(root), 1);
  EXPECT_EQ(static_cast<uint8_t>(Bytes()[static_cast<std::size_t>(firstRoot)]), 6);
  EXPECT_TRUE(CdxWalkNamed(Bytes(), "SMALL", false).Faults.empty());
  file.Close();
}

TEST_F(CdxTagTest, BuildsOfEverySizeAroundNodeBoundariesAreWalkedBack) {
  for (const int length : {10, 100}) {
    // Only the count of 1000 goes past the 997 different keys, so there records 1 and 998 share a
    // key and must come back in record order.
    for (int count : {0, 1, 2, 3, 4, 5, 15, 16, 17, 40, 41, 63, 64, 65, 200, 1000}) {
      SCOPED_TRACE(std::to_string(length) + " " + std::to_string(count));
      TagInfo info;
      info.Name = "B";
      info.Expression = "NAME";
      info.KeyLength = static_cast<int16_t>(length);
      CdxKeys expected;
      {
        CdxTag x;
        CdxBuilder b(x, Path("B.IDX"), info, count);
        // Keys in no order; equal keys in record order, as a table gives them.
        for (int i = 1; i <= count; ++i) {
          const std::string key = Name(i, length);
          ASSERT_TRUE(b.Add(key, i));
          expected.emplace_back(key, i);
        }
        ASSERT_TRUE(b.Finish());
        expected = Sorted(expected);
        EXPECT_EQ(Walked(x), expected);
        x.Close();
      }
      // An IDX file holds a single tag, so its header is at offset 0 and no directory is searched.
      const CdxWalk w = CdxWalkTag(Bytes("B.IDX"), 0, false);
      EXPECT_EQ(w.Keys, expected);
      EXPECT_EQ(w.Options, 0x20);
      for (const std::string& f : w.Faults) ADD_FAILURE() << f;
      // Opened as any IDX name is.
      auto opened = IndexOpen(Path("B.IDX"));
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(std::string(opened->Extension()), ".IDX");
      EXPECT_EQ(opened->KeyExpression, "NAME");
      opened->Close();
    }
  }
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(CdxTagTest, TagsBuiltDroppedAndReplacedInAFileMadeEmpty) {
  {
    std::unique_ptr<TagFile> file = TagFileCreate(Path(), "T");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Tags().empty());
    file->Close();
  }
  // A header of 1024 bytes and one empty leaf of 512.
  EXPECT_EQ(Bytes().size(), 1536u);
  EXPECT_EQ(static_cast<uint8_t>(Bytes()[14]), 0xE0);
  CdxFile file;
  ASSERT_TRUE(file.Open(Path()));
  // Only 40 different keys are used, so a count above 40 repeats them. The assertions leave just
  // this function when they fail, not the test.
  const auto build = [&](const std::string& Tag, int Count, bool Unique, const std::string& Condition) {
    TagInfo info;
    info.Name = Tag;
    info.Expression = "UPPER(NAME)";
    info.Condition = Condition;
    info.Unique = Unique;
    info.KeyLength = 12;
    auto b = file.BuildTag(info, Count);
    for (int i = 1; i <= Count; ++i) ASSERT_TRUE(b->Add(Name(i % 40, 12), i));
    ASSERT_TRUE(b->Finish());
  };
  build("first", 500, false, "");
  build("second", 100, true, "AGE > 3");
  // Kept open across the rebuild to see what becomes of a tag whose pages are replaced.
  auto old = file.OpenTag("FIRST");
  ASSERT_NE(old, nullptr);
  build("first", 50, false, "");  // replaced: the old pages left behind
  EXPECT_EQ(old->Skip(Top), 0);   // a tag opened before is closed
  ASSERT_EQ(file.Tags().size(), 2u);
  EXPECT_EQ(file.Tags()[0].Name, "FIRST");
  EXPECT_EQ(file.Tags()[1].Condition, "AGE > 3");
  EXPECT_TRUE(file.Tags()[1].Unique);
  const std::string b = Bytes();
  EXPECT_EQ(CdxWalkNamed(b, "FIRST", false).Keys.size(), 50u);
  const CdxWalk second = CdxWalkNamed(b, "SECOND", false);
  EXPECT_EQ(second.Keys.size(), 40u);  // unique: the first record of each of 40 keys
  // 0x01 stands for the unique rule and 0x08 for the FOR condition.
  EXPECT_EQ(second.Options, 0x60 | 0x01 | 0x08);
  for (const std::string& f : second.Faults) ADD_FAILURE() << f;
  TagInfo wrong;
  // Twelve characters, where a tag name may have ten.
  wrong.Name = "TOOLONGANAME";
  wrong.KeyLength = 10;
  EXPECT_EQ(file.BuildTag(wrong, 0), nullptr);
  wrong.Name = "LONGKEY";
  // One byte over the 240 a key may have in a CDX file.
  wrong.KeyLength = 241;
  EXPECT_EQ(file.BuildTag(wrong, 0), nullptr);
  EXPECT_EQ(errors.Errors.size(), 2u);
  errors.Clear();
  ASSERT_TRUE(file.DropTag("first"));
  ASSERT_EQ(file.Tags().size(), 1u);
  EXPECT_EQ(CdxDirectory(Bytes()).size(), 1u);
  std::vector<std::string> faults;
  file.CheckPages(faults);
  EXPECT_TRUE(faults.empty());
  file.Close();
  EXPECT_EQ(Bytes().size() % 512, 0u);
}

TEST_F(CdxTagTest, ABuildStoppedAtAnyChangeLeavesEveryTagWholeOldOrNew) {
  std::vector<CdxImageTag> tags = {FixtureTags()[0], FixtureTags()[5]};
  const std::vector<uint8_t> image = CdxImage(tags);
  CdxKeys fresh;
  for (int i = 1; i <= 2000; ++i) fresh.emplace_back(Name(i * 3), i);
  fresh = Sorted(fresh);
  // Nothing is asserted in here, because a step may well fail once the run is interrupted; only
  // the file left behind is judged.
  const auto run = [&] {
    CdxFile file;
    if (!file.Open(Path())) return;
    TagInfo info;
    info.Name = "NAME";  // replaced
    info.Expression = "NAME";
    info.KeyLength = 10;
    auto b = file.BuildTag(info, 2000);
    for (int i = 1; i <= 2000; ++i) b->Add(Name(i * 3), i);
    b->Finish();
    file.Close();
  };
  // Each interruption starts from the same old image, repeats the build and then checks the bytes
  // left on disk. NAME must hold either all its old entries or all its new ones, and DEEP, which
  // the build does not touch, must be as it was.
  InterruptEachChange(
      CountChanges([&] {
        WriteFile(Path(), image);
        run();
      }),
      [&] { WriteFile(Path(), image); }, run,
      [&](int K, bool Crashed) {
        SCOPED_TRACE(std::to_string(K) + (Crashed ? " crashed" : " failed"));
        const std::string b = Bytes();
        const CdxWalk name = CdxWalkNamed(b, "NAME", false);
        EXPECT_TRUE(name.Keys == tags[0].Keys || name.Keys == fresh);
        EXPECT_TRUE(name.Faults.empty());
        EXPECT_EQ(CdxWalkNamed(b, "DEEP", false).Keys, tags[1].Keys);
        EXPECT_EQ(CdxDirectory(b).size(), 2u);
      });
}

TEST_F(CdxTagTest, HeadersThatCannotBeUsedAreRefusedOrMarked) {
  std::vector<CdxImageTag> tags(2, FixtureTags()[0]);
  tags[1].Name = "GENERAL";
  tags[1].Collation = "GENERAL";
  WriteFile(Path(), CdxImage(tags));
  {
    CdxFile file;
    ASSERT_TRUE(file.Open(Path()));
    ASSERT_EQ(file.Tags().size(), 2u);
    // GENERAL sorts before NAME, so it is the first tag. It stays listed with the reason it cannot
    // be used, while opening it gives null.
    EXPECT_NE(file.Tags()[0].Unusable.find("GENERAL"), std::string::npos);
    EXPECT_TRUE(file.Tags()[1].Unusable.empty());
    EXPECT_EQ(file.OpenTag("GENERAL"), nullptr);
    EXPECT_EQ(file.OpenTag("MISSING"), nullptr);
    file.Close();
  }
  CdxImageTag t = FixtureTags()[0];
  const std::vector<uint8_t> good = IdxImage(t);
  struct Case {
    const char* What;
    std::size_t At;
    uint8_t Value;
  } cases[] = {
      {"no compact bit", 14, 0x00}, {"key length 0", 12, 0}, {"key length 200", 12, 200},
      {"root outside", 3, 0x40},     {"order 2", 502, 2},     {"pool overrun", 511, 3},
      {"a candidate IDX", 14, 0x24},
  };
  for (const Case& c : cases) {
    // Each case changes one setting of a good file, so the refusal can have no other cause.
    std::vector<uint8_t> b = good;
    b[c.At] = c.Value;
    // The key length takes two bytes, so the high one is cleared to make the length exactly the
    // value of the case.
    if (c.At == 12) b[13] = 0;
    WriteFile(Path("X.IDX"), b);
    errors.Clear();
    CdxTag x;
    EXPECT_FALSE(x.OpenFile(Path("X.IDX"))) << c.What;
    EXPECT_EQ(errors.Errors.size(), 1u) << c.What;
  }
  // A unique IDX holding only the records of a FOR condition is opened
  // with its rules (the table keeps them).
  CdxImageTag some = t;
  some.Condition = "AGE > 3";
  some.Options = 0x61;
  const std::vector<uint8_t> filtered = IdxImage(some);
  WriteFile(Path("X.IDX"), filtered);
  errors.Clear();
  CdxTag y;
  ASSERT_TRUE(y.OpenFile(Path("X.IDX")));
  EXPECT_TRUE(errors.Errors.empty());
  EXPECT_EQ(y.Condition, "AGE > 3");
  EXPECT_TRUE(y.Unique);
  y.Close();
  // A non-compact IDX is not this engine's.
  std::vector<uint8_t> b = good;
  b[14] = 0x00;
  WriteFile(Path("X.IDX"), b);
  const auto other = IndexOpen(Path("X.IDX"));
  // The cast gives null both for another index class and for no index at all, so either answer
  // passes.
  EXPECT_EQ(dynamic_cast<CdxTag*>(other.get()), nullptr);
}

TEST_F(CdxTagTest, DamageIsReportedOnceAndNothingIsWrittenThroughIt) {
  std::vector<CdxImageTag> tags = {FixtureTags()[5]};  // DEEP
  std::vector<uint8_t> bytes = CdxImage(tags);
  // The root's first child pointed past the file's end.
  const std::string b(bytes.begin(), bytes.end());
  const std::size_t header = static_cast<std::size_t>(CdxDirectory(b)[0].second);
  // The 80 nodes take 40960 bytes and the headers little more, so the root lies below 65536 and
  // two bytes give its position.
  const std::size_t root = static_cast<uint8_t>(b[header]) | static_cast<std::size_t>(static_cast<uint8_t>(b[header + 1])) << 8;
  // Skips the node's 12-byte head, the 10-byte key and the 4-byte record to reach the child's
  // position. That is stored high byte first, so 7F puts it far past the end of the file.
  bytes[root + 12 + 10 + 4] = 0x7F;
  WriteFile(Path(), bytes);
  CdxFile file;
  ASSERT_TRUE(file.Open(Path()));
  auto x = file.OpenTag("DEEP");
  ASSERT_NE(x, nullptr);
  errors.Clear();
  x->KeyUpdate("A", 9999, -1);  // sorts into the first child
  EXPECT_TRUE(x->Damaged);
  // Neither this update nor the move after it may report the damage again.
  x->KeyUpdate(Name(2), 9998, -1);
  x->Skip(Top);
  EXPECT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  std::vector<std::string> faults;
  file.CheckPages(faults);
  ASSERT_FALSE(faults.empty());
  EXPECT_NE(faults[0].find("tag DEEP node at "), std::string::npos) << faults[0];
  EXPECT_NE(faults[0].find("outside the file"), std::string::npos) << faults[0];
  file.Close();
  const std::string planted(bytes.begin(), bytes.end());
  // Compares the whole file, so even a changed header byte would show.
  EXPECT_TRUE(Bytes() == planted) << "the damaged file was written";
}

TEST_F(CdxTagTest, LeafCountsWiderThanTheirMasksAreDamage) {
  // A leaf giving 36 duplicate-count bits (20 + 36 + 8 in its 8-byte
  // entries): its one-byte mask cannot describe them.
  CdxImageTag small;
  small.Name = "SMALL";
  for (int i = 1; i <= 3; ++i) small.Keys.emplace_back(Name(i), i);
  small.Keys = Sorted(small.Keys);
  std::vector<uint8_t> bytes = CdxImage({small});
  const std::string b(bytes.begin(), bytes.end());
  const auto header = static_cast<std::size_t>(CdxDirectory(b)[0].second);
  std::size_t root = 0;
  // The position is stored low byte first, so the bytes are taken from the last to the first.
  for (int k = 3; k >= 0; --k) root = root << 8 | static_cast<uint8_t>(b[header + CdxRootAt + static_cast<std::size_t>(k)]);
  ASSERT_LT(root + CdxNodeSize, bytes.size() + 1);
  // The widths add up to 20 + 36 + 8 = 64 bits, exactly the 8 bytes of an entry, so a check of the
  // sum alone would accept them.
  bytes[root + CdxRecordBitsAt] = 20;
  bytes[root + CdxDupBitsAt] = 36;
  bytes[root + CdxTrailBitsAt] = 8;
  bytes[root + CdxEntryBytesAt] = 8;
  WriteFile(Path(), bytes);
  CdxFile file;
  ASSERT_TRUE(file.Open(Path()));
  std::vector<std::string> faults;
  file.CheckPages(faults);
  ASSERT_FALSE(faults.empty());
  EXPECT_NE(faults[0].find("wider than its masks"), std::string::npos) << faults[0];
  auto x = file.OpenTag("SMALL");
  ASSERT_NE(x, nullptr);
  errors.Clear();
  x->Skip(Top);
  EXPECT_TRUE(x->Damaged);
  EXPECT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  file.Close();
}

TEST_F(CdxTagTest, FilesWithRandomBytesChangedAreNeverMisreadIntoACrash) {
  const std::vector<uint8_t> good = CdxImage(FixtureTags());
  std::mt19937 random(11);
  for (int round = 0; round < 150; ++round) {
    std::vector<uint8_t> b = good;
    // Up to six bytes change in a round. They may fall where nothing reads them, so a round need
    // not find any fault.
    for (int k = 0; k < 6; ++k) b[random() % b.size()] = static_cast<uint8_t>(random());
    WriteFile(Path(), b);
    errors.Clear();
    CdxFile file;
    if (!file.Open(Path())) continue;
    std::vector<std::string> faults;
    file.CheckPages(faults);
    for (const TagInfo& t : file.Tags()) {
      auto x = file.OpenTag(t.Name);
      if (!x) continue;
      std::vector<int32_t> seen;
      // The limit ends a walk whose damaged links lead in a circle; an undamaged tag here has at
      // most 300 entries.
      for (int32_t r = x->Skip(Top); !x->AtBoundary && seen.size() < 5000; r = x->Skip(Next)) seen.push_back(r);
      // Uses the key length given by the header, which may itself be one of the changed bytes.
      x->KeyUpdate(std::string(static_cast<std::size_t>(t.KeyLength), 'Q'), 77, -1);
      if (x->GotoRecord(77)) x->RemoveCurrent();
      // A tag may stop working on such a file, but not silently: an error must have been reported
      // in this round.
      if (x->Damaged) EXPECT_FALSE(errors.Errors.empty());
    }
    file.Close();
  }
}

}  // namespace
