// Standalone compact IDX indexes on a table: files laid out by the tests'
// own writer attached by their name, followed by navigation, kept current
// through edits, appends, deletion marks, Pack and a structure change,
// built anew by --index in the compact form, and checked by the index check
// (which finds planted damage). Keys are computed here from the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "IndexTestTable.h"
#include "index/CdxTag.h"
#include "support/CdxImage.h"
#include "support/VfpFixture.h"
#include "table/TableCheck.h"
#include "table/TableRestructure.h"

namespace {

// The Julian day number of a YYYYMMDD text, 0 when empty.
double DayOf(const std::string& Date) {
  if (Date.empty()) return 0;
  const int y = std::stoi(Date.substr(0, 4)), m = std::stoi(Date.substr(4, 2)), d = std::stoi(Date.substr(6, 2));
  const int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// The key of a row as the compact format stores it: NAME blank-padded to
// 10; SALARY and BORN as ordered doubles of the value and the day number.
std::string KeyOf(const std::string& Expression, const IndexRow& R) {
  if (Expression == "NAME") return (R.Name + std::string(10, ' ')).substr(0, 10);
  if (Expression == "BORN") return CdxTestDouble(DayOf(R.Born));
  return CdxTestDouble(R.Salary.empty() ? 0 : std::stod(R.Salary));
}

class CdxIdxTable : public IndexTableTest {
 protected:
  void Make(int Count, int DeletedEvery = 0) { MakeRows(Count, DeletedEvery); }
  CdxKeys Expected(const std::string& Expression) {
    CdxKeys keys;
    for (std::size_t i = 0; i < RowsMade.size(); ++i) keys.emplace_back(KeyOf(Expression, RowsMade[i]), static_cast<int32_t>(i + 1));
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // The IDX of Expression laid out by the tests' writer, 6 keys a leaf.
  std::string Lay(const std::string& Expression) {
    CdxImageTag tag;
    tag.Expression = Expression;
    tag.KeyLength = Expression == "NAME" ? 10 : 8;
    tag.Binary = Expression != "NAME";
    tag.LeafKeys = 6;
    tag.Keys = Expected(Expression);
    const std::string name = Base(Expression) + ".IDX";
    const auto bytes = IdxImage(tag);
    WriteFileBytes(name, std::string(bytes.begin(), bytes.end()));
    return name;
  }
  static std::vector<int32_t> RecordsOf(const CdxKeys& Keys) {
    std::vector<int32_t> v;
    for (const auto& k : Keys) v.push_back(k.second);
    return v;
  }
  static CdxWalk Walk(const std::string& File, const std::string& Expression) {
    return CdxWalkTag(ReadFileBytes(File), 0, Expression != "NAME");
  }
  // The file walked holds what a fresh --index of Expression holds, by the rules.
  void ExpectAsFreshBuild(const std::string& File, const std::string& Expression, const std::string& Step) {
    const std::string fresh = Base("fresh") + ".IDX";
    {
      auto other = std::make_unique<ProgressTable>(Base());
      other->TableOpen();
      other->IndexOn(fresh, Expression);
      other->TableClose();
    }
    const CdxWalk built = Walk(fresh, Expression);
    const CdxWalk kept = Walk(File, Expression);
    EXPECT_EQ(built.Options, 0x20) << Step;
    EXPECT_EQ(built.Expression, Expression) << Step;
    EXPECT_EQ(kept.Keys, built.Keys) << Step;
    for (const std::string& f : kept.Faults) ADD_FAILURE() << Step << ": " << f;
    for (const std::string& f : built.Faults) ADD_FAILURE() << Step << " (fresh): " << f;
  }
};

TEST_F(CdxIdxTable, FileOfTheTestsWriterOrdersNavigationAndFollowsEveryWrite) {
  for (const std::string expression : {"NAME", "SALARY", "BORN"}) {
    SCOPED_TRACE(expression);
    RowsMade.clear();
    Make(40);
    const std::string file = Lay(expression);
    t->IndexAttachFile(file);
    ASSERT_NE(t->IndexList[0], nullptr) << errors.Describe();
    EXPECT_TRUE(t->StaleIndexes.empty());
    EXPECT_EQ(Navigation(), RecordsOf(Expected(expression)));
    ASSERT_TRUE(WriteSteps());
    const std::vector<int32_t> order = Navigation();
    t->TableClose();
    ExpectAsFreshBuild(file, expression, "after the writes");
    EXPECT_EQ(order, RecordsOf(Walk(file, expression).Keys));
    t->TableOpen();
    const std::vector<std::string> found = IndexCheck(*t, file);
    EXPECT_TRUE(found.empty()) << found.front();
    t->TableClose();
  }
}

TEST_F(CdxIdxTable, IndexCommandBuildsACompactIdxThatNavigationFollows) {
  Make(300);
  const std::string file = Base("BYCITY") + ".IDX";
  t->IndexOn(file, "CITY+NAME");
  ASSERT_NE(t->IndexList[0], nullptr) << errors.Describe();
  EXPECT_EQ(std::string(t->IndexList[0]->Extension()), ".IDX");
  const CdxWalk w = CdxWalkTag(ReadFileBytes(file), 0, false);
  EXPECT_TRUE(w.Faults.empty());
  EXPECT_EQ(w.KeyLength, 18);
  CdxKeys expected;
  for (std::size_t i = 0; i < RowsMade.size(); ++i)
    expected.emplace_back((RowsMade[i].City + std::string(8, ' ')).substr(0, 8) + (RowsMade[i].Name + std::string(10, ' ')).substr(0, 10),
                          static_cast<int32_t>(i + 1));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(w.Keys, expected);
  EXPECT_EQ(Navigation(), RecordsOf(w.Keys));
}

TEST_F(CdxIdxTable, PackBuildsTheIndexAnewBesideTheTable) {
  Make(60, 4);
  const std::string file = Lay("NAME");
  t->IndexAttachFile(file);
  t->RecordGet(10);
  t->FieldPutN(1, "Moved");
  t->RecordPut(10);
  ASSERT_TRUE(t->TablePack({{Base("NAME") + ".IDX", "NAME"}}));
  EXPECT_EQ(t->RecordCount, 45);
  t->TableClose();
  ExpectAsFreshBuild(file, "NAME", "after Pack");
  t->TableOpen();
  EXPECT_TRUE(IndexCheck(*t, file).empty());
  t->TableClose();
}

TEST_F(CdxIdxTable, StructureChangeBuildsTheIndexAnew) {
  Make(50);
  const std::string file = Lay("SALARY");
  t->IndexAttachFile(file);
  TableStructure s = StructureOf(*t);
  s[0].Length = 14;
  s.push_back({"EXTRA", 'C', 5, 0, 0});
  ASSERT_TRUE(TableRestructure(*t, s).Done);
  ASSERT_NE(t->IndexList[0], nullptr);
  EXPECT_EQ(t->IndexList[0]->FileName(), file);
  t->TableClose();
  ExpectAsFreshBuild(file, "SALARY", "after the structure change");
  EXPECT_EQ(Walk(file, "SALARY").Keys, Expected("SALARY"));
}

TEST_F(CdxIdxTable, CheckFindsPlantedDamage) {
  Make(30);
  const std::string file = Lay("NAME");
  const std::string good = ReadFileBytes(file);
  // The first leaf is at 1024: its entries from 1048 (2 bytes each: 30
  // records need 5 bits, the counts 4 and 4), its first key's bytes at the
  // node's end; the root interior node is the file's last node.
  const std::size_t root = good.size() - 512;
  struct Case {
    const char* What;
    std::function<void(std::string&)> Plant;
    const char* Found;
  } cases[] = {
      {"a key not the record's", [](std::string& B) { B[1024 + 510] = 'A'; }, "not the record's"},
      {"a record past the table", [](std::string& B) { B[1024 + 24] = static_cast<char>(B[1024 + 24] | 0x1F); }, "past the table"},
      {"a node out of the file", [&](std::string& B) { B[root + 12 + 10 + 4] = 0x7F; }, "outside the file"},
  };
  for (const Case& c : cases) {
    std::string planted = good;
    c.Plant(planted);
    WriteFileBytes(file, planted);
    errors.Errors.clear();
    const std::vector<std::string> lines = IndexCheck(*t, file);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_NE(all.find(c.Found), std::string::npos) << c.What << ": " << all;
  }
}

TEST_F(CdxIdxTable, IndexOfAnotherShapeLeavesTheTableReadOnly) {
  Make(10);
  CdxImageTag tag;
  tag.KeyLength = 12;  // NAME is 10 wide
  const auto bytes = IdxImage(tag);
  const std::string file = Base("WIDE") + ".IDX";
  WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
  t->IndexAttachFile(file);
  EXPECT_FALSE(t->StaleIndexes.empty());
  EXPECT_TRUE(t->ReadOnly);
}

}  // namespace

namespace {

// A Visual FoxPro table's Integer field keys as its 4 bytes, the sign bit
// flipped, and a logical field as T or F: built, walked in value order,
// kept current by a write and found sound by the check.
TEST_F(TableTestBase, IntegerAndLogicalFieldsOfAVisualFoxProTableKeyInTheirOwnForms) {
  const std::vector<int32_t> values = {5, -7, 0, 1000000, -1, 42};
  std::vector<std::string> records;
  for (std::size_t i = 0; i < values.size(); ++i)
    records.push_back(" " + LittleEndian(static_cast<uint32_t>(values[i]), 4) + (i % 2 ? "T" : "F"));
  WriteFileBytes(Base() + ".DBF", VfpTableBytes({{"N", 'I', 4, 0, 0}, {"OK", 'L', 1, 0, 0}}, records));
  auto t = Open();
  ASSERT_TRUE(t->RecordCount == 6) << errors.Describe();
  t->IndexOn(Base("BYN") + ".IDX", "N");
  t->IndexOn(Base("BYOK") + ".IDX", "OK");
  ASSERT_TRUE(errors.Errors.empty()) << errors.Describe();
  const CdxWalk n = CdxWalkTag(ReadFileBytes(Base("BYN") + ".IDX"), 0, true);
  ASSERT_EQ(n.KeyLength, 4);
  std::vector<int32_t> order;
  for (const auto& [key, record] : n.Keys) {
    uint32_t v = 0;
    for (const char c : key) v = (v << 8) | static_cast<uint8_t>(c);
    order.push_back(static_cast<int32_t>(v ^ 0x80000000u));
    EXPECT_EQ(order.back(), values[static_cast<std::size_t>(record - 1)]);
  }
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  const CdxWalk ok = CdxWalkTag(ReadFileBytes(Base("BYOK") + ".IDX"), 0, false);
  ASSERT_EQ(ok.KeyLength, 1);
  EXPECT_EQ(ok.Keys.front().first + ok.Keys.back().first, "FT");
  // A write through the attached index, then the check.
  t->IndexAttachFile(Base("BYN") + ".IDX");
  ASSERT_NE(t->IndexList[0], nullptr);
  t->RecordGet(2);
  t->NumberPutN(1, 2000000);
  t->RecordPut(2);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  EXPECT_TRUE(IndexCheck(*t, Base("BYN") + ".IDX").empty());
  EXPECT_TRUE(IndexCheck(*t, Base("BYOK") + ".IDX").empty());
  const CdxWalk after = CdxWalkTag(ReadFileBytes(Base("BYN") + ".IDX"), 0, true);
  EXPECT_EQ(after.Keys.back().second, 2);
}

}  // namespace
