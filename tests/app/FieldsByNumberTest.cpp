// Select and Print go on with the field chosen by its place in the table:
// tables from other programs hold two fields of the same name, and the
// second must never stand for the first. Field names show in the table's
// code page, and with --century Select's list shows and takes MM/DD/YYYY.
#include "AppSession.h"
#include "platform/Cp437.h"
#include "platform/Printer.h"
#include "support/DateRulesInUse.h"

namespace {

const std::string CRLF = "\r\n";

// FieldSelectWindow lists its items from column 34, row 3; ItemsWindow from
// column 12, row 3.
std::string FieldItem(int N) { return TrimRight(HeadlessMachine::Text(34, 2 + N, 13)); }
std::string ListItem(int N) { return TrimRight(HeadlessMachine::Text(12, 2 + N, 13)); }
// The characters the screen shows from (X, Y) on, as UTF-8, blanks at the end dropped.
std::string Shown(int X, int Y, int Count) {
  std::string s;
  for (int x = X; x < X + Count; ++x) AppendUtf8(s, TheScreen().Glyph(x, Y));
  return TrimRight(s);
}

class FieldsByNumberTest : public PrintingSessionTest {
 protected:
  // CODE C(4), NAME C(6), CODE N(3): the name CODE twice, as other programs write it.
  void MakeTwice() {
    DbfFixture fixture;
    fixture.Fields = {{"CODE", 'C', 4}, {"NAME", 'C', 6}, {"CODE", 'N', 3}};
    fixture.Add({"A1", "Ann", "7"});
    fixture.Add({"B2", "Bob", "12"});
    fixture.Add({"C3", "Cid", "5"});
    fixture.Write(dir.Path("T.DBF"));
  }
  void Exit() { keys.Then("{End}{Enter}"); }
};

TEST_F(FieldsByNumberTest, SelectOnTheSecondOfTwoSameNamedFields) {
  MakeTwice();
  keys.Then("x").Then("{Right}{Right}{Enter}");
  keys.Then("{Down}{Down}{Enter}", [] {
        EXPECT_EQ(FieldItem(1), "CODE");
        EXPECT_EQ(FieldItem(3), "CODE");
      })
      .Then("{Enter}")  // an empty search text: every record
      .Then("{Down}{Down}{Enter}", [] {
        // The numbers of the second CODE, sorted as stored; not A1, B2, C3.
        EXPECT_EQ(ListItem(1), "  5");
        EXPECT_EQ(ListItem(2), "  7");
        EXPECT_EQ(ListItem(3), " 12");
        EXPECT_EQ(ListItem(4), "- A");
      })
      .Then("{Enter}{Enter}99{F10}", [] { EXPECT_EQ(FormStatus(), "Update 2/3"); })
      .Then("{Esc}");
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
  EXPECT_EQ(Records()[1], " B2  Bob    99");
}

TEST_F(FieldsByNumberTest, PrintOnTheSecondOfTwoSameNamedFields) {
  MakeTwice();
  keys.Then("x").Then("{Right}{Right}{Right}{Enter}");
  keys.Then("{Down}{Down}{Enter}").Then("{Enter}").Then("{Esc}", [] {
    EXPECT_EQ(HeadlessMachine::Text(2, 18, 10), "CODE CODE ");
  });
  keys.Then("y").Then("x");
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(PrintedListings(), "CODE CODE " + CRLF + CRLF +  //
                                   "  7  A1   " + CRLF + " 12  B2   " + CRLF + "  5  C3   " + CRLF);
}

TEST_F(FieldsByNumberTest, FieldNamesShowInTheTablesCodePage) {
  // ИМЯ C(6) and ГОРОД C(8), names and values in UTF-8, told by a .cpg file.
  DbfFixture fixture;
  fixture.Fields = {{"\xd0\x98\xd0\x9c\xd0\xaf", 'C', 6}, {"\xd0\x93\xd0\x9e\xd0\xa0\xd0\x9e\xd0\x94", 'C', 8}};
  fixture.Add({"Ann", "Oslo"});
  fixture.Write(dir.Path("T.DBF"));
  WriteFileBytes(dir.Path("T.cpg"), "UTF-8");
  keys.Then("x").Then("{Right}{Right}{Right}{Enter}");
  keys.Then("{Enter}", [] {
        EXPECT_EQ(Shown(34, 3, 12), "ИМЯ");
        EXPECT_EQ(Shown(34, 4, 12), "ГОРОД");
      })
      .Then("{Down}{Enter}")
      .Then("{Esc}", [] { EXPECT_EQ(Shown(2, 18, 12), "ИМЯ ГОРОД"); })
      .Then("y")
      .Then("x");
  // Edit: the form's labels end in column 10 of the form, by characters.
  keys.Then("{Home}{Enter}").Then("{Esc}", [] {
    EXPECT_EQ(Shown(2, 2, 15), "       ИМЯ: Ann");
    EXPECT_EQ(Shown(2, 3, 16), "     ГОРОД: Oslo");
  });
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
  // Each name padded to its field by characters: ИМЯ takes 3 of its 6 columns.
  EXPECT_EQ(PrintedListings().substr(0, 24), "\xd0\x98\xd0\x9c\xd0\xaf    \xd0\x93\xd0\x9e\xd0\xa0\xd0\x9e\xd0\x94    ");
}

TEST_F(FieldsByNumberTest, SelectsListShowsAndTakesFourDigitYearsWithCentury) {
  DateRulesInUse rules({});  // --century is given below; the defaults again after the test
  DbfFixture fixture;
  fixture.Fields = {{"BORN", 'D', 8}, {"NAME", 'C', 5}};
  for (const char* born : {"20261220", "19991205", "20000101", "", "19501224"}) fixture.Add({born, "x"});
  fixture.Write(dir.Path("T.DBF"));
  keys.Then("x").Then("{Right}{Right}{Enter}");
  keys.Then("{Enter}").Then("12/{Enter}").Then("{Esc}", [] {
    // In the order of the dates.
    EXPECT_EQ(ListItem(1), "12/24/1950");
    EXPECT_EQ(ListItem(2), "12/05/1999");
    EXPECT_EQ(ListItem(3), "12/20/2026");
    EXPECT_EQ(ListItem(4), "- APPEND -");
  });
  keys.Then("{Home}{Right}{Right}{Enter}").Then("{Enter}").Then("{Enter}").Then("{Esc}", [] {
    EXPECT_EQ(ListItem(1), "  /  /");  // the blank date, shown as the empty mask
    EXPECT_EQ(ListItem(2), "12/24/1950");
    EXPECT_EQ(ListItem(5), "12/20/2026");
  });
  Exit();
  EXPECT_EQ(Run({"--century", dir.Path("T")}), 0);
  EXPECT_TRUE(keys.Done());
}

}  // namespace
