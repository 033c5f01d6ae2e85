// The program on a screen larger than 80 x 25: the grid and the record form
// take the rows and columns gained, dialogs stand in the middle, and a change
// of the size while the menu, the form or the grid is up lays it out again
// at once, at 80 x 25 exactly as before.
#include "AppSession.h"
#include "support/HeadlessScreen.h"

namespace {

constexpr int FieldCount = 30;
constexpr int RecordCount = 60;

// Frames are CP437 lines; the rows are compared with '|' for the side.
std::string Sides(std::string Text) {
  for (char& c : Text)
    if (static_cast<unsigned char>(c) == 0xB3) c = '|';
  return Text;
}

bool RowHas(int Y, const std::string& Text) { return HeadlessMachine::Row(Y).find(Text) != std::string::npos; }

class LargeScreenTest : public AppSessionTest {
 protected:
  // T: NAME C(8), NOTE C(90), then F3 ... F30 C(3); record i (from 1) holds
  // "Rec<i>" and a note that ends in "<end i>" past column 80 of a row.
  void SetUp() override {
    AppSessionTest::SetUp();
    DbfFixture fixture;
    fixture.Fields = {{"NAME", 'C', 8}, {"NOTE", 'C', 90}};
    for (int f = 3; f <= FieldCount; ++f) fixture.Fields.push_back({"F" + std::to_string(f), 'C', 3});
    for (int i = 1; i <= RecordCount; ++i) {
      std::vector<std::string> values = {"Rec" + std::to_string(i),
                                         std::string(70, '.') + "<end " + std::to_string(i) + ">"};
      for (int f = 3; f <= FieldCount; ++f) values.push_back("v" + std::to_string(f));
      fixture.Add(values);
    }
    fixture.Write(dir.Path("T.DBF"));
  }
  void TearDown() override {
    SetScreenSize(ScreenColumns, ScreenRows);
    AppSessionTest::TearDown();
  }


  // The form's rows at a size: each field's label on its own row, as many
  // fields as the main window has rows less the status row.
  static void ExpectFormRows(int Rows) {
    const int fieldRows = std::min(FieldCount, Rows - 4);
    EXPECT_EQ(Sides(Text(1, 2, 18)), "|      NAME: Rec1 ") << Rows;
    EXPECT_TRUE(RowHas(fieldRows + 1, "F" + std::to_string(fieldRows) + ": v")) << Row(fieldRows + 1);
    EXPECT_FALSE(RowHas(fieldRows + 2, "F" + std::to_string(fieldRows + 1) + ":")) << Row(fieldRows + 2);
    EXPECT_TRUE(RowHas(Rows - 2, "Update 1/60")) << Row(Rows - 2);
  }

  // The grid's rows at a size: a header row, then one record a row down to
  // the status row above the frame.
  static void ExpectGridRows(int Rows) {
    EXPECT_TRUE(RowHas(2, "NAME")) << Row(2);
    const int records = Rows - 5;
    EXPECT_TRUE(RowHas(3, "Rec1 ")) << Row(3);
    EXPECT_TRUE(RowHas(2 + records, "Rec" + std::to_string(records) + " ")) << Row(2 + records);
    EXPECT_TRUE(RowHas(Rows - 2, "Update 1/60")) << Row(Rows - 2);
  }
};

TEST_F(LargeScreenTest, GridAndFormShowMoreRowsAndColumnsAt120x40) {
  SetScreenSize(120, 40);
  keys.Then("x").Then("{Enter}", [] {
    EXPECT_EQ(TheScreen().Columns, 120);
    EXPECT_EQ(Row(40).substr(0, 10), " Edit     ");  // the menu on the last row
  });
  keys.Then("{F2}", [] {
    // All 30 fields on one page (36 rows for them); the note's end shows in
    // the wider window.
    EXPECT_EQ(Sides(Text(1, 2, 18)), "|      NAME: Rec1 ");
    EXPECT_TRUE(RowHas(31, "F30: v30")) << Row(31);
    EXPECT_TRUE(RowHas(3, "<end 1>")) << Row(3);
    EXPECT_TRUE(RowHas(38, "Update 1/60")) << Row(38);
    EXPECT_EQ(static_cast<uint8_t>(TheScreen().Char(120, 1)), 0xB8);  // the frame's corner at the right edge
  });
  keys.Then("{Esc}", [] {
    // 35 records under the header, and the columns past the note.
    EXPECT_TRUE(RowHas(3, "Rec1 ")) << Row(3);
    EXPECT_TRUE(RowHas(37, "Rec35 ")) << Row(37);
    EXPECT_FALSE(RowHas(38, "Rec36")) << Row(38);
    EXPECT_TRUE(RowHas(2, "F3 ")) << Row(2);
    EXPECT_TRUE(RowHas(3, "<end 1>")) << Row(3);
    EXPECT_TRUE(RowHas(40, "F1 Help")) << Row(40);
  });
  keys.Then("{Esc}");
  keys.Then("{End}{Enter}");
  EXPECT_EQ(Run(), 0);
}

TEST_F(LargeScreenTest, TheSaveQuestionStandsInTheMiddle) {
  SetScreenSize(120, 40);
  keys.Then("x").Then("{Enter}").Then("Zed{Enter}{Esc}").Then("n", [] {
    // At 80 x 25 the question is at column 21 of row 10: here 20 columns
    // and 7 rows further.
    EXPECT_EQ(Text(41, 17, 21), " Save before exit?  Y");
  });
  keys.Then("{End}{Enter}");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Records()[0].substr(0, 9), " Rec1    ");
}

TEST_F(LargeScreenTest, AResizeLaysTheMenuTheFormAndTheGridOutAgainAtOnce) {
  CellImage form80{}, grid80{};
  keys.Then("x").Then("{Resize}", [] { SetScreenSize(120, 40); });
  keys.Then("{Resize}", [] {
    EXPECT_EQ(Row(40).substr(0, 10), " Edit     ");
    EXPECT_TRUE(TrimRight(Row(25)).empty()) << Row(25);
    SetScreenSize(80, 25);
  });
  keys.Then("{Enter}", [] { EXPECT_EQ(Row(25).substr(0, 10), " Edit     "); });
  // The form at 80 x 25, then at 120 x 40, then back.
  keys.Then("{Resize}", [&] {
    ExpectFormRows(25);
    form80 = TakeCells();
    SetScreenSize(120, 40);
  });
  keys.Then("{Resize}", [] {
    EXPECT_TRUE(RowHas(31, "F30: v30")) << Row(31);
    EXPECT_TRUE(RowHas(38, "Update 1/60")) << Row(38);
    SetScreenSize(80, 25);
  });
  keys.Then("{F2}", [&] { EXPECT_TRUE(TakeCells() == form80) << "the form at 80 x 25 as before"; });
  // The grid likewise.
  keys.Then("{Resize}", [&] {
    ExpectGridRows(25);
    grid80 = TakeCells();
    SetScreenSize(120, 40);
  });
  keys.Then("{Resize}", [] {
    ExpectGridRows(40);
    EXPECT_TRUE(RowHas(40, "F1 Help")) << Row(40);
    SetScreenSize(80, 25);
  });
  keys.Then("{Esc}", [&] { EXPECT_TRUE(TakeCells() == grid80) << "the grid at 80 x 25 as before"; });
  keys.Then("{End}{Enter}");
  EXPECT_EQ(Run(), 0);
}

// Select's list, laid out again at once with the bar on the same entry;
// back at 80 x 25 it is as it was.
TEST_F(LargeScreenTest, AResizeLaysSelectsListOutAgainOnTheSameEntry) {
  CellImage list80{};
  keys.Then("x").Then("{Right}{Right}{Enter}").Then("{Resize}", [] { SetScreenSize(120, 40); });
  keys.Then("{Resize}", [] {
    // The field list from column 52 of row 2 down to row 22 (15 + 7).
    EXPECT_EQ(Text(54, 3, 4), "NAME");
    EXPECT_TRUE(RowHas(20, "F18")) << Row(20);
    EXPECT_TRUE(RowHas(21, "more")) << Row(21);
    SetScreenSize(80, 25);
  });
  keys.Then("{Enter}", [] { EXPECT_EQ(Text(34, 3, 4), "NAME"); }).Then("Rec{Enter}");
  keys.Then("{Down}{Down}").Then("{Resize}", [&] {
    EXPECT_EQ(Text(12, 3, 4), "Rec1");
    EXPECT_EQ(TheScreen().Attr(12, 5), 0x71);  // the bar on the third entry
    list80 = TakeCells();
    SetScreenSize(120, 40);
  });
  keys.Then("{Resize}", [] {
    // ItemsWindow from column 30 down to row 37: 33 entries, then the more line.
    EXPECT_EQ(Text(32, 3, 5), "Rec1 ");
    EXPECT_EQ(TheScreen().Attr(32, 5), 0x71);
    EXPECT_NE(TrimRight(Text(32, 35, 10)), "");
    EXPECT_TRUE(RowHas(36, "-- more --")) << Row(36);
    EXPECT_TRUE(RowHas(40, "RETURN to Select Entry")) << Row(40);
    SetScreenSize(80, 25);
  });
  keys.Then("{Esc}", [&] { EXPECT_TRUE(TakeCells() == list80) << "the list at 80 x 25 as before"; });
  keys.Then("{End}{Enter}");
  EXPECT_EQ(Run(), 0);
}

// The structure screen keeps its 80 x 24 layout, in the middle of a larger
// screen, and moves there at once.
TEST_F(LargeScreenTest, AResizeMovesTheStructureScreenToTheMiddleAtOnce) {
  CellImage structure80{};
  keys.Then("x").Then("{Enter}").Then("{CtrlT}").Then("{Resize}", [&] {
    EXPECT_TRUE(RowHas(1, "[ STRUCTURE: ")) << Row(1);
    structure80 = TakeCells();
    SetScreenSize(120, 40);
  });
  keys.Then("{Resize}", [] {
    EXPECT_TRUE(RowHas(8, "[ STRUCTURE: ")) << Row(8);
    EXPECT_EQ(static_cast<uint8_t>(TheScreen().Char(21, 8)), 0xD5);  // the frame's corner, 20 columns in
    EXPECT_TRUE(RowHas(12, "NAME")) << Row(12);
    EXPECT_TRUE(RowHas(40, "Ctrl-End")) << Row(40);
    SetScreenSize(80, 25);
  });
  keys.Then("{Esc}", [&] { EXPECT_TRUE(TakeCells() == structure80) << "the structure screen at 80 x 25 as before"; });
  keys.Then("{Esc}").Then("{End}{Enter}");
  EXPECT_EQ(Run(), 0);
}

// A cell being typed in the grid when the size changes: the text typed so
// far stays in the cell, which the grid shows at the new size.
TEST_F(LargeScreenTest, AResizeWhileACellIsTypedKeepsWhatWasTyped) {
  keys.Then("x").Then("{Enter}").Then("{F2}").Then("Zed").Then("{Resize}", [] { SetScreenSize(120, 40); });
  keys.Then("{Esc}", [] {
    EXPECT_TRUE(RowHas(3, "Zed ")) << Row(3);
    EXPECT_TRUE(RowHas(37, "Rec35 ")) << Row(37);
  });
  keys.Then("y").Then("{End}{Enter}");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Records()[0].substr(0, 9), " Zed     ");
}

// A number that is none yet when the size changes: the field keeps its
// value, as after a refusal (without the beep), and the form is laid out at
// the new size with nothing changed.
class LargeScreenEntryTest : public AppSessionTest {
 protected:
  void TearDown() override {
    SetScreenSize(ScreenColumns, ScreenRows);
    AppSessionTest::TearDown();
  }
};

TEST_F(LargeScreenEntryTest, AResizeInANumberThatIsNoneYetKeepsTheField) {
  MakeTable({{"Ann", " 30"}});
  keys.Then("x").Then("{Enter}").Then("{Enter}4x").Then("{Resize}", [] { SetScreenSize(120, 40); });
  keys.Then("{Esc}", [&] {
    EXPECT_TRUE(RowHas(38, "Update 1/1")) << Row(38);
    EXPECT_EQ(Text(14, 3, 4), " 30 ") << Row(3);
    EXPECT_TRUE(machine->Tones.empty());
  });
  keys.Then("{End}{Enter}");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Records()[0], " Ann      30");
}

}  // namespace
