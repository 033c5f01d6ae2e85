// Moving the grid's bar: one record, one window, the ends; F2 between the
// form and the grid on the same record; the master index's order.
#include "BrowseFixture.h"

namespace {

class BrowseMovesTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    MakeNumbered(45);
  }
};

TEST_F(BrowseMovesTest, UpAndDownMoveTheBarAndScrollAtTheEdges) {
  keys.Then("{F2}{Up}")
      .Then("{Down}{Down}{Down}", [] {
        EXPECT_EQ(BarRow(), 1);  // nothing before record 1
        EXPECT_EQ(GridRow(1).substr(2, 3), "R01");
      })
      .Then("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}", [] {
        EXPECT_EQ(BarRow(), 4);
        EXPECT_EQ(BarText(3), "R04");
        EXPECT_EQ(StatusLine().substr(11, 10), "Update 4/4");
      })
      .Then("{Up}", [] {
        // Record 21 below the last row: the rows moved up by one.
        EXPECT_EQ(BarRow(), 20);
        EXPECT_EQ(BarText(3), "R21");
        EXPECT_EQ(GridRow(1).substr(2, 3), "R02");
      })
      .Then("{Esc}", [] {
        EXPECT_EQ(BarRow(), 19);
        EXPECT_EQ(BarText(3), "R20");
      });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(table->RecordNumber, 20);
  EXPECT_FALSE(table->RecordChanged);
}

TEST_F(BrowseMovesTest, PagesAndEndsKeepTheWindowFull) {
  keys.Then("{F2}{Down}{PgDn}")
      .Then("{PgDn}", [] {
        EXPECT_EQ(BarText(3), "R22");
        EXPECT_EQ(BarRow(), 2);
        EXPECT_EQ(GridRow(1).substr(2, 3), "R21");
      })
      .Then("{PgUp}", [] {
        // Not a window's worth left: the last record on the last row.
        EXPECT_EQ(BarText(3), "R42");
        EXPECT_EQ(GridRow(20).substr(2, 3), "R45");
        EXPECT_EQ(GridRow(1).substr(2, 3), "R26");
      })
      .Then("{CtrlEnd}", [] { EXPECT_EQ(BarText(3), "R22"); })
      .Then("{CtrlHome}", [] {
        EXPECT_EQ(BarRow(), 20);
        EXPECT_EQ(BarText(3), "R45");
      })
      .Then("{End}{End}", [] {
        EXPECT_EQ(BarRow(), 1);
        EXPECT_EQ(BarText(3), "R01");
      })
      .Then("{Home}{Home}", [] { EXPECT_EQ(BarText(3), "R45"); })
      .Then("{PgUp}", [] { EXPECT_EQ(BarText(3), "R01"); })
      .Then("{Esc}", [] { EXPECT_EQ(BarText(3), "R01"); });
  EXPECT_FALSE(EditRecord(1));
}

TEST_F(BrowseMovesTest, F2BothWaysLandsOnTheSameRecord) {
  keys.Then("{F10}{F10}{F2}")
      .Then("{Down}{Down}{F2}", [] {
        EXPECT_EQ(BarText(3), "R03");
        EXPECT_EQ(StatusLine().substr(11, 11), "Update 3/45");
      })
      .Then("{F2}", [] {
        // The form again, on the record under the bar, from its first field.
        EXPECT_EQ(FormRow(1).substr(0, 17), "      NAME: R05  ");
        EXPECT_EQ(StatusLine().substr(11, 11), "Update 5/45");
        EXPECT_EQ(CurrentField(), "NAME");
      })
      .Then("{Esc}", [] { EXPECT_EQ(BarText(3), "R05"); });
  // Two forms left with F10 (stepping as the Edit command does), then the grid.
  table->RecordGet(1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(table->RecordEdit());
    table->RecordGet(NextRecord);
  }
  EXPECT_FALSE(table->RecordEdit());
  EXPECT_EQ(LastKey, Keys::Esc);
  EXPECT_EQ(table->RecordNumber, 5);
}

TEST_F(BrowseMovesTest, F2InAFieldStoresWhatWasTypedAndTheGridShowsIt) {
  keys.Then("Zed{F2}").Then("{F2}", [this] {
    EXPECT_EQ(BarText(5), "Zed  ");
    EXPECT_EQ(RawRecord(1).substr(1, 5), "R01  ");  // not written yet
  });
  keys.Then("{Esc}", [] { EXPECT_EQ(FormRow(1).substr(0, 17), "      NAME: Zed  "); });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_TRUE(table->RecordChanged);  // the caller asks whether to save
}

class BrowseIndexTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    Make({{"NAME", 'C', 8}, {"N", 'N', 3}},
         {{"Mia", "1"}, {"Bea", "2"}, {"Tor", "3"}, {"Ada", "4"}, {"Kai", "5"}});
    table->IndexOn(dir.Path("NAMES"), "NAME");
  }
  static std::string Names() {
    std::string names;
    for (int r = 1; r <= 5; ++r) names += TrimRight(GridRow(r).substr(2, 8)) + " ";
    return names;
  }
};

TEST_F(BrowseIndexTest, RowsFollowTheMasterIndexAndAnEditedKeyMovesItsRecord) {
  keys.Then("{F2}{Down}", [] {
        // The form on Kai (record 5): the grid opens on it, in name order.
        EXPECT_EQ(StatusLine().substr(11, 10), "Update 5/5");
      })
      .Then("{Down}", [] {
        EXPECT_EQ(Names(), "Ada Bea Kai Mia Tor ");
        EXPECT_EQ(BarText(3), "Mia");
        EXPECT_EQ(StatusLine().substr(11, 10), "Update 1/5");
      })
      .Then("Abe{Enter}{Up}", [] { EXPECT_EQ(BarText(3), "Tor"); })
      .Then("{Esc}", [this] {
        // Tor, renamed Abe, was written as the bar left it and moved to the
        // top, the bar with it: there is nothing before it to move up to.
        EXPECT_EQ(RawRecord(3).substr(1, 8), "Abe     ");
        EXPECT_EQ(Names(), "Abe Ada Bea Kai Mia ");
        EXPECT_EQ(BarRow(), 1);
        EXPECT_EQ(BarText(3), "Abe");
      });
  table->RecordGet(5);
  EXPECT_FALSE(table->RecordEdit());
  // The index holds the new key: its order from the top.
  table->RecordGet(TopRecord);
  std::string order;
  while (!table->AtEnd) {
    order += Field(1) + " ";
    table->RecordGet(NextRecord);
  }
  EXPECT_EQ(order, "Abe Ada Bea Kai Mia ");
}

}  // namespace
