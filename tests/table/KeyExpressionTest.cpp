// Key expressions: the key text of the current record (KeyEvaluate) and the
// shape of a new index (KeyShape).
#include <gtest/gtest.h>

#include "IndexTestTable.h"
#include "table/KeyExpression.h"

namespace {

// Checks key expressions against small tables written to disk, in two table-driven suites and one
// single test. The first suite evaluates each expression on a one-record table and compares the
// key text, the type letter and the reported error. The second asks only for the length and letter
// a new index would get, on a table without records. The two do not agree on every expression, so
// each keeps its own list of cases. The last test covers the 100-byte limit, up to the refusal by
// IndexOn.
struct EvaluateCase {
  const char* Expression;
  const char* Key;
  char Type;           // the letter afterwards ('?' before)
  const char* Report;  // the 601 text, or empty
};
// GoogleTest finds this by argument lookup and shows the expression in a failure, not the raw
// bytes of the struct.
void PrintTo(const EvaluateCase& c, std::ostream* os) { *os << c.Expression; }

class KeyEvaluate : public IndexTableTest, public ::testing::WithParamInterface<EvaluateCase> {};

TEST_P(KeyEvaluate, KeyOfTheCurrentRecord) {
  const EvaluateCase& c = GetParam();
  MakeTable({{"Ann", "Oslo", "19910101", "12.5", "T"}});
  t->RecordGet(1);
  // Only what the evaluation itself reports may count below.
  errors.Clear();
  // The marker shows whether the letter was set at all: an expression of literals alone leaves it
  // at '?'.
  char type = '?';
  EXPECT_EQ(t->KeyEvaluate(c.Expression, type), c.Key);
  EXPECT_EQ(type, c.Type);
  if (*c.Report) {
    ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
    EXPECT_EQ(errors.Errors[0].Code, 601);
    EXPECT_EQ(errors.Errors[0].Text, c.Report);
  } else {
    EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  }
}

// The letter follows the last field read: NAME+BORN gives 'D', BORN+NAME gives 'C'. Empty parts
// between plus signs add nothing. An unknown name keeps the key built so far and is reported in
// parentheses after the whole expression, trailing blank included. A field keeps its stored width
// ("    12.5"), while a computed number comes unpadded ("25").
INSTANTIATE_TEST_SUITE_P(
    Expressions, KeyEvaluate,
    ::testing::Values(EvaluateCase{"NAME", "Ann       ", 'C', ""},
                      EvaluateCase{"NAME+CITY", "Ann       Oslo    ", 'C', ""},
                      EvaluateCase{"name + city", "Ann       Oslo    ", 'C', ""},
                      EvaluateCase{"CITY  +NAME  ", "Oslo    Ann       ", 'C', ""},
                      EvaluateCase{"NAME+\"-\"+CITY", "Ann       -Oslo    ", 'C', ""},
                      EvaluateCase{"\"Lit\"  ", "Lit", '?', ""},
                      EvaluateCase{"\"open", "open", '?', ""},
                      EvaluateCase{"NAME+BORN", "Ann       19910101", 'D', ""},
                      EvaluateCase{"BORN+NAME", "19910101Ann       ", 'C', ""},
                      EvaluateCase{"SALARY", "    12.5", 'N', ""},
                      EvaluateCase{"OK", "T", 'L', ""},
                      EvaluateCase{"NAME++CITY+", "Ann       Oslo    ", 'C', ""},
                      EvaluateCase{"NAME+FOO", "Ann       ", 'C', "NAME+FOO (FOO)"},
                      EvaluateCase{"NAME + foo ", "Ann       ", 'C', "NAME + foo  (foo )"},
                      // Read in the expression language: blanks before a name are no part of it.
                      EvaluateCase{" NAME", "Ann       ", 'C', ""},
                      EvaluateCase{"UPPER(NAME)+CITY", "ANN       Oslo    ", 'C', ""},
                      EvaluateCase{"SALARY*2", "25", 'N', ""},
                      // A "+" inside quotes: the language's reading, not two broken literals.
                      EvaluateCase{"NAME+\"+\"+CITY", "Ann       +Oslo    ", 'C', ""}, EvaluateCase{"BORN+1", "19910102", 'D', ""}));

struct ShapeCase {
  const char* Expression;
  int16_t Length;
  char Type;
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.Expression; }

class KeyShapeOf : public IndexTableTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(KeyShapeOf, LengthAndLetter) {
  const ShapeCase& c = GetParam();
  // No record is needed: the shape must come from the fields alone.
  MakeTable({});
  char type = '?';
  EXPECT_EQ(KeyShape(*t, c.Expression, type), c.Length);
  // With length 0 there is no index, so the letter is left unchecked.
  if (c.Length > 0) {
    EXPECT_EQ(type, c.Type);
  }
}

// Stricter than evaluation: NAME++CITY yields a key there but length 0 here. NAME+BORN is 'C'
// here, 10 + 8 = 18. LEFT(NAME,200) counts as the 10 bytes NAME has, so the sum is 30.
INSTANTIATE_TEST_SUITE_P(Expressions, KeyShapeOf,
                         ::testing::Values(ShapeCase{"NAME", 10, 'C'}, ShapeCase{"name + city ", 18, 'C'},
                                           ShapeCase{"SALARY", 8, 'N'}, ShapeCase{"BORN", 8, 'D'},
                                           ShapeCase{"OK", 1, 'L'}, ShapeCase{"NAME+BORN", 18, 'C'},
                                           ShapeCase{"BORN+NAME", 18, 'C'}, ShapeCase{"NAME+\"-\"", 11, 'C'},
                                           ShapeCase{"UPPER(NAME)+DTOS(BORN)", 18, 'C'},
                                           ShapeCase{"SALARY*2", 8, 'N'}, ShapeCase{"BORN+1", 8, 'D'},
                                           ShapeCase{"LEFT(NAME,200)+NAME+NAME", 30, 'C'},
                                           ShapeCase{"FOO", 0, ' '}, ShapeCase{"", 0, ' '},
                                           ShapeCase{"NAME++CITY", 0, ' '}));

// dBase III keys are at most 100 bytes: a longer expression gets no index.
TEST_F(IndexTableTest, KeyLongerThanHundredBytesIsRefused) {
  DbfFixture f;
  // A and B make exactly 100 bytes; the one byte of C takes the sum to 101.
  f.Fields = {{"A", 'C', 60}, {"B", 'C', 40}, {"C", 'C', 1}, {"N", 'N', 120}};
  f.Add({"x", "y", "z", "1"});
  f.Write(Base() + ".DBF");
  ProgressTable table(Base());
  table.TableOpen();
  char type = ' ';
  EXPECT_EQ(KeyShape(table, "A+B", type), 100);
  EXPECT_EQ(KeyShape(table, "A+B+C", type), 0);
  EXPECT_EQ(KeyShape(table, "N", type), 120);  // a numeric key is 8 bytes whatever the width
  // The refusal must come before anything is created: one error naming the expression, no active
  // index and no file left behind.
  table.IndexOn(Base("long"), "A+B+C");
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Code, 601);
  EXPECT_EQ(errors.Errors[0].Text, "A+B+C");
  EXPECT_FALSE(table.IndexActive);
  EXPECT_FALSE(FileIsThere(Base("long") + ".NDX"));
  table.TableClose();
}

}  // namespace
