// Walking through the fields of the record form: pages of 21 fields in the
// 22-row window, scrolling by one, leaving the record at either end.
#include "RecordFormFixture.h"

namespace {

class RecordFormPagingTest : public RecordFormTest {
 protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    Make(NumberedFields(30), {{"a"}});
  }
  // The page's first field and the cursor's field, checked when the next key is read.
  std::function<void()> At(const std::string& Top, const std::string& Current) {
    return [Top, Current] {
      EXPECT_EQ(LabelAt(1), Top);
      EXPECT_EQ(CurrentField(), Current);
    };
  }
};

TEST_F(RecordFormPagingTest, PgDnGoesToThePageEndThenTurnsThePageThenLeaves) {
  keys.Then("{Enter}{Enter}{Enter}{Enter}", At("F01", "F01"))
      .Then("{PgDn}", At("F01", "F05"))
      .Then("{PgDn}", At("F01", "F21"))
      .Then("{PgDn}", At("F10", "F21"))
      .Then("{PgDn}", At("F10", "F30"));
  EXPECT_TRUE(EditRecord(1));
  EXPECT_EQ(LastKey, Keys::PgDn);
  EXPECT_TRUE(keys.Done());
  // The page of 21 fields leaves row 22 to the status line.
  EXPECT_EQ(LabelAt(21), "F30");
}

TEST_F(RecordFormPagingTest, PgUpGoesToThePageStartThenTurnsThePageThenLeaves) {
  keys.Then("{PgDn}{PgDn}")
      .Then("{PgUp}", At("F10", "F21"))
      .Then("{PgUp}", At("F10", "F10"))
      .Then("{PgUp}", At("F01", "F10"))
      .Then("{PgUp}", At("F01", "F01"));
  EXPECT_TRUE(EditRecord(1));
  EXPECT_EQ(LastKey, Keys::PgUp);
  EXPECT_TRUE(keys.Done());
}

TEST_F(RecordFormPagingTest, DownAndUpScrollByOneAtThePageEdges) {
  keys.Then("{PgDn}")
      .Then("{Down}", At("F01", "F21"))
      .Then("{Up}", At("F02", "F22"))  // back up inside the page
      .Then("{PgUp}", At("F02", "F21"))
      .Then("{PgUp}", At("F02", "F02"))
      .Then("{Up}", At("F01", "F02"))
      .Then("{Up}", At("F01", "F01"))  // field 1: the page is drawn again, the cursor stays
      .Then("{Esc}", At("F01", "F01"));
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(LastKey, Keys::Esc);
}

TEST_F(RecordFormPagingTest, EnterTabAndRightOnTheLastFieldStayThere) {
  keys.Then("{PgDn}{PgDn}{PgDn}")
      .Then("{Enter}", At("F10", "F30"))
      .Then("{Tab}", At("F10", "F30"))
      .Then("{Right}{Right}{Right}{Right}{Right}{Right}", At("F10", "F30"))
      .Then("{F10}", At("F10", "F30"));
  EXPECT_TRUE(EditRecord(1));
  EXPECT_EQ(LastKey, Keys::F10);
}

TEST_F(RecordFormPagingTest, KeysThatDoNotMoveStayOnTheField) {
  keys.Then("{Enter}{Enter}")
      .Then("{ShiftTab}", At("F01", "F03"))
      .Then("{CtrlHome}", At("F01", "F03"))
      .Then("{CtrlEnd}", At("F01", "F03"))
      .Then("{Esc}", At("F01", "F03"));
  EXPECT_FALSE(EditRecord(1));
}


class RecordFormFiveFieldsTest : public RecordFormTest {};

TEST_F(RecordFormFiveFieldsTest, OnePageAndPgDnLeavesFromTheLastField) {
  Make(NumberedFields(5), {{"a"}});
  keys.Then("{Enter}")
      .Then("{PgDn}", [] { EXPECT_EQ(CurrentField(), "F02"); })
      .Then("{PgDn}", [] { EXPECT_EQ(CurrentField(), "F05"); });
  EXPECT_TRUE(EditRecord(1));
  EXPECT_EQ(LastKey, Keys::PgDn);
  EXPECT_EQ(LabelAt(5), "F05");
  EXPECT_EQ(FormRow(6), std::string(78, ' '));
}

}  // namespace
