// MDX files as files of tags: a new production index, tags built from keys
// in any order (at every count around a block's and a level's end, numbers
// descending, dates), a tag built again in place of itself with its old
// blocks freed only after, tags dropped, headers that cannot be used, and
// files with bytes changed at random (refused or reported, never misread,
// and an update that meets damage writes nothing).
#include <gtest/gtest.h>

#include <random>

#include "MdxTestSupport.h"
#include "index/MdxKey.h"
#include "index/TagFiles.h"
#include "support/ErrorCapture.h"

using namespace mdxtest;

namespace {

class MdxFileTest : public ::testing::Test {
 protected:
  std::string Path() { return dir.Path("PEOPLE.MDX"); }
  // A tag of Count character keys built in a new file (or the open one).
  MdxKeys Build(MdxFile& F, const std::string& Name, int Count, int Seed = 1) {
    TagInfo info;
    info.Name = Name;
    info.Expression = Name;
    info.KeyType = 'C';
    info.KeyLength = 10;
    MdxKeys keys;
    for (int i = 1; i <= Count; ++i) keys.emplace_back(Padded("K" + std::to_string((i * 7919 + Seed) % 100003), 10), i);
    std::unique_ptr<IndexBuilder> b = F.BuildTag(info, Count);
    EXPECT_TRUE(b);
    if (!b) return {};
    for (const auto& [k, r] : keys) EXPECT_TRUE(b->Add(k, r));
    EXPECT_TRUE(b->Finish());
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  TempDir dir;
  ErrorCapture errors;
};

TEST_F(MdxFileTest, NewProductionIndexHeader) {
  SetMdxDateSource([] { return MdxDate{2026, 12, 31}; });
  std::unique_ptr<TagFile> f = TagFileCreate(Path(), "people");
  SetMdxDateSource(nullptr);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->Tags().empty());
  f->Close();
  const std::string b = ReadFileBytes(Path());
  ASSERT_EQ(b.size(), 2048u);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b.substr(1, 3), std::string("\x7E\x0C\x1F", 3));   // created 2026-12-31
  EXPECT_EQ(b.substr(44, 3), std::string("\x7E\x0C\x1F", 3));  // and changed
  EXPECT_EQ(b.substr(4, 7), std::string("PEOPLE\0", 7));
  EXPECT_EQ(b[20], 2);
  EXPECT_EQ(static_cast<uint8_t>(b[22]) | (static_cast<uint8_t>(b[23]) << 8), 1024);
  EXPECT_EQ(b[24], 1);
  EXPECT_EQ(b[25], 48);
  EXPECT_EQ(b[26], 32);
  EXPECT_EQ(b[28], 0);
  EXPECT_EQ(b[32], 4);
  EXPECT_TRUE(TagFileOpen(Path()));
  EXPECT_FALSE(TagFileOpen(dir.Path("NONE.MDX")));
  EXPECT_TRUE(errors.Has(2));
}

TEST_F(MdxFileTest, BuildsOfEveryCountAroundBlockAndLevelEnds) {
  // 63 keys of 10 bytes a block: one block, two, a full second level, three levels.
  for (const int count : {0, 1, 2, 62, 63, 64, 95, 126, 127, 4031, 4032, 4033, 4100, 9000}) {
    ASSERT_TRUE(MdxFile().Create(Path(), "PEOPLE"));
    MdxFile f;
    ASSERT_TRUE(f.Open(Path()));
    const MdxKeys keys = Build(f, "NAME", count);
    std::unique_ptr<TableIndex> x = f.OpenTag("NAME");
    ASSERT_TRUE(x);
    EXPECT_EQ(Forward(*x), keys) << count;
    for (const std::string& fault : PageFaults(f)) ADD_FAILURE() << count << ": " << fault;
    f.Close();
    const MdxFileWalk w = MdxWalkFile(Path());
    const MdxTagWalk& t = w.Tags.at("NAME");
    EXPECT_EQ(t.Keys, keys) << count;
    for (const std::string& fault : w.Faults) ADD_FAILURE() << count << ": " << fault;
    for (const std::string& fault : t.Faults) ADD_FAILURE() << count << ": " << fault;
    EXPECT_EQ(t.MaxKeys, 63);
    EXPECT_EQ(t.Expression, "NAME");
    // Full blocks: leaves and the levels above, the header, and little more.
    EXPECT_LE(static_cast<int>(t.Pages.size()), count / 63 + count / (63 * 63) + 4) << count;
    EXPECT_EQ(w.Pages * 512, static_cast<int32_t>(ReadFileBytes(Path()).size()));
  }
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(MdxFileTest, NumberAndDateTagsBuiltInValueOrder) {
  ASSERT_TRUE(MdxFile().Create(Path(), "PEOPLE"));
  MdxFile f;
  ASSERT_TRUE(f.Open(Path()));
  std::vector<std::pair<long, int32_t>> values;
  std::mt19937 rng(4);
  for (int i = 1; i <= 3000; ++i) values.emplace_back(static_cast<long>(rng() % 200001) - 100000, i);
  {
    TagInfo info{"SALARY", "SALARY", "SALARY > 0", true, false, false, 'N', 8, ""};
    std::unique_ptr<IndexBuilder> b = f.BuildTag(info, 3000);
    ASSERT_TRUE(b);
    for (const auto& [v, r] : values) {
      std::string text = Padded(Cents(v), 10);
      EXPECT_TRUE(b->AddText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), r));
    }
    ASSERT_TRUE(b->Finish());
  }
  {
    TagInfo info{"BORN", "BORN", "", false, false, false, 'D', 8, ""};
    std::unique_ptr<IndexBuilder> b = f.BuildTag(info, 3000);
    for (const auto& [v, r] : values) {
      char date[16];
      std::snprintf(date, sizeof date, "%04ld%02ld%02ld", 1900 + (v + 100000) % 150, 1 + (v + 100000) % 12, 1 + static_cast<long>(r % 28));
      EXPECT_TRUE(b->Add(MdxDateKey(date), r));
    }
    ASSERT_TRUE(b->Finish());
  }
  ASSERT_EQ(f.Tags().size(), 2u);
  EXPECT_TRUE(f.Tags()[0].Descending);
  EXPECT_EQ(f.Tags()[0].KeyLength, 12);
  EXPECT_EQ(f.Tags()[0].Condition, "SALARY > 0");
  EXPECT_EQ(f.Tags()[1].KeyType, 'D');
  EXPECT_TRUE(PageFaults(f).empty());
  f.Close();
  auto down = values;
  std::stable_sort(down.begin(), down.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
  MdxKeys expected;
  for (const auto& [v, r] : down) expected.emplace_back(MdxTestNumber(Cents(v)), r);
  const MdxFileWalk w = MdxWalkFile(Path());
  EXPECT_EQ(w.Tags.at("SALARY").Keys, expected);
  EXPECT_EQ(w.Tags.at("SALARY").Format & 0x08, 0x08);
  const MdxKeys& born = w.Tags.at("BORN").Keys;
  ASSERT_EQ(born.size(), 3000u);
  for (std::size_t i = 1; i < born.size(); ++i) {
    double a, b;
    std::memcpy(&a, born[i - 1].first.data(), 8);
    std::memcpy(&b, born[i].first.data(), 8);
    EXPECT_TRUE(a < b || (a == b && born[i - 1].second < born[i].second)) << i;
  }
  for (const auto& [n, t] : w.Tags) EXPECT_TRUE(t.Faults.empty()) << n << ": " << t.Faults.front();
}

TEST_F(MdxFileTest, TagBuiltAgainReplacesItselfAndFreesItsOldBlocksDropFreesToo) {
  ASSERT_TRUE(MdxFile().Create(Path(), "PEOPLE"));
  MdxFile f;
  ASSERT_TRUE(f.Open(Path()));
  const MdxKeys a = Build(f, "ALPHA", 3000);
  Build(f, "BETA", 2000, 5);
  const MdxKeys g = Build(f, "GAMMA", 500, 9);
  f.Close();
  MdxFileWalk before = MdxWalkFile(Path());
  const std::vector<int32_t> betaPages = before.Tags.at("BETA").Pages;
  const std::string bytesBefore = ReadFileBytes(Path());
  ASSERT_TRUE(f.Open(Path()));
  std::unique_ptr<TableIndex> open = f.OpenTag("ALPHA");
  const MdxKeys b = Build(f, "BETA", 1500, 7);  // the tag opened before is closed
  EXPECT_EQ(open->Skip(Top), 0);
  open->KeyUpdate(Padded("NEW", 10), 9999, 0);  // refused, said once
  open->KeyUpdate(Padded("NEW", 10), 9999, 0);
  EXPECT_TRUE(open->Damaged);
  EXPECT_EQ(errors.Errors.size(), 1u);
  errors.Clear();
  ASSERT_EQ(f.Tags().size(), 3u);
  EXPECT_EQ(f.Tags()[1].Name, "BETA");
  f.Close();
  MdxFileWalk after = MdxWalkFile(Path());
  EXPECT_TRUE(after.Faults.empty()) << after.Faults.front();
  EXPECT_EQ(after.Names, (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
  EXPECT_EQ(after.Tags.at("ALPHA").Keys, a);
  EXPECT_EQ(after.Tags.at("BETA").Keys, b);
  EXPECT_EQ(after.Tags.at("GAMMA").Keys, g);
  EXPECT_EQ(after.Free.size(), betaPages.size());  // every old block, the header too
  // The other tags' blocks are as they were.
  const std::string bytesAfter = ReadFileBytes(Path());
  for (const char* other : {"ALPHA", "GAMMA"})
    for (const int32_t p : after.Tags.at(other).Pages)
      EXPECT_EQ(bytesAfter.substr(p * 512u, 1024), bytesBefore.substr(p * 512u, 1024)) << other << " " << p;
  // A build after takes the freed blocks first.
  ASSERT_TRUE(f.Open(Path()));
  Build(f, "DELTA", 1000, 3);
  EXPECT_EQ(ReadFileBytes(Path()).size(), bytesAfter.size());
  EXPECT_TRUE(f.DropTag("alpha"));
  EXPECT_FALSE(f.DropTag("ALPHA"));
  ASSERT_EQ(f.Tags().size(), 3u);
  for (const std::string& fault : PageFaults(f)) ADD_FAILURE() << fault;
  std::unique_ptr<TableIndex> gamma = f.OpenTag("GAMMA");
  ASSERT_TRUE(gamma);
  EXPECT_EQ(Forward(*gamma), g);
  f.Close();
  after = MdxWalkFile(Path());
  EXPECT_EQ(after.Names, (std::vector<std::string>{"BETA", "GAMMA", "DELTA"}));
  EXPECT_TRUE(after.Faults.empty()) << after.Faults.front();
  EXPECT_GE(after.Free.size(), before.Tags.at("ALPHA").Pages.size());
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(MdxFileTest, TagsThatCannotBeMadeAreRefused) {
  ASSERT_TRUE(MdxFile().Create(Path(), "PEOPLE"));
  MdxFile f;
  ASSERT_TRUE(f.Open(Path()));
  for (const char* name : {"", "ELEVENCHARS"}) {
    TagInfo info{name, "NAME", "", false, false, false, 'C', 10, ""};
    errors.Clear();
    EXPECT_FALSE(f.BuildTag(info, 0)) << name;
    EXPECT_TRUE(errors.Has(601)) << name;
  }
  TagInfo wide{"WIDE", "NAME", "", false, false, false, 'C', 101, ""};
  EXPECT_FALSE(f.BuildTag(wide, 0));
  for (int i = 0; i < 47; ++i) Build(f, "T" + std::to_string(i), 3);
  EXPECT_EQ(f.Tags().size(), 47u);
  errors.Clear();
  TagInfo more{"MORE", "NAME", "", false, false, false, 'C', 10, ""};
  EXPECT_FALSE(f.BuildTag(more, 0));
  EXPECT_TRUE(errors.Has(601));
  EXPECT_TRUE(f.BuildTag(TagInfo{"T5", "NAME", "", false, false, false, 'C', 10, ""}, 0));  // replacing is fine
  f.Close();
  const MdxFileWalk w = MdxWalkFile(Path());
  EXPECT_TRUE(w.Faults.empty()) << w.Faults.front();  // the name threads among them
}

TEST_F(MdxFileTest, HeadersThatCannotBeUsedAreRefused) {
  MdxImageTag t{"NAME", "NAME", 'C', 10, false, false, 0, {{Padded("A", 10), 1}}};
  struct Case {
    std::size_t At;
    uint8_t Byte;
    bool FileRefused;  // else the tag
  } cases[] = {
      {20, 0, true},     {20, 3, true},  {23, 0, true},    {26, 16, true}, {28, 48, true},
      {32, 2, true},     // pages in the file fewer than the header's
      {2048 + 9, 'X', false}, {2048 + 12, 0, false},  {2048 + 12, 200, false}, {2048 + 18, 4, false},
      {2048 + 14, 1, false},  {2048 + 0, 99, false},  {544, 90, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = MdxImage({t});
    bytes[c.At] = c.Byte;
    WriteFileBytes(Path(), std::string(bytes.begin(), bytes.end()));
    errors.Clear();
    MdxFile f;
    const bool opened = f.Open(Path());
    EXPECT_EQ(opened, !c.FileRefused) << c.At;
    if (opened) {
      EXPECT_FALSE(f.OpenTag("NAME")) << c.At;
      std::vector<std::string> faults;
      f.CheckPages(faults);
      EXPECT_FALSE(faults.empty()) << c.At;
    }
    EXPECT_FALSE(errors.Errors.empty()) << c.At;
  }
}

TEST_F(MdxFileTest, UpdateThatMeetsDamageWritesNothing) {
  MdxImageTag t{"NAME", "NAME", 'C', 10, false, false, 4, {}};
  for (int i = 1; i <= 60; ++i) t.Entries.emplace_back(Padded("K" + std::to_string(100 + i), 10), i);
  std::vector<uint8_t> bytes = MdxImage({t});
  // The last leaf's count made too large: reached by an insert at the end.
  // The writer puts the tag's header at page 4, then the 15 leaves.
  const int32_t lastLeaf = 6 + 2 * 14;
  bytes[static_cast<std::size_t>(lastLeaf) * 512] = 200;
  WriteFileBytes(Path(), std::string(bytes.begin(), bytes.end()));
  const std::string before = ReadFileBytes(Path());
  MdxFile f;
  ASSERT_TRUE(f.Open(Path()));
  std::unique_ptr<TableIndex> x = f.OpenTag("NAME");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->Find(Padded("K105", 10)), 5);
  x->KeyUpdate(Padded("K999", 10), 61, 0);
  EXPECT_TRUE(x->Damaged);
  EXPECT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  x->KeyUpdate(Padded("K000", 10), 62, 0);  // never through a damaged tag
  EXPECT_FALSE(x->RemoveCurrent());
  EXPECT_EQ(errors.Errors.size(), 1u);
  f.Close();
  EXPECT_EQ(ReadFileBytes(Path()), before);
}

TEST_F(MdxFileTest, BlocksThatSharePagesOrAFreeChainIntoATagAreCaught) {
  // Two tags of one leaf each: A's header at page 4, its leaf at 6; B's
  // header at 8, its leaf at 10 (blocks of two pages).
  const auto tag = [](const char* Name, int Count) {
    MdxImageTag t{Name, "NAME", 'C', 10, false, false, 4, {}};
    for (int i = 1; i <= Count; ++i) t.Entries.emplace_back(Padded("K" + std::to_string(100 + i), 10), i);
    return t;
  };
  const std::vector<uint8_t> good = MdxImage({tag("A", 4), tag("B", 3)});
  const auto put = [](std::vector<uint8_t>& B, std::size_t At, uint32_t Value) {
    for (int k = 0; k < 4; ++k) B[At + static_cast<std::size_t>(k)] = static_cast<uint8_t>(Value >> (8 * k));
  };
  {
    // A's root one page on: its block covers B's header, which a write of
    // A's leaf would zero. The check says so.
    std::vector<uint8_t> b = good;
    put(b, 4 * 512 + MdxTagRootOffset, 7);
    WriteFileBytes(Path(), std::string(b.begin(), b.end()));
    MdxFile f;
    ASSERT_TRUE(f.Open(Path()));
    std::vector<std::string> faults;
    f.CheckPages(faults);
    std::string all;
    for (const std::string& line : faults) all += line + "\n";
    EXPECT_NE(all.find("shares a page with a block of tag"), std::string::npos) << all;
    f.Close();
  }
  {
    // The free chain starting at A's full leaf: the split an insert makes
    // would take that very block as its new one. Damage, said, nothing written.
    std::vector<uint8_t> b = good;
    put(b, MdxFreeOffset, 6);
    WriteFileBytes(Path(), std::string(b.begin(), b.end()));
    const std::string before = ReadFileBytes(Path());
    errors.Clear();
    MdxFile f;
    ASSERT_TRUE(f.Open(Path()));
    std::unique_ptr<TableIndex> x = f.OpenTag("A");
    ASSERT_TRUE(x);
    x->KeyUpdate(Padded("K999", 10), 50, 0);
    EXPECT_TRUE(x->Damaged);
    EXPECT_EQ(errors.Errors.size(), 1u) << errors.Describe();
    f.Close();
    EXPECT_EQ(ReadFileBytes(Path()), before);
  }
}

TEST_F(MdxFileTest, FilesWithBytesChangedAtRandomAreRefusedOrReported) {
  MdxImageTag a{"NAME", "NAME", 'C', 20, false, false, 4, {}};
  MdxImageTag n{"PAY", "PAY", 'N', 12, false, false, 5, {}};
  for (int i = 1; i <= 80; ++i) a.Entries.emplace_back(Padded("K" + std::to_string(1000 + i), 20), i);
  for (int i = 1; i <= 80; ++i) n.Entries.emplace_back(MdxTestNumber(std::to_string(i)), i);
  const std::vector<uint8_t> good = MdxImage({a, n});
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> b = good;
    const int changes = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < changes; ++k) {
      // Mostly the headers' numbers and the blocks' counts and pointers.
      const std::size_t page = (rng() % (b.size() / 512)) * 512;
      const std::size_t at = page + (rng() % 4 == 0 ? rng() % 512 : rng() % 48);
      b[at] = static_cast<uint8_t>(rng());
    }
    WriteFileBytes(Path(), std::string(b.begin(), b.end()));
    errors.Clear();
    MdxFile f;
    if (!f.Open(Path())) continue;
    std::vector<std::string> faults;
    f.CheckPages(faults);
    for (const TagInfo& info : f.Tags()) {
      std::unique_ptr<TableIndex> x = f.OpenTag(info.Name);
      if (!x) continue;
      auto* tag = static_cast<MdxTag*>(x.get());
      std::vector<std::pair<std::string, int32_t>> all;
      const bool walked = tag->Walk(all);
      for (int32_t r = x->Skip(Bottom), k = 0; !x->AtBoundary && k < 300; r = x->Skip(Prev), ++k) (void)r;
      std::string key = "17";
      x->KeyOfValue('N', key);
      x->KeyUpdate(key, 1000 + round, 0);
      if (!x->Damaged && all.size() > 2) {
        x->GotoRecord(all[all.size() / 2].second, all[all.size() / 2].first);
        x->RemoveCurrent();
        x->GotoRecord(all[1].second, all[1].first);
        x->KeyUpdate(key, all[1].second, all[1].second);
      }
      if (!walked) {
        EXPECT_TRUE(x->Damaged) << round;
        EXPECT_FALSE(errors.Errors.empty()) << round;
      }
    }
  }
}

}  // namespace
