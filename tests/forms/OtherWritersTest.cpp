// Tables as other programs write them (python3-dbf, GDAL's ogr2ogr, and bytes
// the test sets itself): every value is shown as the file holds it; walking
// every record with Enter through each field and F10 leaves the file as it
// was apart from the header date; typing into one field changes that field's
// bytes only; python3-dbfread and GDAL's ogrinfo read the result.
#include <fstream>

#include "RecordFormFixture.h"
#include "files/PlatformFile.h"
#include "index/NdxIndex.h"
#include "table/TableCheck.h"
#include "support/OutsideReaders.h"
#include "util/Dates.h"

namespace {

constexpr int ValueColumn = 13;
constexpr int ValueRoom = 66;  // form columns 13 to 78

// What the form shows for a field holding Stored, worked out from the bytes.
std::string ExpectedShown(char Type, const std::string& Stored) {
  const std::string trimmed = TrimRight(Stored);
  switch (Type) {
    case 'N':
    case 'F': {
      const std::string number = trimmed.empty() ? "0" : trimmed;
      return std::string(Stored.size() - std::min(Stored.size(), number.size()), ' ') + number;
    }
    case 'D': {
      if (DateToDayNumber(Stored) < 0) return "  /  /  ";
      return Stored.substr(4, 2) + "/" + Stored.substr(6, 2) + "/" + Stored.substr(2, 2);
    }
    case 'M':
      return "---memo---";
    default:  // C, L and the types the form does not edit: the bytes themselves
      return Stored;
  }
}

// Bytes 1 to 3 of the header hold the date of the last change.
std::string WithoutDate(std::string Bytes) {
  if (Bytes.size() >= 4) Bytes.replace(1, 3, "...");
  return Bytes;
}

class OtherWritersTest : public RecordFormTest {
 protected:
  void OpenTable() {
    table = std::make_unique<dBaseFile>(dir.Path("T"));
    ASSERT_FALSE(table->Refused) << errors.Describe();
    table->TableOpen();
    DefineWindow(1, 1, 80, 24, 14, 1, 7, 1, 7, true, "", true, window);
    OpenWindow(window);
  }
  void CloseTable() {
    table->TableClose();
    table.reset();
  }
  std::string DataPath() { return ResolveExisting(dir.Path("T.DBF")); }

  // The first page of the current record against the bytes of the record.
  void ExpectPageShowsTheBytes() {
    const int rows = std::min<int>(table->FieldCount, 21);
    for (int r = 1; r <= rows; ++r) {
      const FieldDescriptor& d = table->FieldList[static_cast<std::size_t>(r - 1)];
      const std::string stored(reinterpret_cast<const char*>(table->RecordBuffer.data()) + d.FieldOffset,
                               d.FieldLength);
      const std::string shown = ExpectedShown(d.FieldType, stored).substr(0, ValueRoom);
      EXPECT_EQ(FormText(ValueColumn, r, static_cast<int>(shown.size())), shown)
          << "record " << table->RecordNumber << ", field " << table->FieldNames[static_cast<std::size_t>(r - 1)];
    }
  }

  // Every record as the Edit command takes it: each field left with Enter,
  // then F10 stores the record and the next one is shown.
  void WalkEveryRecord() {
    OpenTable();
    table->RecordGet(TopRecord);
    int walked = 0;
    while (!table->AtEnd) {
      std::string script;
      for (int f = 1; f < table->FieldCount; ++f) script += "{Enter}";
      keys.Then(script + "{F10}", [this] { ExpectPageShowsTheBytes(); });
      ASSERT_TRUE(table->RecordEdit());
      EXPECT_FALSE(table->RecordChanged);
      table->RecordPut(table->RecordNumber);
      table->RecordGet(NextRecord);
      ++walked;
    }
    EXPECT_EQ(walked, table->RecordCount);
    EXPECT_EQ(Beeps(), 0);
    CloseTable();
  }

  // Record Record: Enter up to field Field, Typed there, then F10.
  void TypeIntoField(int32_t Record, int Field, const std::string& Typed) {
    OpenTable();
    table->RecordGet(Record);
    std::string script;
    for (int f = 1; f < Field; ++f) script += "{Enter}";
    keys.Then(script + Typed + "{F10}");
    ASSERT_TRUE(table->RecordEdit());
    table->RecordPut(table->RecordNumber);
    CloseTable();
  }

  // Walks the table, then types into one field, checking the bytes after each.
  // Stored is what the typed value must become in the file.
  void ExpectWalkKeepsBytesAndEditChangesOneField(int32_t Record, int Field, const std::string& Typed,
                                                  const std::string& Stored) {
    const std::string before = ReadFileBytes(DataPath());
    WalkEveryRecord();
    const std::string walked = ReadFileBytes(DataPath());
    EXPECT_EQ(WithoutDate(walked), WithoutDate(before));

    TypeIntoField(Record, Field, Typed);
    const std::string edited = ReadFileBytes(DataPath());
    ASSERT_EQ(edited.size(), before.size());
    OpenTable();
    const FieldDescriptor& d = table->FieldList[static_cast<std::size_t>(Field - 1)];
    const std::size_t from = static_cast<std::size_t>(table->HeaderLength) +
                             static_cast<std::size_t>(Record - 1) * static_cast<std::size_t>(table->RecordLength) +
                             d.FieldOffset;
    const std::size_t length = d.FieldLength;
    CloseTable();
    EXPECT_EQ(edited.substr(from, length), Stored);
    std::string expected = before;
    expected.replace(from, length, Stored);
    EXPECT_EQ(WithoutDate(edited), WithoutDate(expected));
  }

  // python3-dbfread's reading of the table: the records' values.
  std::vector<std::vector<JsonValue>> ReadWithDbfread() {
    const OutsideReaders::Contents c = OutsideReaders::Read("dbfread", DataPath());
    EXPECT_TRUE(c.ok) << c.error;
    return c.live;
  }
};

class OtherWritersWithReadersTest : public OtherWritersTest {
 protected:
  void SetUp() override {
    OtherWritersTest::SetUp();
    if (!OutsideReaders::Available() || !OutsideReaders::GdalAvailable())
      GTEST_SKIP() << "python3-dbf, python3-dbfread or gdal-bin is missing";
  }

  // Walk and edit as above, with both outside readers before and after: the
  // walk changes nothing they read, the edit only the one value.
  void ExpectReadersFollow(int32_t Record, int Field, const std::string& Typed, const std::string& Stored,
                           const JsonValue& DbfreadValue, const std::string& OgrValue) {
    const auto dbfreadBefore = ReadWithDbfread();
    const auto ogrBefore = OutsideReaders::ReadWithOgrinfo(DataPath());
    ASSERT_FALSE(ogrBefore.empty());
    ExpectWalkKeepsBytesAndEditChangesOneField(Record, Field, Typed, Stored);
    auto dbfreadExpected = dbfreadBefore;
    dbfreadExpected[static_cast<std::size_t>(Record - 1)][static_cast<std::size_t>(Field - 1)] = DbfreadValue;
    EXPECT_EQ(ReadWithDbfread(), dbfreadExpected);
    auto ogrExpected = ogrBefore;
    OpenTable();
    const std::string name = table->FieldNames[static_cast<std::size_t>(Field - 1)];
    CloseTable();
    ogrExpected[static_cast<std::size_t>(Record - 1)][name] = OgrValue;
    EXPECT_EQ(OutsideReaders::ReadWithOgrinfo(DataPath()), ogrExpected);
  }
};

// Values as converters and statistics packages write them, set byte by byte:
// E-notation, more decimals than the field declares, leading blanks and zeros,
// lower- and mixed-case names, an F field, a "?" and a blank logical, a date
// field holding zeros and one holding blanks.
DbfFixture PatchedTable() {
  DbfFixture t;
  t.Fields = {{"Name", 'C', 10},  {"iso_a2", 'C', 2}, {"pop", 'N', 12, 3}, {"rate", 'F', 10, 4},
              {"ok", 'L', 1},     {"born", 'D', 8},   {"Id", 'N', 5}};
  t.Add({"  Anna", "no", "1.111049E-01", "2.5E+03", "?", "00000000", "7"});
  t.Add({"Bo", "SE", "0.1111049", "-0.000012", " ", "", "00012"});
  t.Add({"Cid", "fi", "12345.678", "1.5", "t", "19991231", "-3"});
  return t;
}

TEST_F(OtherWritersWithReadersTest, PatchedValuesAreShownKeptAndOneTypedValueIsStoredAlone) {
  PatchedTable().Write(dir.Path("T.DBF"));
  ExpectReadersFollow(1, 3, "2.5", "       2.500", 2.5, "2.500");
}

TEST_F(OtherWritersWithReadersTest, AnFFieldIsEditedLikeAnNField) {
  PatchedTable().Write(dir.Path("T.DBF"));
  ExpectReadersFollow(2, 4, "1.25", "    1.2500", 1.25, "1.2500");
}

TEST_F(OtherWritersWithReadersTest, TablesMadeByOgr2ogrFromACsvAreShownAndKept) {
  // GDAL keeps the case of the names, writes reals with 15 decimals in 24
  // columns and an empty date as eight zeros.
  std::ofstream(dir.Path("T.csv")) << "Name,iso_a2,Id,pop,born\n"
                                      "Anna,NO,1,0.1111049,2001-02-03\n"
                                      "Bo,se,22,1.111049E-01,\n"
                                      "Cid,fi,-3,12345.5,1999-12-31\n";
  const std::string problem = OutsideReaders::MakeWithOgr2ogr(dir.Path("T.csv"), dir.Dir());
  ASSERT_TRUE(problem.empty()) << problem;
  ASSERT_TRUE(FileIsThere(dir.Path("T.dbf")));
  ExpectReadersFollow(2, 3, "23", "       23", 23, "23");
}

TEST_F(OtherWritersWithReadersTest, TablesMadeByPythonDbfAreShownAndKept) {
  const std::string request = "{\"path\": " + JsonQuote(dir.Path("T.dbf")) +
                              ", \"fields\": \"name C(12); amount N(10,4); qty N(4,0); born D; ok L\","
                              " \"records\": ["
                              "[\"  Ann\", 0.1111, 3, \"19900115\", true],"
                              "[\"Bob\", -42.5, 0, null, null],"
                              "[\"Cid\", 7.25, 12, \"20150704\", false]]}";
  const std::string problem = OutsideReaders::Make(request, dir.Dir());
  ASSERT_TRUE(problem.empty()) << problem;
  ExpectReadersFollow(3, 1, "Dee", "Dee         ", ByteString("Dee"), "Dee");
}

TEST_F(OtherWritersTest, EveryWayOfLeavingFieldsUntouchedKeepsTheirBytes) {
  PatchedTable().Write(dir.Path("T.DBF"));
  const std::string before = ReadFileBytes(DataPath());
  // Each script leaves the form with true after passing over fields only;
  // F9 twice marks and unmarks the record (written at once both times).
  for (const char* script : {"{PgDn}{PgDn}", "{Down}{Down}{Up}{Tab}{Right}{F10}", "{Enter}{Enter}{F9}{F9}{F10}",
                             "{PgDn}{Up}{Up}{PgUp}{PgUp}", "{Enter}{Enter}{Home}{End}{Left}{Ins}{Enter}{F10}"}) {
    for (int32_t record = 1; record <= 3; ++record) {
      OpenTable();
      table->RecordGet(record);
      keys.Then(script);
      EXPECT_TRUE(table->RecordEdit()) << script;
      EXPECT_FALSE(table->RecordChanged) << script;
      table->RecordPut(table->RecordNumber);
      CloseTable();
      EXPECT_EQ(WithoutDate(ReadFileBytes(DataPath())), WithoutDate(before)) << script << ", record " << record;
    }
  }
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(OtherWritersTest, AppendCarriesTheBytesOfTheRecordBeforeOver) {
  PatchedTable().Write(dir.Path("T.DBF"));
  OpenTable();
  table->RecordGet(1);
  const std::string first = RawRecord(1);
  keys.Then("{F10}");
  EXPECT_TRUE(table->RecordNew(false));
  table->RecordAppend();
  // A value typed into a carried-over record is stored alone.
  table->RecordGet(2);
  keys.Then("{Enter}Ol{F10}");
  EXPECT_TRUE(table->RecordNew(false));
  table->RecordAppend();
  EXPECT_EQ(table->RecordCount, 5);
  EXPECT_EQ(RawRecord(4), first);
  std::string second = RawRecord(2);
  second.replace(11, 2, "Ol");  // iso_a2 is C(2): typed full, it moves on
  EXPECT_EQ(RawRecord(5), second);
}

TEST_F(OtherWritersTest, FieldsOfOtherTypesShowTheirTextAndKeepTheirBytes) {
  DbfFixture t;
  t.Fields = {{"NAME", 'C', 5}, {"PICT", 'G', 10}, {"SIZE", 'I', 4}, {"NOTE", 'C', 5}};
  t.Add({"Ann", "0000000012", "wxyz", "x"});
  t.Add({"Bob", "", "abcd", ""});
  t.Write(dir.Path("T.DBF"));
  ExpectWalkKeepsBytesAndEditChangesOneField(2, 4, "new", "new  ");
  // Typing in such a field moves on without changing it.
  const std::string before = ReadFileBytes(DataPath());
  TypeIntoField(1, 2, "zz");
  EXPECT_EQ(WithoutDate(ReadFileBytes(DataPath())), WithoutDate(before));
}

TEST_F(OtherWritersTest, FieldsFilledWithNulBytesKeepThem) {
  // Some writers fill unused field bytes with 00h instead of blanks: passed
  // over, such a field is not padded with blanks again.
  DbfFixture t;
  t.Fields = {{"NAME", 'C', 6}, {"QTY", 'N', 5}, {"OK", 'L', 1}, {"CITY", 'C', 4}};
  t.Add({std::string("Ann\0\0\0", 6), std::string(5, '\0'), std::string(1, '\0'), "Oslo"});
  t.Write(dir.Path("T.DBF"));
  ExpectWalkKeepsBytesAndEditChangesOneField(1, 4, "Rome", "Rome");
}

TEST_F(OtherWritersTest, ATableWithoutAnEndMarkerGetsNoByteAdded) {
  DbfFixture t = PatchedTable();
  std::string bytes = t.Bytes();
  ASSERT_EQ(bytes.back(), '\x1a');
  bytes.pop_back();
  WriteFileBytes(dir.Path("T.DBF"), bytes);
  ExpectWalkKeepsBytesAndEditChangesOneField(3, 1, "Dag", "Dag       ");
}

TEST_F(OtherWritersTest, NamesAreFoundWhateverTheirCaseAndShownAsStored) {
  PatchedTable().Write(dir.Path("T.DBF"));
  OpenTable();
  table->RecordGet(1);
  EXPECT_EQ(table->FieldGet("name"), "  Anna    ");
  EXPECT_EQ(table->FieldGet("NAME"), "  Anna    ");
  EXPECT_EQ(table->FieldGet("ISO_A2 "), "no");
  EXPECT_EQ(table->FieldName, "iso_a2");
  char type = ' ';
  EXPECT_EQ(table->KeyEvaluate("ISO_A2+id", type), "no    7");
  EXPECT_EQ(type, 'N');
  int16_t number = 0;
  EXPECT_TRUE(table->FieldLocate("RATE", number));
  EXPECT_EQ(number, 4);
  EXPECT_EQ(table->FieldType, 'F');
  // An index on a name written in another case: the key is the field's.
  table->IndexOn(dir.Path("T"), "ISO_A2");
  ASSERT_TRUE(table->IndexActive);
  std::vector<int32_t> order;
  for (table->RecordGet(TopRecord); !table->AtEnd; table->RecordGet(NextRecord)) order.push_back(table->RecordNumber);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 1}));  // SE, fi, no
  // An F field gives a numeric index, as an N field does.
  table->IndexOn(dir.Path("R"), "rate");
  EXPECT_NE(table->IndexList[0]->KeyType, 0);
  order.clear();
  for (table->RecordGet(TopRecord); !table->AtEnd; table->RecordGet(NextRecord)) order.push_back(table->RecordNumber);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 1}));  // -0.000012, 1.5, 2.5E+03
  table->IndexCloseAll();
  // The check takes F fields for numbers and their index for a numeric one.
  EXPECT_EQ(IndexCheck(*table, dir.Path("R")), std::vector<std::string>{});
  for (const std::string& finding : TableCheck(*table)) EXPECT_EQ(finding.find("rate"), std::string::npos) << finding;
  table->RecordGet(1);
  keys.Then("{Esc}", [] {
    EXPECT_EQ(FormRow(1).substr(0, 22), "      Name:   Anna    ");
    EXPECT_EQ(FormRow(2).substr(0, 14), "    iso_a2: no");
  });
  EXPECT_FALSE(table->RecordEdit());
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(OtherWritersTest, ATableWithoutFieldsHasItsStatusLineAndIsWalkedAndAppendedTo) {
  DbfFixture t;
  t.Add({});
  t.Add({}, true);
  t.Write(dir.Path("T.DBF"));
  const std::string before = ReadFileBytes(DataPath());
  OpenTable();
  EXPECT_EQ(table->FieldCount, 0);
  table->RecordGet(TopRecord);
  keys.Then("x{Enter}{F10}", [] { EXPECT_EQ(TrimRight(StatusLine()), std::string(11, ' ') + "Update 1/2" + std::string(40, ' ') + "Ctrl-T Structure"); });
  EXPECT_TRUE(table->RecordEdit());
  EXPECT_EQ(LastKey, Keys::F10);
  table->RecordPut(table->RecordNumber);
  table->RecordGet(NextRecord);
  keys.Then("{Esc}", [] { EXPECT_EQ(StatusLine().substr(2, 19), "Deleted  Update 2/2"); });
  EXPECT_FALSE(table->RecordEdit());
  // F9 takes the mark off (written at once), F10 goes on.
  keys.Then("{F9}").Then("{F10}", [] { EXPECT_EQ(StatusLine().substr(2, 7), "       "); });
  EXPECT_TRUE(table->RecordEdit());
  // Append: a new record, stored by F10.
  keys.Then("{F10}", [] { EXPECT_EQ(TrimRight(StatusLine()), std::string(11, ' ') + "Append EOF/2" + std::string(38, ' ') + "Ctrl-T Structure"); });
  EXPECT_TRUE(table->RecordNew(true));
  table->RecordAppend();
  CloseTable();
  std::string expected = before;
  expected[4] = 3;                              // the record count
  expected[static_cast<std::size_t>(33 + 1)] = ' ';  // record 2 no longer marked
  expected.insert(expected.size() - 1, " ");    // record 3, before the end marker
  EXPECT_EQ(WithoutDate(ReadFileBytes(DataPath())), WithoutDate(expected));
}

TEST_F(OtherWritersTest, ATableOf300FieldsOpensPagesAndIsKept) {
  DbfFixture t;
  std::vector<std::string> values;
  for (int i = 1; i <= 300; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "Col%03d", i);
    t.Fields.push_back({name, i % 3 == 0 ? 'N' : 'C', 3});
    values.push_back(i % 3 == 0 ? std::to_string(i % 1000) : "v" + std::to_string(i % 100));
  }
  t.Add(values);
  t.Add(std::vector<std::string>(300, "1"));
  ASSERT_GT(t.HeaderLength(), 8192);
  t.Write(dir.Path("T.DBF"));
  ExpectWalkKeepsBytesAndEditChangesOneField(2, 300, "42", " 42");

  // PgDn turns the pages as in any table: the last page shows fields 280 to
  // 300, and PgDn on the last field leaves the form.
  OpenTable();
  EXPECT_EQ(table->FieldCount, 300);
  table->RecordGet(1);
  std::string pages;
  for (int i = 0; i < 29; ++i) pages += "{PgDn}";
  keys.Then(pages)
      .Then("{PgDn}", [] {
        EXPECT_EQ(LabelAt(1), "Col280");
        EXPECT_EQ(LabelAt(21), "Col300");
        EXPECT_EQ(CurrentField(), "Col300");
        EXPECT_EQ(FormText(ValueColumn, 21, 3), "300");
      });
  EXPECT_TRUE(table->RecordEdit());
  EXPECT_EQ(LastKey, Keys::PgDn);
  CloseTable();
}

}  // namespace
