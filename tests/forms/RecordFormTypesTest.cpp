// The record form on a Visual FoxPro table: the entries of I, Y and T refuse
// what breaks their rules with the beep and ask again, an autoincrement field
// is passed over with one key, Ctrl-N makes a nullable field .NULL. and only
// its null bit changes.
#include "RecordFormFixture.h"
#include "support/VfpFixture.h"
#include "table/FieldTypes.h"

namespace {

constexpr int ValueColumn = 13;

class RecordFormTypesTest : public RecordFormTest {
 protected:
  // ID I autoincrement, NUM I, CUR Y, TS T, NAME V(6) that may be null
  // (varying bit 0, null bit 1): 8, 7, 2.5, 1 Jan 2024 00:00:00, "Eve".
  void SetUp() override {
    RecordFormTest::SetUp();
    const std::vector<VfpField> fields = {{"ID", 'I', 4, 0, 0x0C, 9, 1}, {"NUM", 'I', 4, 0, 0},
                                          {"CUR", 'Y', 8, 4, 0},         {"TS", 'T', 8, 0, 0},
                                          {"NAME", 'V', 6, 0, 0x02},     {"_NullFlags", '0', 1, 0, 0x05}};
    const std::string record = " " + LittleEndian(8, 4) + LittleEndian(7, 4) + LittleEndian(25000, 8) +
                               LittleEndian(2460311, 4) + LittleEndian(0, 4) + std::string("Eve\0\0\x03", 6) + "\x01";
    WriteFileBytes(dir.Path("T.DBF"), VfpTableBytes(fields, {record}));
    table = std::make_unique<dBaseFile>(dir.Path("T"));
    table->TableOpen();
    DefineWindow(1, 1, 80, 24, 14, 1, 7, 1, 7, true, "", true, window);
    OpenWindow(window);
  }
};

TEST_F(RecordFormTypesTest, RefusedEntriesBeepAndAreAskedForAgain) {
  // Each check sees the form before its step's keys.
  keys.Then("{Enter}", [this] {
        EXPECT_EQ(FormText(ValueColumn, 1, 11), "          8");  // ID: shown, one key passes it
        EXPECT_EQ(FormText(ValueColumn, 4, 17), "01/01/24 00:00:00");
        EXPECT_EQ(CurrentField(), "ID");
      })
      .Then("99999999999", [this] { EXPECT_EQ(CurrentField(), "NUM"); })
      .Then("-42{Enter}", [this] { EXPECT_EQ(Beeps(), 1); })  // past the integer range
      .Then("1.2x{Enter}", [this] { EXPECT_EQ(CurrentField(), "CUR"); })
      .Then("1.23456{Enter}", [this] { EXPECT_EQ(Beeps(), 2); })  // no number; then rounded to four decimals
      .Then("02/30/24 10:00:00", [this] { EXPECT_EQ(CurrentField(), "TS"); })
      .Then("02/28/24 10:00:01", [this] { EXPECT_EQ(Beeps(), 3); })  // no such day
      .Then("{F10}", [this] { EXPECT_EQ(CurrentField(), "NAME"); });
  EXPECT_TRUE(EditRecord(1));
  table->RecordPut(1);
  table->RecordGet(1);
  EXPECT_EQ(table->FieldGet("NUM"), "-42");
  EXPECT_EQ(table->FieldGet("CUR"), "1.2346");
  EXPECT_EQ(table->FieldGet("TS"), "20240228100001");
  EXPECT_EQ(table->FieldGet("ID"), "8");
  EXPECT_EQ(table->FieldGet("NAME"), "Eve");
}

TEST_F(RecordFormTypesTest, CtrlNMakesANullableFieldNullAndKeepsItsBytes) {
  const std::string before = RawRecord(1);
  keys.Then("{Enter}\x0e")
      .Then("{Enter}{Enter}{Enter}\x0e", [this] { EXPECT_EQ(CurrentField(), "NUM"); })  // NUM may not be null
      .Then("{F10}", [this] {
        EXPECT_EQ(FormText(ValueColumn, 5, 6), ".NULL.");
        EXPECT_EQ(CurrentField(), "NAME");
        EXPECT_EQ(Beeps(), 0);
      });
  EXPECT_TRUE(EditRecord(1));
  EXPECT_TRUE(table->RecordChanged);
  table->RecordPut(1);
  std::string expected = before;
  expected.back() = '\x03';  // the null bit beside the varying bit; every other byte as it was
  EXPECT_EQ(RawRecord(1), expected);
  EXPECT_TRUE(FieldIsNull(*table, 5));
}

// Fields flagged nullable in a table without _NullFlags: nothing could hold
// their null bit, so they may not be null, and Ctrl-N in one does nothing
// (the key help does not name it).
TEST_F(RecordFormTypesTest, WithoutNullFlagsAFieldFlaggedNullableIsNotOfferedNull) {
  table->TableClose();
  const std::vector<VfpField> fields = {{"NUM", 'I', 4, 0, 0x02}, {"NAME", 'C', 5, 0, 0x02}};
  WriteFileBytes(dir.Path("T.DBF"), VfpTableBytes(fields, {" " + LittleEndian(7, 4) + "Eve  "}));
  table = std::make_unique<dBaseFile>(dir.Path("T"));
  table->TableOpen();
  EXPECT_FALSE(FieldMayBeNull(*table, 1));
  EXPECT_FALSE(FieldMayBeNull(*table, 2));
  const std::string before = RawRecord(1);
  keys.Then("\x0e")
      .Then("\x0e", [this] {
        EXPECT_EQ(CurrentField(), "NUM");
        EXPECT_EQ(FormText(ValueColumn, 2, 5), "Eve  ");
      })
      .Then("{Enter}{Esc}", [this] { EXPECT_EQ(CurrentField(), "NUM"); });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_FALSE(table->RecordChanged);
  EXPECT_EQ(RawRecord(1), before);
  EXPECT_EQ(Beeps(), 0);
}

// A new record copied from the one before (Append's second form on) shows
// its autoincrement field blank: the value is given when the record is
// stored, not the copied record's. Stored, it has the header's next value.
TEST_F(RecordFormTypesTest, ANewRecordShowsItsAutoincrementValueBlankUntilStored) {
  table->RecordGet(1);
  keys.Then("{F10}", [] { EXPECT_EQ(FormText(ValueColumn, 1, 11), std::string(11, ' ')); });
  EXPECT_TRUE(table->RecordNew(false));
  table->RecordPut(0);
  EXPECT_EQ(table->RecordNumber, 2);
  EXPECT_EQ(table->FieldGet("ID"), "9");
  keys.Then("{Esc}", [] { EXPECT_EQ(FormText(ValueColumn, 1, 11), "          9"); });
  EXPECT_FALSE(EditRecord(2));
}

}  // namespace
