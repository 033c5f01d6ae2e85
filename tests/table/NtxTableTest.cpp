// NTX indexes on a table: files laid out by the tests' own writer attached
// by their name, followed by navigation, kept current through edits,
// appends, deletion marks and Pack, checked by the index check (which finds
// planted damage), and read by Perl's XBase::Index with the keys and
// records of a fresh build. Keys are computed here from the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "IndexTestTable.h"
#include "index/NtxIndex.h"
#include "support/NtxImage.h"
#include "support/IndexOutsideReader.h"
#include "table/TableCheck.h"
#include "table/TableRestructure.h"

namespace {

using Row = IndexRow;

// The key of a row as the NTX layout describes it, computed apart from the
// program: NAME blank-padded to 10; SALARY N(8,2) as 8 characters with
// leading zeros, a negative one's characters (but the point) made 5Ch - c;
// BORN as its YYYYMMDD text.
std::string KeyOf(const std::string& Expression, const Row& R) {
  if (Expression == "NAME") return (R.Name + std::string(10, ' ')).substr(0, 10);
  if (Expression == "BORN") return R.Born.empty() ? std::string(8, ' ') : R.Born;
  const double v = R.Salary.empty() ? 0 : std::stod(R.Salary);
  char text[32];
  std::snprintf(text, sizeof text, "%08.2f", std::fabs(v));
  std::string k(text);
  if (v < 0)
    for (char& c : k)
      if (c != '.') c = static_cast<char>(0x5C - c);
  return k;
}

int32_t KeySize(const std::string& Expression) { return Expression == "NAME" ? 10 : 8; }

class NtxTable : public IndexTableTest {
 protected:
  void Make(int Count, int DeletedEvery = 0) {
    RowsMade.clear();
    MakeRows(Count, DeletedEvery);
  }
  NtxKeys Expected(const std::string& Expression) {
    NtxKeys keys;
    for (std::size_t i = 0; i < RowsMade.size(); ++i) keys.emplace_back(KeyOf(Expression, RowsMade[i]), static_cast<int32_t>(i + 1));
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // The index file of Expression laid out by the tests' writer, 6 keys a page.
  std::string Lay(const std::string& Expression) {
    NtxImageShape shape;
    shape.KeySize = KeySize(Expression);
    shape.Decimals = Expression == "SALARY" ? 2 : 0;
    shape.Expression = Expression;
    shape.MaxItem = 6;
    const auto bytes = NtxImage(shape, Expected(Expression));
    const std::string name = Base(Expression) + ".NTX";
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return name;
  }
  static std::vector<int32_t> RecordsOf(const NtxKeys& Keys) {
    std::vector<int32_t> v;
    for (const auto& k : Keys) v.push_back(k.second);
    return v;
  }
  // The file walked, in the order of a fresh build of Expression, and what
  // Perl's reader sees in it the same.
  void ExpectAsFreshBuild(const std::string& File, const std::string& Expression, const std::string& Step) {
    const std::string fresh = Base("fresh") + ".NTX";
    {
      auto other = std::make_unique<ProgressTable>(Base());
      other->TableOpen();
      other->IndexOn(fresh, Expression);
      other->TableClose();
    }
    const NtxWalk built = NtxWalkFile(fresh);
    const NtxWalk kept = NtxWalkFile(File);
    EXPECT_EQ(kept.Keys, built.Keys) << Step;
    for (const std::string& f : kept.Faults) ADD_FAILURE() << Step << ": " << f;
    if (!IndexReaderAvailable()) return;
    const auto read = IndexReaderEntries(File, 'C');
    ASSERT_EQ(read.size(), built.Keys.size()) << Step;
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].first, built.Keys[i].second) << Step << " entry " << i;
      EXPECT_EQ(read[i].second, HexOfBytes(built.Keys[i].first)) << Step << " entry " << i;
    }
  }
};

TEST_F(NtxTable, FileOfTheTestsWriterOrdersNavigationAndFollowsEveryWrite) {
  for (const std::string expression : {"NAME", "SALARY", "BORN"}) {
    SCOPED_TRACE(expression);
    Make(40);
    const std::string file = Lay(expression);
    t->IndexAttachFile(file);
    ASSERT_NE(t->IndexList[0], nullptr);
    EXPECT_TRUE(t->StaleIndexes.empty());
    EXPECT_EQ(Navigation(), RecordsOf(Expected(expression)));
    // Edits, appends and deletion marks, as the form makes them.
    ASSERT_TRUE(WriteSteps());
    const std::vector<int32_t> order = Navigation();
    t->TableClose();
    ExpectAsFreshBuild(file, expression, "after the writes");
    if (expression == "SALARY" && IndexReaderAvailable()) {
      // Read as numbers, the reader undoes the negative mapping: ascending values.
      const auto numbers = IndexReaderEntries(file, 'N');
      ASSERT_FALSE(numbers.empty());
      for (std::size_t i = 1; i < numbers.size(); ++i)
        EXPECT_LE(std::stod(numbers[i - 1].second), std::stod(numbers[i].second)) << i;
      EXPECT_LT(std::stod(numbers.front().second), 0);
    }
    EXPECT_EQ(order, RecordsOf(NtxWalkFile(file).Keys));
    t->TableOpen();
    EXPECT_TRUE(IndexCheck(*t, file).empty());
    t->TableClose();
  }
}

TEST_F(NtxTable, FieldsJoinedByPlusAreKeyedAsTheirTexts) {
  // A join ending in a numeric field is a text key, not a number's.
  Make(20);
  const std::string file = Base("JOIN") + ".NTX";
  t->IndexOn(file, "NAME+SALARY");
  NtxKeys keys;
  for (std::size_t i = 0; i < RowsMade.size(); ++i) {
    char salary[16];
    std::snprintf(salary, sizeof salary, "%8.2f", std::stod(RowsMade[i].Salary));
    keys.emplace_back(KeyOf("NAME", RowsMade[i]) + salary, static_cast<int32_t>(i + 1));
  }
  std::sort(keys.begin(), keys.end());
  t->TableClose();
  EXPECT_EQ(NtxWalkFile(file).Keys, keys);
  t->TableOpen();
  EXPECT_TRUE(IndexCheck(*t, file).empty());
}

TEST_F(NtxTable, PackBuildsTheIndexAnewBesideTheTable) {
  Make(60, 4);  // records 3, 7, ... 59 marked deleted
  const std::string file = Lay("NAME");
  t->IndexAttachFile(file);
  t->RecordGet(10);
  t->FieldPutN(1, "Moved");
  t->RecordPut(10);
  ASSERT_TRUE(t->TablePack({{Base("NAME") + ".NTX", "NAME"}}));
  EXPECT_EQ(t->RecordCount, 45);
  t->TableClose();
  ExpectAsFreshBuild(file, "NAME", "after Pack");
  t->TableOpen();
  EXPECT_TRUE(IndexCheck(*t, file).empty());
  t->TableClose();
}

TEST_F(NtxTable, StructureChangeBuildsTheIndexAnew) {
  Make(50);
  const std::string file = Lay("SALARY");
  t->IndexAttachFile(file);
  TableStructure s = StructureOf(*t);
  s[0].Length = 14;  // NAME C(10) widened
  s.push_back({"EXTRA", 'C', 5, 0, 0});
  ASSERT_TRUE(TableRestructure(*t, s).Done);
  ASSERT_NE(t->IndexList[0], nullptr);
  EXPECT_EQ(t->IndexList[0]->FileName(), file);
  t->TableClose();
  ExpectAsFreshBuild(file, "SALARY", "after the structure change");
  EXPECT_EQ(NtxWalkFile(file).Keys, Expected("SALARY"));
}

TEST_F(NtxTable, CheckFindsPlantedDamage) {
  Make(30);
  const std::string file = Lay("NAME");
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const auto slot = [&](std::size_t Page, int I) { return Page + (b[Page + 2 + 2 * I] | (b[Page + 3 + 2 * I] << 8)); };
  struct Case {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Plant;
    const char* Found;
  } cases[] = {
      {"a key not the record's", [&](std::vector<uint8_t>& B) { B[slot(2048, 0) + 8] = 'Z'; }, "not the record's"},
      {"a record past the table", [&](std::vector<uint8_t>& B) { B[slot(2048, 1) + 4] = 99; }, "past the table"},
      {"a page out of the file", [&](std::vector<uint8_t>& B) { B[slot(1024, 0) + 2] = 0x7F; }, "damaged"},
      {"the free chain into the tree", [&](std::vector<uint8_t>& B) { B[9] = 0x08; }, "free page at 2048 is a page of the tree"},
      {"two keys of a leaf swapped",
       [&](std::vector<uint8_t>& B) {
         std::swap(B[2048 + 2], B[2048 + 6]);
         std::swap(B[2048 + 3], B[2048 + 7]);
       },
       "out of order"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> planted = b;
    c.Plant(planted);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(planted.data()), static_cast<std::streamsize>(planted.size()));
    errors.Errors.clear();
    const std::vector<std::string> lines = IndexCheck(*t, file);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_NE(all.find(c.Found), std::string::npos) << c.What << ": " << all;
  }
}

TEST_F(NtxTable, IndexOfAnotherShapeLeavesTheTableReadOnly) {
  Make(10);
  NtxImageShape shape;
  shape.KeySize = 12;  // NAME is 10 wide
  shape.Expression = "NAME";
  const auto bytes = NtxImage(shape, {});
  const std::string file = Base("WIDE") + ".NTX";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  t->IndexAttachFile(file);
  EXPECT_FALSE(t->StaleIndexes.empty());
  EXPECT_TRUE(t->ReadOnly);
}

}  // namespace
