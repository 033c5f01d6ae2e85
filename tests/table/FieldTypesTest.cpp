// The Visual FoxPro field types through the table: value texts of I, Y, T,
// B, V and binary memo pointers, the entry rules, .NULL. and the bits of
// _NullFlags, the hidden system field, new records and autoincrement.
#include <cstring>

#include "support/TableTestBase.h"
#include "support/VfpFixture.h"
#include "table/FieldTypes.h"
#include "expr/ParsedExpression.h"
#include "table/TableCheck.h"
#include "table/TableExprFields.h"
#include "table/TableRestructure.h"
#include "util/Bytes.h"

namespace {

class FieldTypes : public TableTestBase {
 protected:
  // ID I autoincrement (next 7, step 2), CUR Y, TS T, DD B, NAME V(6)
  // nullable, CITY C(4) nullable, _NullFlags: NAME's varying bit 0, its null
  // bit 1, CITY's null bit 2.
  void Make() {
    const std::vector<VfpField> fields = {{"ID", 'I', 4, 0, 0x0C, 7, 2}, {"CUR", 'Y', 8, 4, 0},
                                          {"TS", 'T', 8, 0, 0},          {"DD", 'B', 8, 2, 0},
                                          {"NAME", 'V', 6, 0, 0x02},     {"CITY", 'C', 4, 0, 0x02},
                                          {"_NullFlags", '0', 1, 0, 0x05}};
    // Record 1: -5, 12.3456, 2 Jan 2024 10:20:30, 2.5, "Bo" (varying), "Oslo".
    // Record 2: max int, -0.0001, blank, -1e300, NAME null, CITY null.
    const std::string r1 = " " + LittleEndian(uint32_t(-5), 4) + LittleEndian(123456, 8) + LittleEndian(2460312, 4) + LittleEndian((10 * 3600 + 20 * 60 + 30) * 1000, 4) +
                           std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8) + std::string("Bo\0\0\0\x02", 6) + "Oslo" + "\x01";
    double big = -1e300;
    uint64_t bits;
    std::memcpy(&bits, &big, 8);
    const std::string r2 = " " + LittleEndian(0x7FFFFFFF, 4) + LittleEndian(uint64_t(-1), 8) + std::string(8, '\0') + LittleEndian(bits, 8) +
                           "zz    " + "Berg" + "\x06";
    bytes = VfpTableBytes(fields, {r1, r2});
    WriteFileBytes(Base() + ".DBF", bytes);
    t = Open();
    ASSERT_FALSE(t->Refused) << errors.Describe();
  }
  std::string Record(int N) {
    const std::string now = ReadFileBytes(Base() + ".DBF");
    const int hl = GetLE16(reinterpret_cast<const uint8_t*>(now.data()) + 8);
    const int rl = GetLE16(reinterpret_cast<const uint8_t*>(now.data()) + 10);
    return now.substr(std::size_t(hl + (N - 1) * rl), std::size_t(rl));
  }
  std::string bytes;
  std::unique_ptr<dBaseFile> t;
};

TEST_F(FieldTypes, ValuesReadAsTheirTextsAndTheSystemFieldIsHidden) {
  Make();
  EXPECT_EQ(t->FieldCount, 6);
  EXPECT_EQ(t->FieldNumberOf("_NullFlags"), 0);
  struct Case {
    int record;
    const char* field;
    const char* text;
  } cases[] = {
      {1, "ID", "-5"},      {1, "CUR", "12.3456"},   {1, "TS", "20240102102030"}, {1, "DD", "2.50"},
      {1, "NAME", "Bo"},    {1, "CITY", "Oslo"},     {2, "ID", "2147483647"},     {2, "CUR", "-0.0001"},
      {2, "TS", ""},        {2, "DD", "-1e+300"},    {2, "NAME", ".NULL."},       {2, "CITY", ".NULL."},
  };
  for (const Case& c : cases) {
    t->RecordGet(c.record);
    EXPECT_EQ(t->FieldGet(c.field), c.text) << c.record << " " << c.field;
  }
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(FieldTypes, EntriesFollowTheirTypesRules) {
  Make();
  t->RecordGet(1);
  struct Case {
    const char* field;
    const char* typed;
    const char* value;  // null: refused
  } cases[] = {
      {"CUR", "1.5", "1.5000"},         {"CUR", "-922337203685477.5808", "-922337203685477.5808"},
      // More than four decimals: rounded half away from zero, as in N.
      {"CUR", "1.23456", "1.2346"},     {"CUR", "1.23455", "1.2346"},
      {"CUR", "-1.23455", "-1.2346"},   {"CUR", "1.23454999", "1.2345"},
      {"CUR", "0.00004", "0.0000"},     {"CUR", "-0.00005", "-0.0001"},
      {"CUR", "922337203685477.58074", "922337203685477.5807"},
      {"CUR", "922337203685477.58075", nullptr},  // rounds past the range
      {"CUR", "922337203685477.5808", nullptr},
      {"CUR", "abc", nullptr},          {"TS", "12/31/99 23:59:59", "19991231235959"},  // nearest the year held (2024), as a typed date
      {"TS", "02/29/24", "20240229000000"}, {"TS", "02/29/2023 10:00:00", nullptr},
      {"TS", "01/02/2024 24:00:00", nullptr}, {"TS", "  /  /     :  :  ", ""},
      {"DD", "1e3", "1000.00"},         {"DD", "x", nullptr},
      {"NAME", "abcdef", "abcdef"},     {"NAME", "abcdefg", nullptr},
  };
  for (const Case& c : cases) {
    const int16_t n = t->FieldNumberOf(c.field);
    std::string value;
    const bool ok = TypedEntryValue(*t, n, c.typed, value);
    EXPECT_EQ(ok, c.value != nullptr) << c.field << " " << c.typed;
    if (ok && c.value) {
      EXPECT_EQ(value, c.value) << c.field << " " << c.typed;
    }
  }
  // I: the whole int32 range, nothing beyond it; the autoincrement field is
  // never edited.
  EXPECT_TRUE(FieldIsReadOnly(*t, 1));
  std::string v;
  EXPECT_TRUE(TypedEntryValue(*t, 1, "-2147483648", v));
  EXPECT_FALSE(TypedEntryValue(*t, 1, "2147483648", v));
  EXPECT_EQ(TypedEntryText(*t, 3, "20240102102030"), "01/02/24 10:20:30");
  // Over a blank date and time a two-digit year is one of the epoch's 100
  // years (1930-2029), as in a date field.
  t->RecordGet(2);
  EXPECT_TRUE(TypedEntryValue(*t, 3, "01/02/04", v));
  EXPECT_EQ(v, "20040102000000");
  EXPECT_TRUE(TypedEntryValue(*t, 3, "01/02/45", v));
  EXPECT_EQ(v, "19450102000000");
  t->RecordGet(1);
}

TEST_F(FieldTypes, StoringOneFieldKeepsEveryOtherByteAndFlag) {
  Make();
  const std::string before2 = Record(2);
  t->RecordGet(2);
  t->FieldPutN(t->FieldNumberOf("CUR"), "-7.5");
  t->RecordPut(2);
  std::string expected = before2;
  expected.replace(5, 8, LittleEndian(uint64_t(-75000), 8));
  EXPECT_EQ(Record(2), expected);  // NAME and CITY stay null, their bytes kept

  // A value for the null NAME: its null bit goes, its varying bit and length
  // byte follow the value; CITY's bit stays.
  t->FieldPutN(t->FieldNumberOf("NAME"), "Al");
  t->RecordPut(2);
  EXPECT_EQ(Record(2).substr(29, 6), std::string("Al\0\0\0\x02", 6));
  EXPECT_EQ(uint8_t(Record(2)[39]), 0x05);
  t->FieldPutN(t->FieldNumberOf("NAME"), "Albert");
  t->RecordPut(2);
  EXPECT_EQ(Record(2).substr(29, 6), "Albert");
  EXPECT_EQ(uint8_t(Record(2)[39]), 0x04);
  // Null again: the bit only, the bytes as they were.
  FieldSetNull(*t, t->FieldNumberOf("NAME"));
  t->RecordPut(2);
  EXPECT_EQ(Record(2).substr(29, 6), "Albert");
  EXPECT_EQ(uint8_t(Record(2)[39]), 0x06);
  EXPECT_EQ(t->FieldGet("NAME"), ".NULL.");
}

TEST_F(FieldTypes, AnAppendedRecordTakesTheNextAutoincrementValue) {
  Make();
  for (int32_t expected : {7, 9}) {
    t->RecordBlank();
    t->FieldPutN(t->FieldNumberOf("CITY"), "Rome");
    t->RecordAppend();
    const std::string r = Record(t->RecordCount);
    EXPECT_EQ(int32_t(GetLE32(reinterpret_cast<const uint8_t*>(r.data()) + 1)), expected);
    // The other binary fields are 0, not blanks; no flag is set.
    EXPECT_EQ(r.substr(5, 24), std::string(24, '\0'));
    EXPECT_EQ(uint8_t(r[39]), 0);
  }
  const std::string header = ReadFileBytes(Base() + ".DBF");
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(header.data()) + 32 + 19), 11u);  // the next value
  EXPECT_EQ(uint8_t(header[32 + 23]), 2);                                               // the step kept
  // The backlink and every descriptor byte but the counter are as they were.
  EXPECT_EQ(header.substr(32 + 23, 7 * 32 + 1 + 263 - 23), bytes.substr(32 + 23, 7 * 32 + 1 + 263 - 23));
}

TEST_F(FieldTypes, TheCheckJudgesTheValuesFromEachRecordsBytes) {
  Make();
  // Record 2's date and time gets an impossible day; its null fields and
  // the binary values of record 1 are sound. Stretches of one record each,
  // so that the workers check them.
  const std::size_t saved = TableCheckStretchBytes();
  TableCheckStretchBytes() = 1;
  std::string now = ReadFileBytes(Base() + ".DBF");
  const int hl = GetLE16(reinterpret_cast<const uint8_t*>(now.data()) + 8);
  const int rl = GetLE16(reinterpret_cast<const uint8_t*>(now.data()) + 10);
  now.replace(static_cast<std::size_t>(hl + rl + 1 + 4 + 8), 8, LittleEndian(99999999, 4) + LittleEndian(1000, 4));
  t.reset();
  WriteFileBytes(Base() + ".DBF", now);
  t = Open();
  const std::vector<std::string> lines = TableCheck(*t);
  TableCheckStretchBytes() = saved;
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "record 2 field TS: \"99999999,1000\" is not a date and time (day, milliseconds)");
}

// The binary flag (04h, no code page translation) of C, V and M marks text
// all the same: shown, searched, typed and exported as its bytes stand.
// Only the types of binary data (Q, W, G, P) are binary.
TEST_F(FieldTypes, TextFieldsMarkedBinaryAreText) {
  const std::vector<VfpField> fields = {{"SONG", 'C', 14, 0, 0x04}, {"TITLE", 'V', 10, 0, 0x04},
                                        {"RAW", 'Q', 4, 0, 0x04},  {"_NullFlags", '0', 1, 0, 0x05}};
  const std::string r1 = std::string(" Bad Meets Evil") + std::string("Relapse\0\0\x07", 10) + "\x01\x02\x03\x04" + "\x01";
  WriteFileBytes(Base() + ".DBF", VfpTableBytes(fields, {r1}));
  t = Open();
  ASSERT_FALSE(t->Refused) << errors.Describe();
  t->RecordGet(1);
  const int16_t song = t->FieldNumberOf("SONG"), title = t->FieldNumberOf("TITLE"), raw = t->FieldNumberOf("RAW");
  EXPECT_FALSE(FieldIsReadOnly(*t, song));
  EXPECT_FALSE(FieldIsReadOnly(*t, title));
  EXPECT_TRUE(FieldIsReadOnly(*t, raw));
  EXPECT_TRUE(FieldBytesAreText(*t, song));  // searched and exported as its bytes
  EXPECT_EQ(FieldKeyType(*t, song), 'C');
  EXPECT_EQ(FieldKeyType(*t, title), 'C');
  EXPECT_EQ(t->FieldGet("SONG"), "Bad Meets Evil");
  EXPECT_EQ(t->FieldGet("TITLE"), "Relapse");
  EXPECT_EQ(BinaryShownText(*t, raw), "varbinary, 4 bytes");
  // A typed value goes in as its bytes.
  t->FieldPutN(song, "Not Afraid");
  t->RecordPut(1);
  EXPECT_EQ(Record(1).substr(1, 14), "Not Afraid    ");
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(FieldTypes, AVisualFoxProTablesStructureIsNotRebuilt) {
  // Its null flags, field flags and binary values would not be carried:
  // the rebuild says so and writes nothing.
  Make();
  TableStructure s = StructureOf(*t);
  s[5].Length = 8;
  EXPECT_FALSE(TableRestructure(*t, s).Done);
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Text, "people.DBF is a Visual FoxPro table: its structure cannot be changed here");
  t.reset();
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), bytes);
}

}  // namespace

namespace {

// The expression language reads these types as numbers, dates and texts,
// a null field as blank.
TEST_F(FieldTypes, ExpressionsReadTheTypesAsValues) {
  Make();
  TableExprFields fields(*t);
  struct Case {
    int record;
    const char* expression;
    const char* text;  // a text's value, or STR(...) of a number
  } cases[] = {
      {1, "STR(ID*2,6)", "   -10"},        {1, "STR(CUR+1,8,4)", " 13.3456"}, {1, "DTOS(TS)", "20240102"},
      {1, "STR(DD*2,4,1)", " 5.0"},        {1, "NAME+'|'", "Bo    |"},      {1, "CITY+'|'", "Oslo|"},
      {2, "STR(ID,10)", "2147483647"},     {2, "DTOS(TS)", "        "},      {2, "NAME+'|'", "      |"},
      {2, "IIF(EMPTY(CITY),'null','no')", "null"},                           {2, "STR(CUR*10000,3)", " -1"},
  };
  for (const Case& c : cases) {
    ParsedExpression e;
    std::string why;
    ASSERT_TRUE(e.Parse(c.expression, fields, why)) << c.expression << ": " << why;
    t->RecordGet(c.record);
    EXPECT_EQ(std::string(e.Evaluate(t->RecordBuffer.data(), c.record).Text), c.text) << c.record << " " << c.expression;
  }
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

}  // namespace
