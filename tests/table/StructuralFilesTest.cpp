// The structural index kept by the table in the real formats: a FoxPro
// table's CDX and a dBase IV table's MDX, each with a tag of every kind
// (plain, FOR, unique, descending, candidate where the format has it),
// through writes that move records in and out of the FOR tag, hand a unique
// value on to its next record and are refused by the candidate tag. After
// each step every tag, walked, equals a fresh build of it from the records
// into a file of its own.
#include <filesystem>
#include <map>
#include <memory>

#include "index/TagFiles.h"
#include "support/FaultFileEnv.h"
#include "support/TableTestBase.h"
#include "table/Dialect.h"
#include "table/KeyExpression.h"
#include "table/StructuralCheck.h"
#include "table/StructuralIndex.h"
#include "util/Bytes.h"

namespace {

struct Format {
  const char* Name;
  uint8_t Version;
  const char* Extension;
  bool Candidate;  // the format has candidate tags
};
void PrintTo(const Format& F, std::ostream* Out) { *Out << F.Name; }

class StructuralFiles : public TableTestBase, public ::testing::WithParamInterface<Format> {
 protected:
  void SetUp() override {
    DbfFixture f;
    f.Version = GetParam().Version;
    f.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 3}, {"CITY", 'C', 8}};
    for (const auto& r : std::vector<std::vector<std::string>>{
             {"Olsen", "30", "Oslo"}, {"Berg", "12", "Bergen"}, {"Dahl", "45", "Oslo"}, {"Aas", "30", "Molde"},
             {"Moe", "51", "Bergen"}, {"Lie", "30", "Oslo"}})
      f.Add(r);
    f.Write(Base() + ".DBF");
    if (GetParam().Version == 0x8B) {
      // An empty dBase IV memo file: block 0 names the next free block and
      // the block length.
      std::string dbt(512, '\0');
      dbt[0] = 1;
      dbt[20] = 0;
      dbt[21] = 2;
      WriteFileBytes(Base() + ".DBT", dbt);
    }
    t = Open();
    ASSERT_FALSE(t->ReadOnly) << t->ReadOnlyReason;
  }
  TagInfo Tag(const std::string& Name, const std::string& Expression, const std::string& Condition = "",
              bool Unique = false, bool Descending = false, bool Candidate = false) {
    TagInfo info;
    info.Name = Name;
    info.Expression = Expression;
    info.Condition = Condition;
    info.Unique = Unique;
    info.Descending = Descending;
    info.Candidate = Candidate;
    return info;
  }
  // Every entry of the tag, walked in its order: (record, key as stored).
  static std::vector<std::pair<int32_t, std::string>> Walk(TableIndex& X) {
    std::vector<std::pair<int32_t, std::string>> out;
    for (int32_t r = X.Skip(TopRecord); !X.AtBoundary; r = X.Skip(NextRecord)) {
      std::string key;
      X.CurrentEntryKey(key);
      out.emplace_back(r, key);
    }
    return out;
  }
  void ExpectCurrent(const std::string& Step) {
    ASSERT_TRUE(t->Structural) << Step << ": " << t->StructuralProblem;
    EXPECT_EQ(StructuralCheck(*t), std::vector<std::string>{}) << Step;
    const std::string fresh = dir.Path(std::string("fresh") + GetParam().Extension);
    std::remove(fresh.c_str());
    std::unique_ptr<TagFile> file = TagFileCreate(fresh, "fresh");
    ASSERT_TRUE(file);
    for (StructuralIndex::Tag& tag : t->Structural->Tags()) {
      ASSERT_TRUE(BuildTagFrom(*t, *file, tag.Info)) << errors.Describe();
      std::unique_ptr<TableIndex> built = file->OpenTag(tag.Info.Name);
      ASSERT_TRUE(built);
      char letter = 'C';
      KeyShape(*t, tag.Info.Expression, letter);
      built->SetValueType(letter);
      EXPECT_EQ(Walk(*tag.Index), Walk(*built)) << Step << ": tag " << tag.Info.Name;
      built->Close();
    }
    file->Close();
  }
  std::vector<int32_t> Records(const std::string& Name) {
    std::vector<int32_t> r;
    const int n = t->Structural->TagNumber(Name);
    for (const auto& e : Walk(*t->Structural->Tags()[static_cast<std::size_t>(n)].Index)) r.push_back(e.first);
    return r;
  }
  void Change(int32_t N, int16_t Field, const std::string& Text) {
    t->RecordGet(N);
    t->FieldPutN(Field, Text);
    t->RecordPut(N);
  }
  std::unique_ptr<dBaseFile> t;
};

TEST_P(StructuralFiles, EveryTagFollowsTheWrites) {
  for (const TagInfo& info : {Tag("NAME", "UPPER(NAME)"), Tag("ADULT", "NAME", "AGE >= 18"), Tag("AGE", "AGE", "", true),
                              Tag("OLDEST", "AGE", "", false, true), Tag("CITY", "CITY", "", true)})
    ASSERT_TRUE(StructuralTagOn(*t, info)) << errors.Describe();
  if (GetParam().Candidate) ASSERT_TRUE(StructuralTagOn(*t, Tag("ID", "NAME", "", false, false, true)));
  t.reset();
  t = Open();
  EXPECT_EQ(static_cast<uint8_t>(t->HeaderImage[TableFlags::Offset]) & TableFlags::StructuralIndex, 1);
  ExpectCurrent("made");
  EXPECT_EQ(Records("AGE"), (std::vector<int32_t>{2, 1, 3, 5}));
  Change(1, 2, "10");  // out of ADULT; 30 passes on to record 4
  ExpectCurrent("record 1 made a minor");
  EXPECT_EQ(Records("AGE"), (std::vector<int32_t>{1, 2, 4, 3, 5}));
  Change(2, 2, "19");  // into ADULT
  ExpectCurrent("record 2 made an adult");
  Change(5, 3, "Oslo");  // Bergen passes on to no one: record 2 holds it
  ExpectCurrent("record 5 moved to Oslo");
  Change(2, 3, "Tromso");  // Bergen goes; Tromso comes
  ExpectCurrent("record 2 moved to Tromso");
  t->RecordBlank();
  t->FieldPutN(1, "Ny");
  t->FieldPutN(2, "30");
  t->FieldPutN(3, "Molde");
  t->RecordAppend();
  ExpectCurrent("appended");
  t->RecordGet(3);
  t->RecordDelete();
  ExpectCurrent("record 3 deleted");
  if (GetParam().Candidate) {
    errors.Clear();
    Change(4, 1, "Olsen");
    EXPECT_FALSE(errors.Errors.empty());
    t->RecordGet(4);
    EXPECT_EQ(t->FieldGetN(1), "Aas       ");
  }
  ASSERT_TRUE(t->TablePack()) << errors.Describe();
  ExpectCurrent("packed");
  EXPECT_EQ(t->RecordCount, 6);
}

// Keys longer than an NDX's 100 bytes, as far as the format holds them.
TEST_P(StructuralFiles, LongKeysAsFarAsTheFormatHoldsThem) {
  const bool cdx = std::string(GetParam().Extension) == ".CDX";
  EXPECT_EQ(StructuralTagOn(*t, Tag("LONG", "REPLICATE(NAME, 15)")), cdx) << errors.Describe();
  if (!cdx) return;
  ExpectCurrent("a key of 150 bytes");
  Change(3, 1, "Aaa");
  ExpectCurrent("record 3 renamed");
  EXPECT_FALSE(StructuralTagOn(*t, Tag("TOOLONG", "REPLICATE(NAME, 25)")));
  EXPECT_NE(errors.Describe().find("longer than 240 bytes"), std::string::npos) << errors.Describe();
}

// A damaged page met by the check is one line naming the tag and the page
// (the format's own report folded into it, nothing shown besides).
TEST_P(StructuralFiles, ADamagedPageIsOneLineOfTheCheck) {
  ASSERT_TRUE(StructuralTagOn(*t, Tag("NAME", "NAME"))) << errors.Describe();
  t.reset();
  std::string bytes = ReadFileBytes(dir.Path(std::string("people") + GetParam().Extension));
  // The last block written is the tag's root.
  const std::size_t block = std::string(GetParam().Extension) == ".CDX" ? 512 : 1024;
  for (std::size_t i = bytes.size() - block; i < bytes.size() - block + 12; ++i) bytes[i] = '\xFF';
  WriteFileBytes(dir.Path(std::string("people") + GetParam().Extension), bytes);
  errors.Clear();
  t = Open();
  const std::vector<std::string> lines = StructuralCheck(*t);
  ASSERT_FALSE(lines.empty());
  bool named = false;
  for (const std::string& line : lines) named = named || line.find("NAME") != std::string::npos;
  EXPECT_TRUE(named) << ::testing::PrintToString(lines);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

// A pack that dies at any of its changes leaves, at the next open, the old
// table with its old tags or the packed one with tags built from it: never
// a structural index that disagrees with the records.
TEST_P(StructuralFiles, APackStoppedAtAnyChangeLeavesTheOldTagsOrTheNew) {
  for (const TagInfo& info : {Tag("NAME", "NAME"), Tag("ADULT", "NAME", "AGE >= 18"), Tag("AGE", "AGE", "", true)})
    ASSERT_TRUE(StructuralTagOn(*t, info)) << errors.Describe();
  for (const int32_t n : {2, 4}) {
    t->RecordGet(n);
    t->RecordDelete();
  }
  t.reset();
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.Dir())) files[e.path().string()] = ReadFileBytes(e.path());
  int changes = 0;
  {
    FaultFileEnv counting;
    ASSERT_TRUE(Open()->TablePack()) << errors.Describe();
    changes = counting.Mutations;
  }
  ASSERT_GT(changes, 0);
  for (int k = 1; k <= changes; ++k) {
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir())) std::filesystem::remove(e.path());
    for (const auto& [path, bytes] : files) WriteFileBytes(path, bytes);
    {
      FaultFileEnv faulty;
      faulty.CrashAt(k);
      Open()->TablePack();
    }
    errors.Clear();
    t = Open();
    ASSERT_TRUE(t->Structural) << "change " << k << ": " << t->StructuralProblem;
    EXPECT_TRUE(t->RecordCount == 6 || t->RecordCount == 4) << "change " << k << ": " << t->RecordCount;
    EXPECT_EQ(StructuralCheck(*t), std::vector<std::string>{}) << "change " << k << " of " << changes;
    // No work file of the pack is left beside the table (the new table, the
    // new tags, the empty tag that told a key's form).
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir()))
      if (files.count(e.path().string()) == 0) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "change " << k << " of " << changes;
    t.reset();
  }
}

// A dBase IV table without memo fields carries the version byte 03h, as
// dBase III and FoxPro tables do: flagging a structural index, it keeps the
// production MDX found beside it (a CDX where that is what stands there).
TEST_P(StructuralFiles, ATableOf03hKeepsTheStructuralFileBesideIt) {
  ASSERT_TRUE(StructuralTagOn(*t, Tag("NAME", "UPPER(NAME)"))) << errors.Describe();
  ASSERT_TRUE(StructuralTagOn(*t, Tag("AGE", "AGE"))) << errors.Describe();
  t.reset();
  std::string bytes = ReadFileBytes(Base() + ".DBF");
  bytes[0] = '\x03';
  WriteFileBytes(Base() + ".DBF", bytes);
  std::remove((Base() + ".DBT").c_str());
  t = Open();
  ASSERT_FALSE(t->ReadOnly) << t->ReadOnlyReason;
  ASSERT_TRUE(t->Structural) << t->StructuralProblem;
  EXPECT_TRUE(t->Structural->FileName().ends_with(GetParam().Extension)) << t->Structural->FileName();
  Change(2, 1, "Zeta");
  ExpectCurrent("record 2 renamed");
  EXPECT_EQ(Records("NAME").back(), 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, StructuralFiles,
                         ::testing::Values(Format{"FoxPro", 0x03, ".CDX", true}, Format{"dBaseIV", 0x8B, ".MDX", false}),
                         [](const ::testing::TestParamInfo<Format>& I) { return std::string(I.param.Name); });

}  // namespace
