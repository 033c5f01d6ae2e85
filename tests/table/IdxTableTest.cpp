// Non-compact IDX indexes on a table: files laid out by the tests' own
// writer attached by their name, followed by navigation, kept current
// through edits, appends, deletion marks, Pack and a structure change (each
// time equal to a fresh build, and read by Perl's XBase::Index in the same
// order), checked by the index check (which names the node of planted
// damage). Keys are computed here from the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "IndexTestTable.h"
#include "support/IdxImage.h"
#include "support/IndexOutsideReader.h"
#include "table/TableCheck.h"
#include "table/TableRestructure.h"

namespace {

// A new IDX is built compact; one that is there is built anew in its own
// form. An empty non-compact file laid first makes IndexOn build the form
// these tests read.
void LayNonCompact(const std::string& File) {
  const auto bytes = IdxImage(IdxImageShape(), {});
  WriteFileBytes(File, std::string(bytes.begin(), bytes.end()));
}

// The Julian day number of a YYYYMMDD date (Fliegel and Van Flandern).
long JulianDay(const std::string& Date) {
  const long y = std::stol(Date.substr(0, 4)), m = std::stol(Date.substr(4, 2)), d = std::stol(Date.substr(6, 2));
  return (1461 * (y + 4800 + (m - 14) / 12)) / 4 + (367 * (m - 2 - 12 * ((m - 14) / 12))) / 12 -
         (3 * ((y + 4900 + (m - 14) / 12) / 100)) / 4 + d - 32075;
}

struct Row {
  std::string Name, City, Born, Salary;
};

// The value a row keys on: NAME's text; SALARY's number; BORN's day number (0 empty).
double ValueOf(const std::string& Expression, const Row& R) {
  if (Expression == "SALARY") return R.Salary.empty() ? 0 : std::stod(R.Salary);
  return R.Born.empty() ? 0 : static_cast<double>(JulianDay(R.Born));
}

// The key of a row as the IDX layout describes it: NAME blank-padded to 10;
// SALARY and BORN as the 8 ordered bytes of their number.
std::string KeyOf(const std::string& Expression, const Row& R) {
  if (Expression == "NAME") return (R.Name + std::string(10, ' ')).substr(0, 10);
  return IdxNumberKey(ValueOf(Expression, R));
}

int32_t KeyLength(const std::string& Expression) { return Expression == "NAME" ? 10 : 8; }

class IdxTable : public IndexTableTest {
 protected:
  void Make(int Count, int DeletedEvery = 0) {
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> deleted;
    for (int i = 1; i <= Count; ++i) {
      Row r{"N" + std::to_string(i * 37 % 23), "C" + std::to_string(i % 3),
            i % 7 == 0 ? "" : std::to_string(19500101 + 10000 * (i * 13 % 40) + i % 28),
            std::to_string((i * 7919 % 4001) - 2000) + (i % 2 ? ".25" : ".75")};
      rows_.push_back(r);
      rows.push_back({r.Name, r.City, r.Born, r.Salary});
      deleted.push_back(DeletedEvery > 0 && i % DeletedEvery == 3);
    }
    MakeTable(rows, deleted);
  }
  IdxKeys Expected(const std::string& Expression) {
    IdxKeys keys;
    for (std::size_t i = 0; i < rows_.size(); ++i) keys.emplace_back(KeyOf(Expression, rows_[i]), static_cast<int32_t>(i + 1));
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // The index file of Expression laid out by the tests' writer, 4 entries a node.
  std::string Lay(const std::string& Expression, uint8_t Options = 0, const std::string& Condition = "") {
    IdxImageShape shape;
    shape.Condition = Condition;
    shape.KeyLength = KeyLength(Expression);
    shape.Expression = Expression;
    shape.MostEntries = 4;
    shape.Options = Options;
    const auto bytes = IdxImage(shape, Expected(Expression));
    const std::string name = Base(Expression) + ".idx";
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return name;
  }
  static std::vector<int32_t> RecordsOf(const IdxKeys& Keys) {
    std::vector<int32_t> v;
    for (const auto& k : Keys) v.push_back(k.second);
    return v;
  }
  // The file walked, in the order of a fresh build of Expression, sound, and
  // what Perl's reader sees in it the same.
  void ExpectAsFreshBuild(const std::string& File, const std::string& Expression, const std::string& Step) {
    const std::string fresh = Base("fresh") + ".IDX";
    {
      auto other = std::make_unique<ProgressTable>(Base());
      other->TableOpen();
      LayNonCompact(fresh);
      other->IndexOn(fresh, Expression);
      other->TableClose();
    }
    const IdxWalk built = IdxWalkFile(fresh);
    const IdxWalk kept = IdxWalkFile(File);
    EXPECT_EQ(kept.Keys, built.Keys) << Step;
    for (const std::string& f : kept.Faults) ADD_FAILURE() << Step << ": " << f;
    for (const std::string& f : built.Faults) ADD_FAILURE() << Step << " (fresh build): " << f;
    std::ifstream in(File, std::ios::binary);
    std::vector<uint8_t> header(16);
    in.read(reinterpret_cast<char*>(header.data()), 16);
    EXPECT_EQ(header[14] & 0x20, 0) << Step << ": the file stays non-compact";
    if (!IndexReaderAvailable()) return;
    const bool text = Expression == "NAME";
    const auto read = IndexReaderEntries(File, text ? 'C' : 'N');
    ASSERT_EQ(read.size(), built.Keys.size()) << Step;
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].first, built.Keys[i].second) << Step << " entry " << i;
      if (text)
        EXPECT_EQ(read[i].second, HexOfBytes(built.Keys[i].first)) << Step << " entry " << i;
      else
        EXPECT_DOUBLE_EQ(std::stod(read[i].second), IdxKeyNumber(built.Keys[i].first)) << Step << " entry " << i;
    }
  }
  std::string CheckText(const std::string& File) {
    std::string all;
    for (const std::string& l : IndexCheck(*t, File)) all += l + "\n";
    return all;
  }
  std::vector<Row> rows_;
};

TEST_F(IdxTable, FileOfTheTestsWriterOrdersNavigationAndFollowsEveryWrite) {
  for (const std::string expression : {"NAME", "SALARY", "BORN"}) {
    SCOPED_TRACE(expression);
    rows_.clear();
    Make(40);
    const std::string file = Lay(expression);
    t->IndexAttachFile(file);
    ASSERT_NE(t->IndexList[0], nullptr);
    EXPECT_TRUE(t->StaleIndexes.empty());
    EXPECT_EQ(Navigation(), RecordsOf(Expected(expression)));
    // Edits, appends and deletion marks, as the form makes them.
    for (int step = 0; step < 80; ++step) {
      const int n = 1 + step * 17 % t->RecordCount;
      if (step % 5 == 4) {
        t->RecordBlank();
        t->FieldPutN(1, "A" + std::to_string(step));
        t->NumberPutN(4, -step * 3.5);
        if (step % 10 == 4) t->FieldPutN(3, "19991231");
        t->RecordAppend();
        continue;
      }
      t->RecordGet(n);
      if (step % 3 == 0) t->FieldPutN(1, "E" + std::to_string(step % 9));
      if (step % 3 == 1) t->NumberPutN(4, step * 11.5 - 300.125);
      if (step % 3 == 2) t->FieldPutN(3, step % 4 == 0 ? "" : std::to_string(20000101 + step % 28));
      if (step % 7 == 6) t->RecordDelete();
      else t->RecordPut(n);
      ASSERT_TRUE(errors.Errors.empty()) << errors.Describe();
    }
    const std::vector<int32_t> order = Navigation();
    t->TableClose();
    ExpectAsFreshBuild(file, expression, "after the writes");
    if (expression != "NAME" && IndexReaderAvailable()) {
      // Read as numbers: ascending values, negatives (and empty dates) first.
      const auto numbers = IndexReaderEntries(file, 'N');
      ASSERT_FALSE(numbers.empty());
      for (std::size_t i = 1; i < numbers.size(); ++i)
        EXPECT_LE(std::stod(numbers[i - 1].second), std::stod(numbers[i].second)) << i;
      if (expression == "SALARY") EXPECT_LT(std::stod(numbers.front().second), 0);
      if (expression == "BORN") EXPECT_EQ(std::stod(numbers.front().second), 0);
    }
    EXPECT_EQ(order, RecordsOf(IdxWalkFile(file).Keys));
    t->TableOpen();
    EXPECT_EQ(CheckText(file), "");
    t->TableClose();
  }
}

TEST_F(IdxTable, ManyEqualKeysOverThreeLevelsFollowEdits) {
  // 3000 records of three names: equal keys over many leaves and interior
  // nodes, each edit finding its record's entry among them.
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 3000; ++i) rows.push_back({"Same" + std::to_string(i % 3), "", "", "1"});
  MakeTable(rows);
  const std::string file = Base("SAME") + ".IDX";
  LayNonCompact(file);
  t->IndexOn(file, "NAME");
  ASSERT_TRUE(errors.Errors.empty()) << errors.Describe();
  EXPECT_GE(IdxWalkFile(file).Levels, 3);
  for (int step = 0; step < 300; ++step) {
    const int n = 1 + step * 997 % t->RecordCount;
    t->RecordGet(n);
    t->FieldPutN(1, "Same" + std::to_string(step % 4));
    t->RecordPut(n);
    if (step % 50 == 0) {
      t->RecordBlank();
      t->FieldPutN(1, "Same1");
      t->RecordAppend();
    }
  }
  ASSERT_TRUE(errors.Errors.empty()) << errors.Describe();
  t->TableClose();
  ExpectAsFreshBuild(file, "NAME", "after the edits");
  t->TableOpen();
  EXPECT_EQ(CheckText(file), "");
}

TEST_F(IdxTable, FieldsJoinedByPlusAreKeyedAsTheirTexts) {
  // A join ending in a numeric field is a text key: the name, then the
  // number's text as the field holds it.
  Make(30);
  const std::string file = Base("JOIN") + ".IDX";
  LayNonCompact(file);
  t->IndexOn(file, "NAME+SALARY");
  IdxKeys keys;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    char salary[16];
    std::snprintf(salary, sizeof salary, "%8.2f", std::stod(rows_[i].Salary));
    keys.emplace_back(KeyOf("NAME", rows_[i]) + salary, static_cast<int32_t>(i + 1));
  }
  std::sort(keys.begin(), keys.end());
  t->RecordGet(3);
  t->NumberPutN(4, -7.5);
  t->RecordPut(3);
  for (auto& k : keys)
    if (k.second == 3) k.first = k.first.substr(0, 10) + "   -7.50";
  std::sort(keys.begin(), keys.end());
  t->TableClose();
  EXPECT_EQ(IdxWalkFile(file).Keys, keys);
  t->TableOpen();
  EXPECT_EQ(CheckText(file), "");
}

TEST_F(IdxTable, KeysOfTheRowsAsComputedApart) {
  Make(30);
  for (const std::string expression : {"SALARY", "BORN"}) {
    const std::string file = Base(expression) + ".IDX";
    LayNonCompact(file);
    t->IndexOn(file, expression);
    t->TableClose();
    EXPECT_EQ(IdxWalkFile(file).Keys, Expected(expression)) << expression;
    t->TableOpen();
  }
}

TEST_F(IdxTable, PackBuildsTheIndexAnewNonCompact) {
  Make(60, 4);  // records 3, 7, ... 59 marked deleted
  const std::string file = Lay("SALARY");
  t->IndexAttachFile(file);
  t->RecordGet(10);
  t->NumberPutN(4, -0.5);
  t->RecordPut(10);
  ASSERT_TRUE(t->TablePack({{file, "SALARY"}}));
  EXPECT_EQ(t->RecordCount, 45);
  t->TableClose();
  ExpectAsFreshBuild(file, "SALARY", "after Pack");
  t->TableOpen();
  EXPECT_EQ(CheckText(file), "");
  t->TableClose();
}

TEST_F(IdxTable, StructureChangeBuildsTheIndexAnew) {
  Make(50);
  const std::string file = Lay("BORN");
  t->IndexAttachFile(file);
  TableStructure s = StructureOf(*t);
  s[0].Length = 14;  // NAME C(10) widened
  s.push_back({"EXTRA", 'C', 5, 0, 0});
  ASSERT_TRUE(TableRestructure(*t, s).Done);
  ASSERT_NE(t->IndexList[0], nullptr);
  EXPECT_EQ(t->IndexList[0]->FileName(), file);
  t->TableClose();
  ExpectAsFreshBuild(file, "BORN", "after the structure change");
  EXPECT_EQ(IdxWalkFile(file).Keys, Expected("BORN"));
}

TEST_F(IdxTable, CheckFindsPlantedDamageAndNamesTheNode) {
  Make(30);
  const std::string file = Lay("NAME");
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The tests' writer puts the root first and the leaves last, in reverse:
  // the last node of the file is the first leaf.
  const std::size_t leaf = b.size() - 512;
  const std::size_t root = b[0] | b[1] << 8;
  struct Case {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Plant;
    std::string Found;
  } cases[] = {
      {"a key not the record's", [&](std::vector<uint8_t>& B) { B[leaf + 12] = 'Z'; },
       "node at " + std::to_string(leaf) + ": record"},
      {"a record past the table", [&](std::vector<uint8_t>& B) { B[leaf + 12 + 14 + 13] = 99; },
       "node at " + std::to_string(leaf) + ": an entry names record 99, past the table's 30"},
      {"a node out of the file", [&](std::vector<uint8_t>& B) { B[root + 12 + 10 + 1] = 0x7F; }, "outside the file"},
      {"a wrong neighbour", [&](std::vector<uint8_t>& B) { B[leaf + 9] ^= 0x04; }, "node at " + std::to_string(leaf) + ": right neighbour"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> planted = b;
    c.Plant(planted);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(planted.data()), static_cast<std::streamsize>(planted.size()));
    errors.Errors.clear();
    const std::string all = CheckText(file);
    EXPECT_NE(all.find(c.Found), std::string::npos) << c.What << ": " << all;
    EXPECT_TRUE(errors.Errors.empty()) << c.What << ": " << errors.Describe();
  }
}

TEST_F(IdxTable, IndexOfAnotherShapeLeavesTheTableReadOnly) {
  Make(10);
  IdxImageShape shape;
  shape.KeyLength = 12;  // NAME is 10 wide
  const auto bytes = IdxImage(shape, {});
  const std::string file = Base("WIDE") + ".IDX";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  t->IndexAttachFile(file);
  EXPECT_FALSE(t->StaleIndexes.empty());
  EXPECT_TRUE(t->ReadOnly);
}

TEST_F(IdxTable, AnotherProgramsKeyOnJoinedNumbersHoldsTheirSum) {
  Make(20);
  IdxKeys keys;
  for (std::size_t i = 0; i < rows_.size(); ++i) keys.emplace_back(IdxNumberKey(2 * std::stod(rows_[i].Salary)), static_cast<int32_t>(i + 1));
  std::sort(keys.begin(), keys.end());
  IdxImageShape shape;
  shape.KeyLength = 8;
  shape.Expression = "SALARY+SALARY";
  shape.MostEntries = 4;
  const auto bytes = IdxImage(shape, keys);
  const std::string file = Base("SUM") + ".IDX";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  t->IndexAttachFile(file);
  ASSERT_NE(t->IndexList[0], nullptr);
  EXPECT_TRUE(t->StaleIndexes.empty());
  EXPECT_EQ(Navigation(), RecordsOf(keys));
  t->RecordGet(5);
  t->NumberPutN(4, -4000.5);
  t->RecordPut(5);
  keys.erase(std::find_if(keys.begin(), keys.end(), [](const auto& K) { return K.second == 5; }));
  keys.emplace_back(IdxNumberKey(-8001), 5);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(Navigation().front(), 5);
  t->TableClose();
  EXPECT_EQ(IdxWalkFile(file).Keys, keys);
  t->TableOpen();
  EXPECT_EQ(CheckText(file), "");
}

TEST_F(IdxTable, UniqueOrForIndexIsAttachedWithItsRules) {
  Make(10);
  for (const uint8_t options : {uint8_t{0x01}, uint8_t{0x08}}) {
    const std::string file = Lay("NAME", options, options == 8 ? "SALARY > 0" : "");
    errors.Errors.clear();
    t->IndexAttachFile(file);
    ASSERT_NE(t->IndexList[0], nullptr);
    EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
    ASSERT_EQ(t->KeptFiles.size(), 1u);
    EXPECT_EQ(t->KeptFiles[0].Info.Unique, options == 1);
    EXPECT_FALSE(t->ReadOnly);
  }
}

}  // namespace
