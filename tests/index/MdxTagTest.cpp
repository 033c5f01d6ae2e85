// MDX tags on files of the tests' own writer: listed, walked both ways,
// searched, and kept in order against a model through a few hundred random
// inserts, key replacements and removals in two tags of one file (splits and
// merges at every level, freed blocks taken again); the file read back by
// the tests' walker and the engine's own check after each round.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "MdxTestSupport.h"
#include "index/MdxKey.h"
#include "support/ErrorCapture.h"

using namespace mdxtest;

namespace {

class MdxTagTest : public ::testing::Test {
 protected:
  std::string Path() { return dir.Path("PEOPLE.MDX"); }
  TempDir dir;
  ErrorCapture errors;
};

struct NumberEntry {  // a descending numeric tag's order: value down, record up
  long Value;
  int32_t Record;
  // Records 9 and 2 with values 500 and 300 come as 9, 2; records 7 and 2 that both have value 300
  // come as 2, 7. A set of these thus walks in the order the tag must give.
  bool operator<(const NumberEntry& O) const { return Value != O.Value ? Value > O.Value : Record < O.Record; }
};

MdxKeys NumberKeys(const std::set<NumberEntry>& M) {
  MdxKeys k;
  for (const auto& e : M) k.emplace_back(MdxTestNumber(Cents(e.Value)), e.Record);
  return k;
}

TEST_F(MdxTagTest, TagsOfTheTestsWriterAreListedWalkedBothWaysAndSearched) {
  MdxImageTag name{"NAME", "NAME", 'C', 10, false, false, 4, {}};
  // The remainder by 60 makes keys repeat: records 1, 61, 121 and 181 all get N7. The 200 entries
  // share 60 keys, three or four records each.
  for (int i = 1; i <= 200; ++i) name.Entries.emplace_back(Padded("N" + std::to_string(i % 60 * 7 % 61), 10), i);
  std::sort(name.Entries.begin(), name.Entries.end());
  MdxImageTag salary{"SALARY", "SALARY", 'N', 12, false, false, 5, {}};
  std::vector<std::pair<long, int32_t>> values;
  for (int i = 1; i <= 90; ++i) values.emplace_back((i * 7919 % 4001) - 2000, i);
  // Sorted as numbers before encoding, since the key bytes do not sort by value: -20.50 starts
  // with 36 8D and 20.50 with 36 0D.
  std::sort(values.begin(), values.end());
  for (const auto& [v, r] : values) salary.Entries.emplace_back(MdxTestNumber(Cents(v)), r);
  MdxImageTag born{"BORN", "BORN", 'D', 8, false, false, 0, {}};
  for (int i = 1; i <= 50; ++i) born.Entries.emplace_back(MdxTestDate(2440000 + i * 11), i);
  MdxImageTag down{"NAMEDOWN", "UPPER(NAME)", 'C', 10, true, true, 4, {}};
  for (auto it = name.Entries.rbegin(); it != name.Entries.rend(); ++it) down.Entries.emplace_back(it->first, 0);
  // Descending: keys down, equal keys in record order.
  std::stable_sort(down.Entries.begin(), down.Entries.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
  {
    auto ordered = name.Entries;
    std::sort(ordered.begin(), ordered.end(), [](const auto& A, const auto& B) {
      return A.first != B.first ? A.first > B.first : A.second < B.second;
    });
    down.Entries = ordered;
  }
  WriteImage(Path(), {name, salary, born, down});

  MdxFile f;
  ASSERT_TRUE(f.Open(Path()));
  ASSERT_EQ(f.Tags().size(), 4u);
  EXPECT_EQ(f.Tags()[0].Name, "NAME");
  EXPECT_EQ(f.Tags()[1].KeyType, 'N');
  EXPECT_EQ(f.Tags()[1].KeyLength, 12);
  EXPECT_EQ(f.Tags()[2].KeyType, 'D');
  EXPECT_TRUE(f.Tags()[3].Descending);
  EXPECT_TRUE(f.Tags()[3].Unique);
  EXPECT_FALSE(f.Tags()[0].Descending);
  EXPECT_EQ(f.Tags()[3].Expression, "UPPER(NAME)");
  for (const TagInfo& t : f.Tags()) EXPECT_TRUE(t.Unusable.empty()) << t.Name << ": " << t.Unusable;
  EXPECT_TRUE(PageFaults(f).empty());

  for (const MdxImageTag* t : {&name, &salary, &born, &down}) {
    // NAME is asked for in lower case, so the lookup must not depend on case.
    std::unique_ptr<TableIndex> x = f.OpenTag(t->Name == "NAME" ? "name" : t->Name);
    ASSERT_TRUE(x) << t->Name;
    EXPECT_EQ(Forward(*x), t->Entries) << t->Name;
    EXPECT_EQ(Backward(*x), t->Entries) << t->Name;
    // Past the end the tag stays on the last entry.
    x->Skip(Bottom);
    EXPECT_EQ(x->Skip(Next), t->Entries.back().second);
    EXPECT_TRUE(x->AtBoundary);
    for (std::size_t i = 0; i < t->Entries.size(); i += 3) {
      const auto& [key, record] = t->Entries[i];
      // Find must land on the first of the equal keys, which need not be entry i; GotoRecord then
      // has to reach entry i itself by its record.
      const auto first = std::find_if(t->Entries.begin(), t->Entries.end(), [&](const auto& E) { return E.first == key; });
      EXPECT_EQ(x->Find(key), first->second) << t->Name << " " << i;
      ASSERT_TRUE(x->GotoRecord(record, key)) << t->Name << " " << i;
      EXPECT_EQ(x->CurrentRecord, record);
      std::string k;
      ASSERT_TRUE(x->CurrentEntryKey(k));
      EXPECT_EQ(k, key);
      if (i + 1 < t->Entries.size()) {
        EXPECT_EQ(x->Skip(Next), t->Entries[i + 1].second);
      }
    }
  }
  std::unique_ptr<TableIndex> s = f.OpenTag("SALARY");
  std::string key = "-20.50";
  s->KeyOfValue('N', key);
  EXPECT_EQ(key, MdxTestNumber("-20.5"));
  // A value between keys: the search stops at the next greater one.
  char between[32];
  // A tenth of a hundredth above the lowest value falls between two keys, as the values have two
  // decimals: a lowest of -1990 gives -19.899. Find then returns 0 for no exact match, yet leaves
  // the tag on the record of the next greater key.
  std::snprintf(between, sizeof between, "%.3f", static_cast<double>(values[0].first) / 100 + 0.001);
  const auto greater = std::find_if(values.begin(), values.end(), [&](const auto& V) { return V.first > values[0].first; });
  EXPECT_EQ(s->Find(MdxNumberKey(between)), 0);
  EXPECT_EQ(s->CurrentRecord, greater->second);
  std::unique_ptr<TableIndex> d = f.OpenTag("NAMEDOWN");
  key = "N5";
  d->KeyOfValue('C', key);
  EXPECT_EQ(key, Padded("N5", 10));
  EXPECT_EQ(f.OpenTag("NOSUCH"), nullptr);
  // The count covers the whole test, so an error from any step before the missing tag would make
  // it two.
  EXPECT_EQ(errors.Errors.size(), 1u) << errors.Describe();
}

// Three values of 120 records each, 4 keys a block (equal keys over many
// blocks and several interior levels), both orders: every record is found on
// its own entry by (key, record), and the value's first record is its Find.
TEST_F(MdxTagTest, EqualKeysOverManyBlocksAreSearchedByRecord) {
  for (const bool descending : {false, true}) {
    MdxImageTag city{"CITY", "CITY", 'C', 6, descending, false, 4, {}};
    const std::vector<std::string> values = {Padded("AMSTER", 6), Padded("BERLIN", 6), Padded("CAIRO", 6)};
    for (int i = 1; i <= 360; ++i) city.Entries.emplace_back(values[static_cast<std::size_t>(i % 3)], i);
    std::sort(city.Entries.begin(), city.Entries.end(), [&](const auto& A, const auto& B) {
      // Descending turns the key order only; equal keys stay in ascending record order. The test
      // for unequal keys has to come first: with equal keys the flipped comparison would be true
      // both ways round, which std::sort does not allow.
      return A.first != B.first ? (A.first < B.first) != descending : A.second < B.second;
    });
    WriteImage(Path(), {city});
    MdxFile f;
    ASSERT_TRUE(f.Open(Path()));
    std::unique_ptr<TableIndex> x = f.OpenTag("CITY");
    ASSERT_TRUE(x);
    for (const auto& [key, record] : city.Entries) {
      ASSERT_TRUE(x->GotoRecord(record, key)) << descending << " " << record;
      EXPECT_EQ(x->CurrentRecord, record);
      std::string k;
      ASSERT_TRUE(x->CurrentEntryKey(k));
      EXPECT_EQ(k, key);
    }
    // Record i has value i % 3, so the lowest records are 3 for AMSTER, 1 for BERLIN and 2 for
    // CAIRO, in both orders.
    for (int v = 0; v < 3; ++v) EXPECT_EQ(x->Find(values[static_cast<std::size_t>(v)]), v == 0 ? 3 : v);
    f.Close();
  }
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(MdxTagTest, RandomUpdatesOfTwoTagsKeepOrderAndFormat) {
  // Long character keys and few numbers per block: four levels soon.
  MdxImageTag city{"CITY", "CITY", 'C', 60, false, false, 3, {}};
  MdxImageTag pay{"PAY", "PAY", 'N', 12, true, false, 3, {}};
  // The model: of gives each record its present key and value, and the two sets hold the same
  // entries in tag order. Every edit below must change all three, or the comparisons fail.
  std::set<std::pair<std::string, int32_t>> cities;
  std::set<NumberEntry> pays;
  std::map<int32_t, std::pair<std::string, long>> of;
  std::mt19937 rng(11);
  const auto cityKey = [&] { return Padded("C" + std::to_string(rng() % 90), 60); };
  const auto payValue = [&] { return static_cast<long>(rng() % 20001) - 10000; };
  int32_t next = 1;
  for (; next <= 30; ++next) {
    of[next] = {cityKey(), payValue()};
    cities.insert({of[next].first, next});
    pays.insert({of[next].second, next});
  }
  city.Entries.assign(cities.begin(), cities.end());
  pay.Entries = NumberKeys(pays);
  WriteImage(Path(), {city, pay});

  auto f = std::make_unique<MdxFile>();
  ASSERT_TRUE(f->Open(Path()));
  std::unique_ptr<TableIndex> c = f->OpenTag("CITY"), p = f->OpenTag("PAY");
  int depth = 0;
  for (int round = 0; round < 10; ++round) {
    for (int step = 0; step < 50; ++step) {
      const int what = static_cast<int>(rng() % 4);
      // Under five records an insert is forced, so the random pick below never takes a remainder
      // by zero.
      if (what == 0 || of.size() < 5) {  // a new record in both
        of[next] = {cityKey(), payValue()};
        std::string pk = Cents(of[next].second);
        p->KeyOfValue('N', pk);
        c->KeyUpdate(of[next].first, next, 0);
        p->KeyUpdate(pk, next, 0);
        cities.insert({of[next].first, next});
        pays.insert({of[next].second, next});
        ++next;
        continue;
      }
      auto it = of.begin();
      std::advance(it, static_cast<long>(rng() % of.size()));
      const int32_t r = it->first;
      // References into of: assigning ck and pv further down updates the model itself, so the old
      // entries must leave both sets before that.
      auto& [ck, pv] = it->second;
      std::string pk = Cents(pv);
      p->KeyOfValue('N', pk);
      ASSERT_TRUE(c->GotoRecord(r, ck)) << r;
      ASSERT_TRUE(p->GotoRecord(r, pk)) << r;
      cities.erase({ck, r});
      pays.erase({pv, r});
      if (what == 3) {  // removed from both
        EXPECT_TRUE(c->RemoveCurrent());
        EXPECT_TRUE(p->RemoveCurrent());
        of.erase(it);
        continue;
      }
      // Only 1 and 2 get here. Choice 2 moves records to the very end of the tag, where they share
      // one key and are ordered by record.
      ck = what == 1 ? cityKey() : std::string(60, '~');  // '~': after every key
      pv = payValue();
      pk = Cents(pv);
      p->KeyOfValue('N', pk);
      // The last argument names the record whose current entry is replaced; inserts pass 0. Both
      // tags must still stand on the old entries found by GotoRecord.
      c->KeyUpdate(ck, r, r);
      p->KeyUpdate(pk, r, r);
      EXPECT_EQ(c->CurrentRecord, r);
      cities.insert({ck, r});
      pays.insert({pv, r});
      // Compared after each replacement, so a fault is tied to its step; inserts and removals skip
      // this and are caught by the next comparison.
      ASSERT_EQ(Forward(*c), MdxKeys(cities.begin(), cities.end())) << round << " " << step << " " << what;
      ASSERT_EQ(Forward(*p), NumberKeys(pays)) << round << " " << step << " " << what << errors.Describe();
    }
    const MdxKeys expectCities(cities.begin(), cities.end()), expectPays = NumberKeys(pays);
    EXPECT_EQ(Forward(*c), expectCities) << round;
    EXPECT_EQ(Backward(*p), expectPays) << round;
    const std::vector<std::string> faults = PageFaults(*f);
    for (const std::string& fault : faults) ADD_FAILURE() << round << ": " << fault;
    f->Close();
    const MdxFileWalk w = MdxWalkFile(Path());
    for (const std::string& fault : w.Faults) ADD_FAILURE() << round << ": " << fault;
    for (const auto& [n, t] : w.Tags)
      for (const std::string& fault : t.Faults) ADD_FAILURE() << round << " " << n << ": " << fault;
    EXPECT_EQ(w.Tags.at("CITY").Keys, expectCities);
    EXPECT_EQ(w.Tags.at("PAY").Keys, expectPays);
    depth = std::max(depth, w.Tags.at("CITY").Depth);
    // The next round works from what was written to disk, not from anything the old object held in
    // memory.
    f = std::make_unique<MdxFile>();
    ASSERT_TRUE(f->Open(Path()));
    c = f->OpenTag("CITY");
    p = f->OpenTag("PAY");
    ASSERT_TRUE(c && p);
  }
  // Guards the test itself: with a shallower tree, splits and merges of the upper levels would not
  // have been run.
  EXPECT_GE(depth, 4);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(MdxTagTest, RemovalsMergeBlocksWhoseFreedBlocksAreTakenAgain) {
  MdxImageTag t{"ID", "ID", 'C', 8, false, false, 4, {}};
  // The offset gives every number four digits, so text order is number order and no sort is
  // needed; plain 10 would sort before 9.
  for (int i = 1; i <= 120; ++i) t.Entries.emplace_back(Padded(std::to_string(1000 + i), 8), i);
  WriteImage(Path(), {t});
  const std::size_t size = ReadFileBytes(Path()).size();
  {
    MdxFile f;
    ASSERT_TRUE(f.Open(Path()));
    std::unique_ptr<TableIndex> x = f.OpenTag("ID");
    for (int i = 1; i <= 100; ++i) {
      ASSERT_TRUE(x->GotoRecord(i, Padded(std::to_string(1000 + i), 8)));
      ASSERT_TRUE(x->RemoveCurrent());
    }
    EXPECT_TRUE(PageFaults(f).empty());
  }
  MdxFileWalk w = MdxWalkFile(Path());
  EXPECT_TRUE(w.Faults.empty());
  const std::size_t freed = w.Free.size();
  // 120 keys at 4 a block need at least 30 leaves, while the 20 keys left after the removals fit
  // in as few as 5.
  EXPECT_GT(freed, 20u);
  EXPECT_EQ(w.Tags["ID"].Keys, MdxKeys(t.Entries.begin() + 100, t.Entries.end()));
  {
    MdxFile f;
    ASSERT_TRUE(f.Open(Path()));
    std::unique_ptr<TableIndex> x = f.OpenTag("ID");
    // All new keys sort after 1120, the highest one left, so the inserts pile up at the end of the
    // tag until blocks split there.
    for (int i = 1; i <= 30; ++i) x->KeyUpdate(Padded(std::to_string(2000 + i), 8), 200 + i, 0);
    EXPECT_TRUE(PageFaults(f).empty());
  }
  w = MdxWalkFile(Path());
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(w.Faults.empty()) << w.Faults.front();
  EXPECT_LT(w.Free.size(), freed);
  EXPECT_EQ(ReadFileBytes(Path()).size(), size);  // the blocks came off the free chain
  EXPECT_EQ(w.Tags["ID"].Keys.size(), 50u);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(MdxTagTest, UpdateRewritesOnlyTheBlocksItChanges) {
  MdxImageTag a{"NAME", "NAME", 'C', 10, false, false, 5, {}};
  MdxImageTag b{"CITY", "CITY", 'C', 10, false, false, 5, {}};
  // Steps of two, N102 to N180, leave gaps: N179 is free and lies between the last two keys.
  for (int i = 1; i <= 40; ++i) a.Entries.emplace_back(Padded("N" + std::to_string(100 + i * 2), 10), i);
  // CITY is the control: the same entries, never updated, so it must read back as written.
  b.Entries = a.Entries;
  WriteImage(Path(), {a, b});
  const std::string before = ReadFileBytes(Path());
  MdxFile f;
  ASSERT_TRUE(f.Open(Path()));
  std::unique_ptr<TableIndex> x = f.OpenTag("NAME");
  // The same key again: nothing is written.
  ASSERT_TRUE(x->GotoRecord(7, Padded("N114", 10)));
  x->KeyUpdate(Padded("N114", 10), 7, 7);
  EXPECT_EQ(ReadFileBytes(Path()), before);
  // The last key made a little lower: out of the last leaf and into it
  // again, the leaf alone changes (no separator names the last leaf).
  ASSERT_TRUE(x->GotoRecord(40, Padded("N180", 10)));
  x->KeyUpdate(Padded("N179", 10), 40, 40);
  // Read while f is still open, so the change has to be in the file by the time KeyUpdate returns.
  const std::string after = ReadFileBytes(Path());
  ASSERT_EQ(after.size(), before.size());
  std::vector<std::size_t> changed;
  // Steps of 1024 bytes, each noted by its offset in units of 512: a change in the step at byte
  // 3072 is noted as 6. Only the number of changed steps is checked.
  for (std::size_t p = 0; p < before.size(); p += 1024)
    if (before.compare(p, 1024, after, p, 1024) != 0) changed.push_back(p / 512);
  ASSERT_EQ(changed.size(), 1u);
  f.Close();
  const MdxFileWalk w = MdxWalkFile(Path());
  EXPECT_TRUE(w.Tags.at("NAME").Faults.empty());
  EXPECT_EQ(w.Tags.at("CITY").Keys, b.Entries);
  EXPECT_EQ(w.Tags.at("NAME").Keys.back(), std::make_pair(Padded("N179", 10), 40));
}

}  // namespace
