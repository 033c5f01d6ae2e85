// REPLACE ... WITH ... FOR over a whole table: the values each kind of
// expression puts into each type of field, the records a condition and the
// deletion mark choose, the list of what would not fit (nothing written
// then), the lists that cannot be replaced, a table that may not be
// written, and an interruption at every change, which leaves the old table
// or the new one.
#include <filesystem>

#include "support/TableTestBase.h"
#include "table/RecordCondition.h"
#include "table/TableReplace.h"
#include "util/Strings.h"

namespace {

class TableReplaceTest : public TableTestBase {
 protected:
  // People() (NAME C10, AGE N5.1, BORN D8, OK L1: Ann, Bob deleted, Cid)
  // with NOTE C(12) holding texts to convert.
  void MakeTable() {
    DbfFixture f;
    f.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 5, 1}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"NOTE", 'C', 12}};
    f.Add({"Ann", "31.5", "19900115", "T", "12.25"});
    f.Add({"Bob", "42.0", "19811231", "F", "y"}, true);
    f.Add({"Cid", "7.2", "", "T", "20150704"});
    f.Write(Base() + ".DBF");
  }
  // Every record as "*Ann|31.5|19900115|T|12.25" (the mark or a blank
  // first), fields trimmed.
  std::vector<std::string> Dump() {
    auto t = Open();
    std::vector<std::string> rows;
    for (int32_t n = 1; n <= t->RecordCount; ++n) {
      t->RecordGet(n);
      std::string row = t->Deleted ? "*" : " ";
      for (int16_t f = 1; f <= t->FieldCount; ++f) row += (f > 1 ? "|" : "") + TrimLeft(TrimRight(t->FieldGetN(f)));
      rows.push_back(row);
    }
    return rows;
  }
  // The replace on the table; Why the list's or the condition's message.
  ReplaceResult Run(const std::string& List, const std::string& Where = "", bool Deleted = false,
                    std::string* Why = nullptr) {
    auto t = Open();
    ReplaceList list(*t);
    std::string why;
    RecordCondition where(*t);
    ReplaceResult result;
    if (!list.Parse(List, why) || (!Where.empty() && !where.Parse(Where, why))) {
      if (Why) *Why = why;
      return result;
    }
    result = TableReplace(*t, list, Where.empty() ? nullptr : &where, Deleted);
    return result;
  }
};

TEST_F(TableReplaceTest, EachKindOfValueGoesInAsATypedValue) {
  const struct {
    const char* List;
    const char* Where;
    bool Deleted;
    int32_t Changed;
    std::vector<std::string> After;
  } cases[] = {
      // Texts padded; a shorter field's text with blanks beyond it fits.
      {"NAME WITH UPPER(NAME) + \"  \"", "", false, 2,
       {" ANN|31.5|19900115|T|12.25", "*Bob|42.0|19811231|F|y", " CID|7.2||T|20150704"}},
      // Numbers rounded to the field's decimals, halves away from zero.
      {"AGE WITH AGE * 1.25", "", false, 2,
       {" Ann|39.4|19900115|T|12.25", "*Bob|42.0|19811231|F|y", " Cid|9.0||T|20150704"}},
      {"AGE WITH -AGE - 0.05", "OK", false, 2,
       {" Ann|-31.6|19900115|T|12.25", "*Bob|42.0|19811231|F|y", " Cid|-7.3||T|20150704"}},
      // Texts read as numbers, dates and logicals; a blank text stays blank.
      {"AGE WITH NOTE", "RECNO() = 1", false, 1,
       {" Ann|12.3|19900115|T|12.25", "*Bob|42.0|19811231|F|y", " Cid|7.2||T|20150704"}},
      {"BORN WITH NOTE", "RECNO() = 3", false, 1,
       {" Ann|31.5|19900115|T|12.25", "*Bob|42.0|19811231|F|y", " Cid|7.2|20150704|T|20150704"}},
      {"OK WITH NOTE", "RECNO() = 2", true, 1,
       {" Ann|31.5|19900115|T|12.25", "*Bob|42.0|19811231|T|y", " Cid|7.2||T|20150704"}},
      // Numbers, dates and logicals into a text: their text; a blank date blank.
      {"NOTE WITH AGE, NAME WITH DTOS(BORN)", "", false, 2,
       {" 19900115|31.5|19900115|T|31.5", "*Bob|42.0|19811231|F|y", " |7.2||T|7.2"}},
      {"NOTE WITH OK .AND. AGE > 10", "", false, 2,
       {" Ann|31.5|19900115|T|T", "*Bob|42.0|19811231|F|y", " Cid|7.2||T|F"}},
      // Date arithmetic; the deleted record only with the deleted ones.
      {"BORN WITH BORN + 17", "", true, 2,
       {" Ann|31.5|19900201|T|12.25", "*Bob|42.0|19820117|F|y", " Cid|7.2||T|20150704"}},
      // Each expression sees the values put in before it.
      {"NAME WITH NOTE, NOTE WITH NAME", "", false, 2,
       {" 12.25|31.5|19900115|T|12.25", "*Bob|42.0|19811231|F|y", " 20150704|7.2||T|20150704"}},
      // A condition no record passes, and values that are what they were:
      // nothing changes, nothing is written.
      {"NAME WITH \"Zed\"", "AGE > 100", false, 0,
       {" Ann|31.5|19900115|T|12.25", "*Bob|42.0|19811231|F|y", " Cid|7.2||T|20150704"}},
      {"AGE WITH AGE + 0.01", "", false, 0,
       {" Ann|31.5|19900115|T|12.25", "*Bob|42.0|19811231|F|y", " Cid|7.2||T|20150704"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.List);
    MakeTable();
    const std::string before = ReadFileBytes(Base() + ".DBF");
    const ReplaceResult r = Run(c.List, c.Where, c.Deleted);
    EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
    EXPECT_TRUE(r.Problems.empty());
    EXPECT_EQ(r.Changed, c.Changed);
    EXPECT_EQ(r.Written, c.Changed > 0);
    EXPECT_EQ(Dump(), c.After);
    if (c.Changed == 0) EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), before);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"people.DBF"}));
  }
}

TEST_F(TableReplaceTest, UnchangedBytesStayAsTheyWere) {
  MakeTable();
  const std::string before = ReadFileBytes(Base() + ".DBF");
  ASSERT_EQ(Run("NAME WITH \"Ann2\"", "NAME = \"Ann\"").Changed, 1);
  const std::string after = ReadFileBytes(Base() + ".DBF");
  ASSERT_EQ(after.size(), before.size());
  // Only the header's date and the one field differ.
  std::vector<std::size_t> differ;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) differ.push_back(i);
  const std::size_t name = 32 + 32 * 5 + 1 + 1;  // record 1's NAME
  for (const std::size_t i : differ) EXPECT_TRUE((i >= 1 && i <= 3) || i == name + 3) << "byte " << i;
}

TEST_F(TableReplaceTest, ValuesThatWouldNotFitAreListedAndNothingIsWritten) {
  MakeTable();
  const std::string before = ReadFileBytes(Base() + ".DBF");
  const ReplaceResult r = Run("NAME WITH NAME + NOTE, AGE WITH AGE * 10000, BORN WITH NOTE, OK WITH NAME", "", true);
  EXPECT_FALSE(r.Written);
  EXPECT_EQ(r.Changed, 3);
  const auto name = [](int16_t Field) { return std::string(1, "?NABO"[Field]); };
  // Each expression sees the values before it: OK's is NAME as cut.
  EXPECT_EQ(FitProblemLines(r.Problems, name), (std::vector<std::string>{
                                                   "N: 3 values cut",
                                                   "   record 1: \"Ann       12.25\" becomes \"Ann\"",
                                                   "   record 2: \"Bob       y\" becomes \"Bob\"",
                                                   "   record 3: \"Cid       20150704\" becomes \"Cid\"",
                                                   "A: 3 numbers too wide",
                                                   "   record 1: \"315000\" becomes blank",
                                                   "   record 2: \"420000\" becomes blank",
                                                   "   record 3: \"72000\" becomes blank",
                                                   "B: 2 texts that are no date",
                                                   "   record 1: \"12.25\" becomes blank",
                                                   "   record 2: \"y\" becomes blank",
                                                   "O: 3 texts that are no logical",
                                                   "   record 1: \"Ann\" becomes blank",
                                                   "   record 2: \"Bob\" becomes blank",
                                                   "   record 3: \"Cid\" becomes blank",
                                               }));
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), before);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"people.DBF"}));
}

// A table of many pieces (the workers change a piece at a time): every
// record in its place, the first examples those of the first records.
TEST_F(TableReplaceTest, ManyPiecesKeepTheirOrder) {
  DbfFixture f = People();
  f.Records.clear();
  constexpr int32_t Count = 30000;
  for (int32_t i = 1; i <= Count; ++i) f.Add({"n", "1.0", "", "T"}, i % 7 == 0);
  f.Write(Base() + ".DBF");
  ReplaceResult r = Run("AGE WITH RECNO() / 10");
  EXPECT_FALSE(r.Written);
  ASSERT_EQ(r.Problems.size(), 1u);
  EXPECT_EQ(r.Problems[0].What, "numbers too wide");
  int32_t tooWide = 0;  // the live records from 10000 on: 1000.0 is six wide
  for (int32_t i = 10000; i <= Count; ++i) tooWide += i % 7 != 0;
  EXPECT_EQ(r.Problems[0].Count, tooWide);
  EXPECT_EQ(r.Problems[0].Examples, (std::vector<FitProblem::Example>{{10000, "1000", ""}, {10001, "1000.1", ""},
                                                                      {10002, "1000.2", ""}}));
  r = Run("NAME WITH STR(RECNO(), 6) + IIF(DELETED(), \"*\", \"\")", "", true);
  EXPECT_TRUE(r.Written);
  EXPECT_EQ(r.Changed, Count);
  auto t = Open();
  for (const int32_t n : {1, 8192, 8193, 20000, Count}) {
    t->RecordGet(n);
    EXPECT_EQ(TrimLeft(TrimRight(t->FieldGetN(1))), std::to_string(n) + (n % 7 == 0 ? "*" : "")) << n;
    EXPECT_EQ(t->Deleted, n % 7 == 0) << n;
  }
}

TEST_F(TableReplaceTest, ListsThatCannotBeReplacedSayWhy) {
  DbfFixture f = People();
  f.Fields.push_back({"NOTES", 'M', 10});
  f.Version = 0x83;
  f.Records.clear();
  f.Add({"Ann", "31.5", "19900115", "T", ""});
  f.Write(Base() + ".DBF");
  WriteDbt(Base() + ".DBT", {});
  const struct {
    const char* List;
    const char* Why;
  } cases[] = {
      {"NAME", "WITH expected after NAME"},
      {"NAME WITHOUT 1", "WITH expected after NAME"},
      {"NAME WITH", "no expression after NAME WITH"},
      {"NAME WITH \"x\", ", "no field named before WITH"},
      {"NAM WITH \"x\"", "NAM is no field of the table"},
      {"NOTES WITH \"x\"", "NOTES is a memo field: it cannot be replaced"},
      {"AGE WITH BORN", "AGE holds a number: a date cannot go into it"},
      {"BORN WITH OK", "BORN holds a date: a logical value cannot go into it"},
      {"OK WITH AGE", "OK holds a logical value: a number cannot go into it"},
      {"NAME WITH UPPER(NAM)", "NAME WITH UPPER(NAM): column 7: NAM is no field of the table"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(Run(c.List, "", false, &why).Written) << c.List;
    EXPECT_EQ(why, c.Why) << c.List;
  }
  std::string why;
  Run("NAME WITH \"x\"", "AGE + 1", false, &why);
  EXPECT_EQ(why, "the condition is a number, not true or false");
  // A comma inside parentheses or quotes parts nothing.
  EXPECT_TRUE(Run("NAME WITH SUBSTR(\"a,b\" + ['], 1, 3), AGE WITH 1").Written);
  EXPECT_EQ(Dump(), (std::vector<std::string>{" a,b|1.0|19900115|T|"}));
}

TEST_F(TableReplaceTest, ATableThatMayNotBeWrittenIsNeverWritten) {
  MakeTable();
  // A header whose record count is not the file's: read-only.
  std::string bytes = ReadFileBytes(Base() + ".DBF");
  bytes[4] = 5;
  WriteFileBytes(Base() + ".DBF", bytes);
  errors.Clear();
  const ReplaceResult r = Run("NAME WITH \"x\"");
  EXPECT_FALSE(r.Written);
  ASSERT_FALSE(errors.Errors.empty());
  EXPECT_NE(errors.Errors.back().Text.find("read-only"), std::string::npos) << errors.Describe();
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), bytes);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"people.DBF"}));
}

// Every change to the files a replace makes, interrupted in turn (and then
// failed in turn): the next open finds the old table or the new one, whole,
// and no work file.
TEST_F(TableReplaceTest, AnInterruptionAtAnyChangeLeavesTheOldTableOrTheNew) {
  const auto run = [this] { Run("NAME WITH UPPER(NAME), AGE WITH AGE + 1"); };
  MakeTable();
  const std::vector<std::string> before = Dump();
  const int changes = CountChanges(run);
  const std::vector<std::string> after = Dump();
  ASSERT_NE(before, after);
  ASSERT_GE(changes, 4);  // create, header, records, rename
  const auto remake = [this] {
    MakeTable();
    errors.Clear();
  };
  InterruptEachChange(changes, remake, run, [&](int k, bool crash) {
    if (!crash) EXPECT_FALSE(errors.Errors.empty()) << "failure of change " << k;
    errors.Clear();
    const std::vector<std::string> left = Dump();
    EXPECT_TRUE(left == before || left == after) << (crash ? "crash at change " : "failure of change ") << k;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"people.DBF"})) << "change " << k;
  });
}

}  // namespace
