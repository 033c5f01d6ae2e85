// The structural index kept by the table: every tag current after each
// write (FOR conditions moving records in and out, a unique tag's next
// record taking a value's place, a candidate tag refusing a second key,
// descending order), built anew by the pack and the structure change, and
// the cases that leave the table read-only. The tags are held in the test
// format of support/TestTagFile.h; after each step every tag must equal a
// fresh build from the records.
#include <algorithm>
#include <memory>

#include "index/TagFiles.h"
#include "support/TableTestBase.h"
#include "support/TestTagFile.h"
#include "table/Dialect.h"
#include "table/RecordBatch.h"
#include "table/StructuralCheck.h"
#include "table/StructuralIndex.h"
#include "table/TableCheck.h"
#include "table/TableDialect.h"
#include "table/TableRestructure.h"

namespace {

using testtags::TagEntries;

TagInfo Tag(const std::string& Name, const std::string& Expression, const std::string& Condition = "",
            bool Unique = false, bool Candidate = false, bool Descending = false) {
  TagInfo t;
  t.Name = Name;
  t.Expression = Expression;
  t.Condition = Condition;
  t.Unique = Unique;
  t.Candidate = Candidate;
  t.Descending = Descending;
  return t;
}

// ID C4, NAME C10, AGE N3, OK L1.
struct Person {
  std::string Id, Name, Age;
};

class StructuralIndexTest : public TableTestBase {
 public:
  std::string Cdx() const { return Base() + ".CDX"; }

 protected:
  testtags::TestTagFormat format;

  void MakeTable(const std::vector<Person>& People, const std::vector<TagInfo>& Tags, bool Flag = true) {
    DbfFixture f;
    f.Fields = {{"ID", 'C', 4}, {"NAME", 'C', 10}, {"AGE", 'N', 3}, {"OK", 'L', 1}};
    for (const Person& p : People) f.Add({p.Id, p.Name, p.Age, "T"});
    std::string bytes = f.Bytes();
    if (Flag) bytes[TableFlags::Offset] = static_cast<char>(TableFlags::StructuralIndex);
    WriteFileBytes(Base() + ".DBF", bytes);
    infos = Tags;
    if (!Flag) return Reopen();
    testtags::WriteTagFile(Cdx(), false, {});
    Reopen();
    for (const TagInfo& info : Tags) ASSERT_TRUE(BuildTagFrom(*t, t->Structural->File(), info)) << errors.Describe();
    Reopen();
    ASSERT_TRUE(t->Structural) << t->StructuralProblem;
  }
  void Reopen() {
    t.reset();
    t = Open();
  }
  // The tags as the file holds them.
  std::vector<TagEntries> Held() const {
    bool damaged = false;
    std::vector<TagEntries> tags;
    EXPECT_TRUE(testtags::ReadTagFile(Cdx(), damaged, tags));
    return tags;
  }
  // Every tag as a fresh build from the table's records gives it.
  std::vector<TagEntries> Fresh() {
    const std::string path = dir.Path("fresh.cdx");
    std::unique_ptr<TagFile> file = testtags::CreateTestTagFile(path, "people");
    for (const TagEntries& tag : Held()) EXPECT_TRUE(BuildTagFrom(*t, *file, tag.Info));
    bool damaged = false;
    std::vector<TagEntries> tags;
    EXPECT_TRUE(testtags::ReadTagFile(path, damaged, tags));
    return tags;
  }
  void ExpectCurrent(const std::string& Step) {
    const std::vector<TagEntries> held = Held(), fresh = Fresh();
    ASSERT_EQ(held.size(), fresh.size()) << Step;
    for (std::size_t i = 0; i < held.size(); ++i)
      EXPECT_EQ(held[i].Entries, fresh[i].Entries) << Step << ": tag " << held[i].Info.Name;
  }
  std::vector<int32_t> Records(const std::string& Name) {
    for (const TagEntries& tag : Held())
      if (tag.Info.Name == Name) {
        std::vector<int32_t> r;
        for (const auto& e : tag.Entries) r.push_back(e.second);
        return r;
      }
    return {};
  }
  void Change(int32_t N, int16_t Field, const std::string& Text) {
    t->RecordGet(N);
    t->FieldPutN(Field, Text);
    t->RecordPut(N);
  }
  void Append(const Person& P) {
    t->RecordBlank();
    t->FieldPutN(1, P.Id);
    t->FieldPutN(2, P.Name);
    t->FieldPutN(3, P.Age);
    t->RecordAppend();
  }
  std::vector<int32_t> Navigation() {
    std::vector<int32_t> seen;
    for (t->RecordGet(TopRecord); !t->AtEnd; t->RecordGet(NextRecord)) seen.push_back(t->RecordNumber);
    return seen;
  }

  std::vector<TagInfo> infos;
  std::unique_ptr<dBaseFile> t;
};

const std::vector<Person> Five = {
    {"A1", "Olsen", "30"}, {"A2", "Berg", "12"}, {"A3", "Dahl", "30"}, {"A4", "Aas", "45"}, {"A5", "Moe", "30"}};

TEST_F(StructuralIndexTest, OpensWritableAndOrdersByTag) {
  MakeTable(Five, {Tag("NAME", "UPPER(NAME)"), Tag("DESC", "NAME", "", false, false, true)});
  EXPECT_FALSE(t->ReadOnly) << t->ReadOnlyReason;
  EXPECT_TRUE(t->OpenNotice.empty()) << t->OpenNotice;
  // Record order until a tag is chosen.
  EXPECT_EQ(Navigation(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  ASSERT_TRUE(t->OrderByTag("name"));
  EXPECT_EQ(Navigation(), (std::vector<int32_t>{4, 2, 3, 5, 1}));
  ASSERT_TRUE(t->OrderByTag("DESC"));
  EXPECT_EQ(Navigation(), (std::vector<int32_t>{1, 5, 3, 2, 4}));
  EXPECT_FALSE(t->OrderByTag("NOSUCH"));
}

TEST_F(StructuralIndexTest, ForConditionMovesRecordsInAndOut) {
  MakeTable(Five, {Tag("ADULT", "NAME", "AGE >= 18"), Tag("LIVE", "ID", ".NOT. DELETED()")});
  EXPECT_EQ(Records("ADULT"), (std::vector<int32_t>{4, 3, 5, 1}));
  Change(1, 3, "10");  // out
  ExpectCurrent("record 1 made a minor");
  EXPECT_EQ(Records("ADULT"), (std::vector<int32_t>{4, 3, 5}));
  Change(2, 3, "19");  // in
  ExpectCurrent("record 2 made an adult");
  Change(3, 2, "Aaberg");  // stays, key moves
  ExpectCurrent("record 3 renamed");
  Append({"A6", "Ny", "5"});   // appended outside the condition
  Append({"A7", "Eide", "50"});  // and inside it
  ExpectCurrent("two appended");
  t->RecordGet(4);
  t->RecordDelete();  // out of LIVE
  ExpectCurrent("record 4 deleted");
  EXPECT_EQ(Records("LIVE"), (std::vector<int32_t>{1, 2, 3, 5, 6, 7}));
  t->RecordGet(4);
  t->RecordUndelete();
  ExpectCurrent("record 4 undeleted");
  // Ordered by a FOR tag, navigation shows the records it holds; a record
  // it does not hold is still read by number.
  ASSERT_TRUE(t->OrderByTag("ADULT"));
  EXPECT_EQ(Navigation(), (std::vector<int32_t>{3, 4, 2, 7, 5}));
  t->RecordGet(6);
  EXPECT_EQ(t->RecordNumber, 6);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(StructuralIndexTest, UniqueTagKeepsTheFirstRecordOfEachValue) {
  MakeTable(Five, {Tag("AGE", "AGE", "", true), Tag("ADULTNAME", "NAME", "AGE > 20", true)});
  EXPECT_EQ(Records("AGE"), (std::vector<int32_t>{2, 1, 4}));
  struct Step {
    int32_t Record;
    std::string Age;
    std::vector<int32_t> Held;  // the AGE tag's records afterwards
  };
  const std::vector<Step> steps = {
      {1, "40", {2, 3, 1, 4}},  // 30 passes to record 3, the next with it
      {4, "30", {2, 3, 1}},     // a later record of 30 is not held; 45 is gone
      {2, "30", {2, 1}},        // an earlier record of 30 takes the place of 3
      {2, "12", {2, 3, 1}},     // and gives it back
      {3, "12", {2, 4, 1}},     // 12 stays with 2; 30 goes on to record 4
  };
  for (const Step& s : steps) {
    Change(s.Record, 3, s.Age);
    ExpectCurrent("record " + std::to_string(s.Record) + " AGE " + s.Age);
    EXPECT_EQ(Records("AGE"), s.Held) << "record " << s.Record << " AGE " << s.Age;
  }
  Append({"A6", "Berg", "12"});
  ExpectCurrent("a record of a value held appended");
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(StructuralIndexTest, CandidateTagRefusesASecondRecordOfAKey) {
  MakeTable(Five, {Tag("ID", "ID", "", false, true), Tag("NAME", "NAME")});
  const std::string before = ReadFileBytes(Base() + ".DBF");
  const std::string tags = ReadFileBytes(Cdx());
  Change(2, 1, "A1");
  ASSERT_TRUE(errors.Has(DosError::AccessDenied)) << errors.Describe();
  EXPECT_NE(errors.Errors.back().Text.find("tag ID: record 1 has that key already"), std::string::npos)
      << errors.Describe();
  EXPECT_EQ(t->FieldGetN(1), "A2  ");  // shown again as the file holds it
  errors.Clear();
  Append({"A3", "Ny", "1"});
  EXPECT_FALSE(errors.Errors.empty());
  EXPECT_EQ(t->RecordCount, 5);
  errors.Clear();
  // The batch append refuses the whole batch: a key held, or one repeated
  // inside it.
  DbfFixture f;
  f.Fields = {{"ID", 'C', 4}, {"NAME", 'C', 10}, {"AGE", 'N', 3}, {"OK", 'L', 1}};
  for (const std::vector<std::string>& rows : {std::vector<std::string>{"B1", "A5"}, std::vector<std::string>{"B1", "B1"}}) {
    std::string batch;
    for (const std::string& id : rows) batch += f.Row({id, "X", "1", "T"});
    EXPECT_FALSE(RecordsAppend(*t, reinterpret_cast<const uint8_t*>(batch.data()), 2));
    EXPECT_FALSE(errors.Errors.empty());
    errors.Clear();
  }
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), before);
  EXPECT_EQ(ReadFileBytes(Cdx()), tags);
  // Its own key again is no second record.
  Change(2, 2, "Other");
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  ExpectCurrent("record 2 renamed");
}

TEST_F(StructuralIndexTest, BatchAppendKeepsEveryTag) {
  MakeTable(Five, {Tag("ID", "ID", "", false, true), Tag("AGE", "AGE", "", true), Tag("ADULT", "NAME", "AGE >= 18")});
  DbfFixture f;
  f.Fields = {{"ID", 'C', 4}, {"NAME", 'C', 10}, {"AGE", 'N', 3}, {"OK", 'L', 1}};
  std::string batch = f.Row({"B1", "Ny", "12", "T"}) + f.Row({"B2", "Gammel", "80", "T"}) + f.Row({"B3", "Ung", "2", "T"});
  ASSERT_TRUE(RecordsAppend(*t, reinterpret_cast<const uint8_t*>(batch.data()), 3)) << errors.Describe();
  ExpectCurrent("three appended in a batch");
}

TEST_F(StructuralIndexTest, PackAndStructureChangeBuildEveryTagAnew) {
  MakeTable(Five, {Tag("NAME", "NAME"), Tag("ADULT", "NAME", "AGE >= 18"), Tag("AGE", "AGE", "", true),
                   Tag("DESC", "AGE", "", false, false, true)});
  t->RecordGet(1);
  t->RecordDelete();
  t->RecordGet(4);
  t->RecordDelete();
  ASSERT_TRUE(t->TablePack()) << errors.Describe();
  EXPECT_EQ(t->RecordCount, 3);
  ASSERT_TRUE(t->Structural) << t->StructuralProblem;
  ExpectCurrent("packed");
  EXPECT_EQ(Records("ADULT"), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Records("AGE"), (std::vector<int32_t>{1, 2}));
  // The structure change: AGE widened, OK dropped; every tag built anew,
  // the order by tag kept.
  ASSERT_TRUE(t->OrderByTag("DESC"));
  TableStructure fields = StructureOf(*t);
  fields[2].Length = 5;
  fields.pop_back();
  const RestructureResult r = TableRestructure(*t, fields);
  ASSERT_TRUE(r.Done) << errors.Describe();
  ASSERT_TRUE(t->Structural) << t->StructuralProblem;
  ExpectCurrent("restructured");
  EXPECT_EQ(t->OrderTagName(), "DESC");
  EXPECT_EQ(Navigation(), (std::vector<int32_t>{2, 3, 1}));  // AGE from the highest: Dahl, Moe, Berg
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  // No work file is left behind.
  for (const std::string& entry : Entries()) EXPECT_EQ(entry.find("new"), std::string::npos) << entry;
}

TEST_F(StructuralIndexTest, TagsItCannotKeepLeaveTheTableReadOnly) {
  struct Case {
    const char* What;
    std::function<void(StructuralIndexTest&)> Spoil;
    const char* Said;  // in the reason
  };
  const std::vector<Case> cases = {
      {"a collation it does not know",
       [](StructuralIndexTest& T) {
         bool damaged = false;
         std::vector<TagEntries> tags;
         testtags::ReadTagFile(T.Cdx(), damaged, tags);
         tags[1].Info.Unusable = "collation GENERAL";
         testtags::WriteTagFile(T.Cdx(), false, tags);
       },
       "people.CDX tag AGE cannot be kept: collation GENERAL"},
      {"a key naming no field",
       [](StructuralIndexTest& T) {
         bool damaged = false;
         std::vector<TagEntries> tags;
         testtags::ReadTagFile(T.Cdx(), damaged, tags);
         tags[0].Info.Expression = "UPPER(SURNAME)";
         testtags::WriteTagFile(T.Cdx(), false, tags);
       },
       "tag NAME: key UPPER(SURNAME)"},
      {"a damaged file",
       [](StructuralIndexTest& T) {
         bool damaged = false;
         std::vector<TagEntries> tags;
         testtags::ReadTagFile(T.Cdx(), damaged, tags);
         testtags::WriteTagFile(T.Cdx(), true, tags);
       },
       "tag NAME is damaged"},
      {"a file that cannot be read", [](StructuralIndexTest& T) { WriteFileBytes(T.Cdx(), "no tags here"); },
       "people.CDX cannot be read"},
      {"a file that is missing", [](StructuralIndexTest& T) { std::remove(T.Cdx().c_str()); }, "people.CDX is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    t.reset();
    MakeTable(Five, {Tag("NAME", "NAME"), Tag("AGE", "AGE")});
    t.reset();
    c.Spoil(*this);
    t = Open();
    EXPECT_TRUE(t->ReadOnly);
    EXPECT_FALSE(t->Structural);
    EXPECT_NE(t->ReadOnlyReason.find(c.Said), std::string::npos) << t->ReadOnlyReason;
    EXPECT_NE(t->OpenNotice.find(c.Said), std::string::npos) << t->OpenNotice;
    const std::string before = ReadFileBytes(Base() + ".DBF");
    errors.Clear();
    Change(1, 2, "Changed");
    EXPECT_EQ(errors.Errors.size(), 1u) << errors.Describe();
    EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), before);
    // --ignore-structural-index writes without keeping the file.
    t.reset();
    SetIgnoreStructuralIndex(true);
    t = Open();
    SetIgnoreStructuralIndex(false);
    EXPECT_FALSE(t->ReadOnly) << t->ReadOnlyReason;
    EXPECT_NE(t->OpenNotice.find("is not kept"), std::string::npos) << t->OpenNotice;
    errors.Clear();
    Change(1, 2, "Changed");
    EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  }
}

TEST_F(StructuralIndexTest, IndexTagMakesTheFileAndFlagsTheHeader) {
  MakeTable(Five, {}, false);
  EXPECT_FALSE(t->Structural);
  ASSERT_TRUE(StructuralTagOn(*t, "name", "UPPER(NAME)", "")) << errors.Describe();
  ASSERT_TRUE(StructuralTagOn(*t, "adult", "NAME", "AGE >= 18")) << errors.Describe();
  ASSERT_TRUE(t->Structural) << t->StructuralProblem;
  EXPECT_EQ(t->Structural->TagNames(), "NAME, ADULT");
  Reopen();
  EXPECT_EQ(static_cast<uint8_t>(ReadFileBytes(Base() + ".DBF")[TableFlags::Offset]), TableFlags::StructuralIndex);
  ASSERT_TRUE(t->Structural) << t->StructuralProblem;
  EXPECT_EQ(Records("ADULT"), (std::vector<int32_t>{4, 3, 5, 1}));
  // Built again: the tag replaced, not added.
  ASSERT_TRUE(StructuralTagOn(*t, "ADULT", "NAME", "AGE >= 40")) << errors.Describe();
  EXPECT_EQ(Records("ADULT"), (std::vector<int32_t>{4}));
  EXPECT_EQ(t->Structural->Tags().size(), 2u);
  // A FOR that is not a condition is refused.
  EXPECT_FALSE(StructuralTagOn(*t, "BAD", "NAME", "AGE + 1"));
  EXPECT_TRUE(errors.Has(601)) << errors.Describe();
}

TEST_F(StructuralIndexTest, CheckHoldsEveryTagAgainstTheRecords) {
  MakeTable(Five, {Tag("NAME", "NAME"), Tag("ADULT", "NAME", "AGE >= 18"), Tag("AGE", "AGE", "", true)});
  EXPECT_EQ(StructuralCheck(*t), std::vector<std::string>{});
  t.reset();
  bool damaged = false;
  std::vector<TagEntries> tags;
  testtags::ReadTagFile(Cdx(), damaged, tags);
  tags[0].Entries.pop_back();                       // NAME: record 1 (Olsen) lost
  tags[1].Entries.emplace_back("Aaa       ", 2);    // ADULT: a minor held, out of order
  tags[2].Entries[0].second = 5;                    // AGE: 12 said to be record 5's
  testtags::WriteTagFile(Cdx(), false, tags);
  t = Open();
  ASSERT_TRUE(t->Structural) << t->StructuralProblem;
  const std::vector<std::string> lines = StructuralCheck(*t);
  const auto said = [&](const std::string& Text) {
    for (const std::string& line : lines)
      if (line.find(Text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(said("tag NAME: record 1 has no entry"));
  EXPECT_TRUE(said("tag ADULT page 1: entry 5 out of order"));
  EXPECT_TRUE(said("tag ADULT: record 2 has an entry, but its FOR condition leaves it out"));
  EXPECT_TRUE(said("tag AGE: record 2 has no entry"));
  EXPECT_TRUE(said("tag AGE: record 5 has an entry, but an earlier record of its key leaves it out"));
  EXPECT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  // A structural index that cannot be opened is one line.
  t.reset();
  std::remove(Cdx().c_str());
  t = Open();
  EXPECT_EQ(StructuralCheck(*t), std::vector<std::string>{"its structural index people.CDX is missing; rovana --index with --tag makes a tag anew"});
}

}  // namespace
