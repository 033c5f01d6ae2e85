// Field values by name and number, numbers in and out, and their errors.
#include "support/TableTestBase.h"

namespace {

// One record is open and current in each test. The tests change it in memory only; none calls
// RecordPut.
class FieldValues : public TableTestBase {
 protected:
  void SetUp() override {
    DbfFixture f;
    f.Fields = {{"NAME", 'C', 10}, {"PRICE", 'N', 8, 2}, {"QTY", 'N', 5}, {"WHEN", 'D', 8}};
    f.Add({"ABC", "  12.50", "", "20240229"});
    f.Write(Base() + ".DBF");
    t = Open();
    t->RecordGet(1);
  }
  std::unique_ptr<dBaseFile> t;
};

// The name matches whatever its case and trailing blanks, while the value keeps its padding to the
// field's length. The lookup also leaves the field's description in the table object.
TEST_F(FieldValues, GetByNameFindsUpperCasedTrimmedName) {
  for (const char* name : {"name", "NAME", "NAME   ", "Name"}) {
    EXPECT_EQ(t->FieldGet(name), "ABC       ") << name;
    EXPECT_EQ(t->FieldNumber, 1);
    EXPECT_EQ(t->FieldName, "NAME");
    EXPECT_EQ(t->FieldType, 'C');
    EXPECT_EQ(t->FieldLength, 10);
  }
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

// Reading field 2 first fills the field description, so the checks below prove that a failed
// lookup clears it. Leading blanks are not trimmed, which is why " name" is unknown.
TEST_F(FieldValues, UnknownNameReports602WithNameAsPassed) {
  t->FieldGetN(2);
  EXPECT_EQ(t->FieldGet(" name"), "");
  ASSERT_EQ(errors.Errors.size(), 1u);
  EXPECT_EQ(errors.Errors[0].Code, 602);
  EXPECT_EQ(errors.Errors[0].Text, " name");
  EXPECT_EQ(t->FieldType, ' ');
  EXPECT_EQ(t->FieldLength, 0);
  EXPECT_EQ(t->FieldDecimals, 0);
  EXPECT_EQ(t->FieldName, "");
  EXPECT_EQ(t->FieldNumber, 0);
}

// Unlike FieldGet, a miss here keeps the previous field's type. The number it gives is one past
// the last field, 5 for these four.
TEST_F(FieldValues, FieldLocateSetsTypeAndGivesNumber) {
  int16_t n = 0;
  EXPECT_TRUE(t->FieldLocate("price", n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(t->FieldDecimals, 2);
  EXPECT_EQ(t->FieldType, 'N');
  EXPECT_FALSE(t->FieldLocate("nothing", n));
  EXPECT_EQ(n, t->FieldCount + 1);
  EXPECT_EQ(t->FieldType, 'N');  // unchanged by a miss
}

TEST_F(FieldValues, NumberedAccessOutsideTheFieldsReports) {
  struct Case {
    int16_t n;
  } cases[] = {{0}, {5}, {-1}};
  // The table has four fields, so 5 is the first number past the end. Each of the three calls
  // reports its own code, in call order, and clearing the errors per case keeps the count at 3.
  for (const Case& c : cases) {
    errors.Clear();
    EXPECT_EQ(t->FieldGetN(c.n), "");
    t->FieldPutN(c.n, "x");
    t->NumberPutN(c.n, 1);
    ASSERT_EQ(errors.Errors.size(), 3u);
    EXPECT_EQ(errors.Errors[0].Code, 603);
    EXPECT_EQ(errors.Errors[0].Text, std::to_string(c.n));
    EXPECT_EQ(errors.Errors[1].Code, 605);
    EXPECT_EQ(errors.Errors[1].Text, std::to_string(c.n));
    EXPECT_EQ(errors.Errors[2].Code, 627);
    EXPECT_EQ(errors.Errors[2].Text, "Field number out of range");
  }
  // The record is untouched.
  EXPECT_EQ(t->FieldGetN(1), "ABC       ");
}

// Text is stored from the left and padded or cut to the field's length, even in a numeric field.
// The blank QTY shows that the neighbouring field is not overwritten.
TEST_F(FieldValues, PutPadsAndCuts) {
  t->FieldPutN(1, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(t->FieldGetN(1), "ABCDEFGHIJ");
  t->FieldPutN(1, "");
  EXPECT_EQ(t->FieldGetN(1), std::string(10, ' '));
  t->FieldPutN(2, "7");  // no formatting by type
  EXPECT_EQ(t->FieldGetN(2), "7       ");
  EXPECT_EQ(t->FieldGetN(3), "     ");
}

// Each text is padded to PRICE's 8 characters before it is read back, so trailing blanks must not
// count as an error. A blank field is 0 without a report; a malformed one is 0 with error 620,
// whose message carries the text without the padding.
TEST_F(FieldValues, NumberGetN) {
  struct Case {
    std::string text;
    double value;
    bool reported;
  } cases[] = {
      {"  12.50", 12.5, false}, {"", 0, false},       {"-3", -3, false},      {"+4.", 4, false},
      {".5", 0.5, false},       {"1e3", 1000, false}, {"12,5", 0, true},      {"1 2", 0, true},
      {"0x10", 0, true},        {"inf", 0, true},     {"-", 0, true},         {"1e", 0, true},
  };
  for (const Case& c : cases) {
    errors.Clear();
    t->FieldPutN(2, c.text);
    EXPECT_DOUBLE_EQ(t->NumberGetN(2), c.value) << c.text;
    EXPECT_EQ(errors.Has(620), c.reported) << c.text;
    if (c.reported) {
      EXPECT_EQ(errors.Errors[0].Text, "Not a valid numeric field in NumberGetN - " + c.text);
    }
  }
}

// 2.005 gives 2.00 because the nearest double lies just below it, and 2.5 without decimals gives 2
// because the tie goes to the even digit. 123456.789 formats as 123456.79, nine characters, and
// loses its last one in a field of 8. An overflow is cut without any error report.
TEST_F(FieldValues, NumberPutNFormatsRightAlignedAndCutsOnTheRight) {
  struct Case {
    int16_t field;
    double value;
    std::string stored;
  } cases[] = {
      {2, 3.14159, "    3.14"}, {2, 2.005, "    2.00"}, {2, -1.5, "   -1.50"}, {2, 0, "    0.00"},
      {3, 1234567, "12345"},      {3, 42, "   42"},      {3, 2.5, "    2"},    {2, 123456.789, "123456.7"},
  };
  for (const Case& c : cases) {
    t->NumberPutN(c.field, c.value);
    EXPECT_EQ(t->FieldGetN(c.field), c.stored) << c.value;
  }
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

}  // namespace
