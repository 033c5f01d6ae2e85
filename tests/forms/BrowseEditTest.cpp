// Editing in the grid: a cell by the record form's entry rules, the record
// written as the bar leaves it with the untouched bytes kept, F9, memo
// cells, and the new record of Append.
#include "BrowseFixture.h"
#include "memo/MemoEditor.h"

namespace {

class BrowseCellsTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    // Values as another program may have stored them: a number without its
    // decimals, a logical "y", a name in lower case.
    Make({{"NAME", 'C', 5}, {"AMT", 'N', 8, 2}, {"OK", 'L', 1}, {"BORN", 'D', 8}},
         {{"ann", "12.5", "y", "19910305"}, {"Bob", "7", "n", ""}});
  }
};

TEST_F(BrowseCellsTest, AnEditIsWrittenAsTheBarLeavesAndUntouchedBytesStay) {
  const std::string before = RawRecord(1);
  keys.Then("{F2}{Tab}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Home}Carla")
      .Then("{Down}", [this, before] {
        EXPECT_EQ(CursorColumn(), 9);  // typed full: on to the next column
        EXPECT_EQ(Field(1), "Carla");
        EXPECT_EQ(RawRecord(1), before);  // nothing written yet
      })
      .Then("{Esc}", [this, before] {
        // Only NAME's bytes changed; AMT, OK and BORN were entered and left
        // as they were, so they keep their bytes.
        EXPECT_EQ(RawRecord(1), " Carla" + before.substr(6));
        EXPECT_EQ(BarText(3), "Bob");
      });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_FALSE(table->RecordChanged);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(BrowseCellsTest, RefusedEntriesBeepAndEscEndsOnlyTheEntry) {
  keys.Then("{F2}{Tab}12,5{Enter}")
      .Then("{Esc}", [this] {
        EXPECT_EQ(Beeps(), 1);
        EXPECT_EQ(FormText(9, 2, 8), "    12.5");  // the entry starts again from the value held
      })
      .Then("{Tab}x", [this] {
        // Back in the grid on the same cell, the value as it was.
        EXPECT_EQ(CursorColumn(), 9);
        EXPECT_EQ(BarText(14), "ann" + std::string(7, ' ') + "12.5");
        EXPECT_FALSE(table->RecordChanged);
      })
      .Then("t", [this] { EXPECT_EQ(Beeps(), 2); })
      .Then("{Esc}", [this] {
        EXPECT_EQ(Field(3), "T");
        EXPECT_EQ(CursorColumn(), 20);  // typed full: on to BORN
      });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_TRUE(table->RecordChanged);
  EXPECT_EQ(LastKey, Keys::Esc);
  EXPECT_EQ(RawRecord(1).substr(14, 1), "y");  // left for the caller to store
}

TEST_F(BrowseCellsTest, F9MarksAtOnceInTheGridAndInACell) {
  keys.Then("{F2}{F9}")
      .Then("{Down}", [this] {
        EXPECT_EQ(RawRecord(1)[0], '*');
        EXPECT_EQ(GridRow(1)[0], '*');
        EXPECT_EQ(StatusLine().substr(2, 7), "Deleted");
      })
      .Then("{Enter}Bo{F9}", [] { EXPECT_EQ(GridRow(1)[0], '*'); })
      .Then("{Esc}", [this] {
        // The mark is written at once, the value typed so far kept in the
        // record for the bar's leaving.
        EXPECT_EQ(RawRecord(2).substr(0, 6), "*Bob  ");
        EXPECT_EQ(GridRow(2).substr(0, 5), "* Bo ");
        EXPECT_EQ(StatusLine().substr(2, 7), "Deleted");
      });
  EXPECT_FALSE(EditRecord(1));
}

class BrowseMemoTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    MemoEditorStart();
    Make({{"NAME", 'C', 5}, {"NOTES", 'M', 10}, {"CITY", 'C', 5}}, {{"Ann", "1", "Oslo"}, {"Bob", "", "Rome"}},
         {MemoBytes({"Hello there"})});
  }
};

TEST_F(BrowseMemoTest, EnterOnAMemoCellAsksAndOpensTheEditor) {
  keys.Then("{F2}{Down}{Tab}{Enter}")
      .Then("{Enter}", [] {
        EXPECT_EQ(FormText(9, 3, 10), "  Edit ? N");
        EXPECT_EQ(FormAttr(9, 3), Bar);
      })
      .Then("{Left}{Enter}y", [] {
        EXPECT_EQ(CursorColumn(), 14);  // N: on to CITY, the memo untouched
        EXPECT_EQ(BarText(11), "Bob   memo ");
      })
      .Then("A new note{CtrlEnd}", [] { EXPECT_NE(HeadlessMachine::Row(24).find("CTRL-END to Quit"), std::string::npos); })
      .Then("{Up}", [this] {
        EXPECT_EQ(BarText(11), "Bob   MEMO ");
        EXPECT_EQ(CursorColumn(), 14);
        EXPECT_EQ(table->FieldGetN(2), "         2");
      })
      .Then("{Esc}", [this] {
        EXPECT_EQ(RawRecord(2).substr(6, 10), "         2");
        EXPECT_EQ(GridRow(2).substr(0, 11), "  Bob   MEM");
      });
  EXPECT_FALSE(EditRecord(1));
}

class BrowseAppendTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    MakeNumbered(3);
  }
};

TEST_F(BrowseAppendTest, TheNewRecordFollowsTheLastAndIsAppendedWhenLeftChanged) {
  keys.Then("{F2}")
      .Then("New{Enter}{Up}", [] {
        EXPECT_EQ(GridRow(1).substr(2, 3), "R01");
        EXPECT_EQ(GridRow(3).substr(2, 3), "R03");
        EXPECT_EQ(BarRow(), 4);
        EXPECT_EQ(BarText(5), "     ");
        EXPECT_EQ(StatusLine().substr(11, 12), "Append EOF/3");
      })
      .Then("{Down}", [this] {
        EXPECT_EQ(table->RecordCount, 4);
        EXPECT_EQ(RawRecord(4), " New  ");
        EXPECT_EQ(BarText(3), "R03");
      })
      .Then("{F2}", [] {
        EXPECT_EQ(BarText(3), "New");
        EXPECT_EQ(StatusLine().substr(11, 10), "Update 4/4");
      })
      .Then("{Esc}", [] { EXPECT_EQ(FormRow(1).substr(0, 15), "      NAME: New"); });
  table->RecordGet(1);
  EXPECT_FALSE(table->RecordNew(true));
  EXPECT_EQ(table->RecordNumber, 4);
  EXPECT_FALSE(table->RecordChanged);
}

TEST_F(BrowseAppendTest, ANewRecordLeftUnchangedIsNotKept) {
  keys.Then("{F2}{Up}")
      .Then("{CtrlEnd}", [this] {
        EXPECT_EQ(BarText(3), "R03");
        EXPECT_EQ(GridRow(4), std::string(78, ' '));
        EXPECT_EQ(table->RecordCount, 3);
      })
      .Then("{Esc}", [] { EXPECT_EQ(StatusLine().substr(11, 10), "Update 3/3"); });
  table->RecordGet(1);
  EXPECT_FALSE(table->RecordNew(true));
  EXPECT_EQ(table->RecordCount, 3);
  EXPECT_FALSE(table->RecordChanged);
}

}  // namespace

namespace {

// A table as other programs write them: an F field, a number in E-notation,
// a "?" logical, a date that is no date, a field of a type the form does
// not edit.
class BrowseOtherProgramTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    Make({{"NAME", 'C', 5}, {"AMT", 'F', 8, 2}, {"SCI", 'N', 8}, {"OK", 'L', 1}, {"BORN", 'D', 8}, {"RAW", 'X', 4}},
         {{"ann", "12.5", "1.5E+01", "?", "00000000", "ab12"}, {"Bob", "", "", "", "", ""}});
  }
};

TEST_F(BrowseOtherProgramTest, FieldsEnteredAndLeftKeepTheirBytesWhenTheRecordIsWritten) {
  const std::string before = RawRecord(1);
  keys.Then("{F2}Zed{Enter}")
      .Then("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}x", [] {
        // F like N, right-aligned; the other type as its stored text.
        EXPECT_EQ(FormText(9, 2, 8), "    12.5");
        EXPECT_EQ(FormText(18, 2, 8), " 1.5E+01");
        EXPECT_EQ(FormText(27, 2, 1), "?");
        EXPECT_EQ(FormText(38, 2, 4), "ab12");
      })
      .Then("{Down}", [this] {
        EXPECT_EQ(CursorColumn(), 38);  // the last column; RAW took a key and nothing else
        EXPECT_EQ(Field(6), "ab12");
      })
      .Then("{Esc}", [this, before] { EXPECT_EQ(RawRecord(1), " Zed  " + before.substr(6)); });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(Beeps(), 0);
}

}  // namespace
