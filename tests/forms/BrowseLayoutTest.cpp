// The grid's layout: the header line, one record per row, each field in a
// column as wide as it shows, the deletion mark, and the columns scrolling
// sideways with the bar.
#include "BrowseFixture.h"

namespace {

class BrowseKindsTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    Make({{"NAME", 'C', 10},
          {"AMOUNT", 'N', 7, 2},
          {"BORN", 'D', 8},
          {"OK", 'L', 1},
          {"NOTES", 'M', 10},
          {"WIDE", 'C', 100}},
         {{"Ann", "12.50", "19910305", "T", "1", std::string(60, 'w') + "END"},
          {"Bob", "", "", "F", "", "short"},
          {"Cid", "-3", "20031231", "?", "2", ""}},
         // Cid's memo has a block that holds no text.
         {MemoBytes({"A note"}), "\x1A\x1A"});
    // Record 2 carries the deletion mark.
    table->RecordGet(2);
    table->RecordDelete();
  }
};

TEST_F(BrowseKindsTest, ColumnsShowEachTypeAsTheFormDoesAndTheWideOneIsCut) {
  keys.Then("{F2}").Then("{Esc}", [] {
    // mark, blank, NAME 3-12, AMOUNT 14-20, BORN 22-29, OK 31, NOTES 33-36, WIDE 38-78 (cut)
    EXPECT_EQ(Header(), "  NAME       AMOUNT  BORN     O NOTE WIDE" + std::string(37, ' '));
    EXPECT_EQ(GridRow(1), "  Ann          12.50 03/05/91 T MEMO " + std::string(41, 'w'));
    EXPECT_EQ(GridRow(2), "* Bob              0   /  /   F memo short" + std::string(36, ' '));
    EXPECT_EQ(GridRow(3), "  Cid             -3 12/31/03 ? memo " + std::string(41, ' '));
    EXPECT_EQ(GridRow(4), std::string(78, ' '));
    // The order in force beside the record's place; the structure key at the right.
    EXPECT_EQ(StatusLine(), std::string(11, ' ') + "Update 1/3  File order" + std::string(28, ' ') + "Ctrl-T Structure ");
    // The bar on record 1 in the highlight colours, the other rows in the normal ones.
    for (int x = 1; x <= 78; ++x) {
      EXPECT_EQ(FormAttr(x, 2), Bar) << x;
      EXPECT_EQ(FormAttr(x, 3), Normal) << x;
    }
    // The current column's name is highlighted, the cursor on its cell.
    EXPECT_EQ(FormAttr(3, 1), Bar);
    EXPECT_EQ(FormAttr(14, 1), Normal);
    EXPECT_EQ(CursorColumn(), 3);
  });
  EXPECT_FALSE(EditRecord(1));
}

TEST_F(BrowseKindsTest, TheStatusLineFollowsTheBarWithTheDeletionMark) {
  keys.Then("{F2}")
      .Then("{Down}")
      .Then("{Down}", [] {
        EXPECT_EQ(StatusLine().substr(0, 21), "  Deleted  Update 2/3");
        EXPECT_EQ(BarRow(), 2);
      })
      .Then("{Esc}", [] { EXPECT_EQ(StatusLine().substr(0, 21), "           Update 3/3"); });
  EXPECT_FALSE(EditRecord(1));
}

TEST_F(BrowseKindsTest, TheWideColumnBecomesTheFirstShownAndIsEditedInItsRoom) {
  keys.Then("{F2}{End}")
      .Then("{Enter}{End}", [] {
        EXPECT_EQ(Header(), "  WIDE" + std::string(72, ' '));
        EXPECT_EQ(GridRow(1), "  " + std::string(60, 'w') + "END" + std::string(13, ' '));
        EXPECT_EQ(CursorColumn(), 3);
      })
      .Then("!{Enter}", [] {
        // The entry in the highlight colours, scrolling inside the room
        // right of the margin.
        EXPECT_EQ(FormAttr(3, 2), Bar);
        EXPECT_EQ(TheScreen().CursorY, 3);
        EXPECT_EQ(CursorColumn(), 66);
      })
      .Then("{Home}", [this] {
        EXPECT_EQ(Field(6), std::string(60, 'w') + "END!");
        EXPECT_EQ(Header().substr(0, 6), "  WIDE");  // Enter on the last column stays there
      })
      .Then("{Esc}", [] {
        EXPECT_EQ(Header().substr(0, 14), "  NAME       A");
        EXPECT_EQ(CursorColumn(), 3);
      });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_TRUE(table->RecordChanged);
}

class BrowseSidewaysTest : public BrowseTest {
 protected:
  // Twenty C(5) fields F01 ... F20: columns of 6, twelve whole ones from
  // column 3, the thirteenth cut at the window's edge.
  void SetUp() override {
    BrowseTest::SetUp();
    std::vector<std::string> values;
    for (int i = 1; i <= 20; ++i) values.push_back("v" + std::to_string(i));
    Make(NumberedFields(20), {values});
  }
};

TEST_F(BrowseSidewaysTest, ColumnsScrollSidewaysAsTheBarMoves) {
  keys.Then("{F2}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}")
      .Then("{Tab}", [] {
        EXPECT_EQ(CursorColumn(), 69);  // F12 whole in place
        EXPECT_EQ(Header().substr(0, 14), "  F01   F02   ");
        EXPECT_EQ(Header().substr(74), "F13 ");  // cut: 4 of its 5 columns
        EXPECT_EQ(GridRow(1).substr(74), "v13 ");
      })
      .Then("{End}", [] {
        // F13 shown whole: the columns moved on by one.
        EXPECT_EQ(Header().substr(0, 14), "  F02   F03   ");
        EXPECT_EQ(GridRow(1).substr(0, 14), "  v2    v3    ");
        EXPECT_EQ(CursorColumn(), 69);
      })
      .Then("{ShiftTab}{Left}", [] {
        EXPECT_EQ(Header().substr(0, 8), "  F09   ");
        EXPECT_EQ(Header().substr(68, 10), "F20       ");
        EXPECT_EQ(CursorColumn(), 69);
      })
      .Then("{Home}", [] { EXPECT_EQ(CursorColumn(), 57); })
      .Then("{Esc}", [] {
        EXPECT_EQ(Header().substr(0, 8), "  F01   ");
        EXPECT_EQ(CursorColumn(), 3);
      });
  EXPECT_FALSE(EditRecord(1));
}

}  // namespace
