// An attached index that does not agree with its table is never used
// silently: a key shape that is not its expression's is found at attach,
// a record number past the table when a movement lands on it. Either is said
// once, the table goes read-only, and the entries past the table are passed
// over (never an "Out of Range" in the middle of a screen).
#include <gtest/gtest.h>

#include "IndexTestTable.h"
#include "table/TableAgreement.h"

namespace {

const std::vector<std::vector<std::string>> Five = {
    {"Cid", "Rome", "19910101", "5", "T"}, {"Ann", "Oslo", "", "-1.5", "F"}, {"Bob", "Bern", "19900615", "", "T"},
    {"Ann", "Agra", "19910101", "5", "F"}, {"Eve", "Zug", "20000229", "100", "T"}};

class IndexAgreement : public IndexTableTest {
 protected:
  std::vector<int32_t> Backwards() {
    std::vector<int32_t> seen;
    for (t->RecordGet(BottomRecord); !t->AtEnd; t->RecordGet(PrevRecord)) {
      seen.push_back(t->RecordNumber);
      if (seen.size() > 10) break;
    }
    return seen;
  }
};

TEST_F(IndexAgreement, RecordsPastTheTableMakeTheIndexStaleAndArePassedOver) {
  MakeTable(Five);
  t->IndexOn(Base("name"), "NAME");  // Ann 2, Ann 4, Bob 3, Cid 1, Eve 5
  t.reset();
  MakeTable({Five.begin(), Five.begin() + 3});  // the table of three records the index does not know
  t->IndexAttach(Base("name"));
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();  // the shape agrees: nothing read yet
  EXPECT_FALSE(t->ReadOnly);
  EXPECT_EQ(Navigation(), (std::vector<int32_t>{2, 3, 1}));
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Code, DisagreementCode);
  EXPECT_NE(errors.Errors[0].Text.find("name.NDX: names record 4, past the table's 3"), std::string::npos)
      << errors.Errors[0].Text;
  EXPECT_NE(errors.Errors[0].Text.find("read-only"), std::string::npos);
  EXPECT_TRUE(t->ReadOnly);
  // Said once; the other direction passes over them as well.
  EXPECT_EQ(Backwards(), (std::vector<int32_t>{1, 3, 2}));
  EXPECT_EQ(Navigation(), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  // Nothing is written through it.
  errors.Clear();
  t->RecordGet(1);
  t->FieldPutN(1, "Zed");
  t->RecordPut(1);
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_NE(errors.Errors[0].Text.find("its index name.NDX"), std::string::npos) << errors.Errors[0].Text;
  // Closed, the index leaves the table as its files are: writable.
  t->IndexCloseAll();
  EXPECT_FALSE(t->ReadOnly);
  t->TableClose();
}

TEST_F(IndexAgreement, AKeyLengthThatIsNotTheExpressionsIsSaidAtAttach) {
  MakeTable(Five);
  t->IndexOn(Base("name"), "NAME");
  t->IndexOn(Base("pay"), "SALARY");
  t.reset();
  DbfFixture f;  // NAME now C(12), SALARY a text
  f.Fields = {{"NAME", 'C', 12}, {"CITY", 'C', 8}, {"BORN", 'D', 8}, {"SALARY", 'C', 8}, {"OK", 'L', 1}};
  for (const auto& row : Five) f.Add(row);
  f.Write(Base() + ".DBF");
  t = std::make_unique<ProgressTable>(Base());
  t->TableOpen();
  EXPECT_FALSE(t->ReadOnly);
  t->IndexAttach(Base("name") + " " + Base("pay"));
  ASSERT_EQ(errors.Errors.size(), 2u) << errors.Describe();
  EXPECT_NE(errors.Errors[0].Text.find("name.NDX: key length 10 and type 0, the expression gives 12 and 0"),
            std::string::npos) << errors.Errors[0].Text;
  EXPECT_NE(errors.Errors[1].Text.find("pay.NDX: key length 8 and type 1, the expression gives 8 and 0"),
            std::string::npos) << errors.Errors[1].Text;
  EXPECT_TRUE(t->ReadOnly);
  EXPECT_EQ(t->StaleIndexes.size(), 2u);
  EXPECT_TRUE(t->IndexActive);  // still shown in its order, read-only
  t->IndexCloseAll();
  EXPECT_FALSE(t->ReadOnly);
  t->TableClose();
}

}  // namespace
