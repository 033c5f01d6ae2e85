// Construction, header and field list, open and close with the header update.
#include <sys/stat.h>

#include "support/TableTestBase.h"

namespace {

class TableOpenClose : public TableTestBase {};

// The constructor alone fills the header values and the field list: TableOpen is not called here
// and FileState is still 0.
TEST_F(TableOpenClose, ConstructionReadsHeaderAndFields) {
  People().Write(Base() + ".DBF");
  dBaseFile t(Base());
  EXPECT_EQ(t.FileName, Base() + ".DBF");
  EXPECT_EQ(t.FileState, 0);
  EXPECT_FALSE(t.HasMemo);
  EXPECT_EQ(t.RecordCount, 3);
  EXPECT_EQ(t.FieldCount, 4);
  // The header is 32 fixed bytes, four field descriptors of 32 and one terminator, 161 in all. A
  // record is the deletion mark plus the field widths, 25 bytes.
  EXPECT_EQ(t.HeaderLength, 32 + 4 * 32 + 1);
  EXPECT_EQ(t.RecordLength, 1 + 10 + 5 + 8 + 1);
  ASSERT_EQ(t.FieldNames.size(), 4u);
  EXPECT_EQ(t.FieldNames[0], "NAME");
  EXPECT_EQ(t.FieldNames[3], "OK");
  // Offsets from 1, summing the lengths, whatever the file's bytes 12-15 held.
  EXPECT_EQ(t.FieldList[0].FieldOffset, 1u);
  // Byte 0 of a record is the deletion mark, so NAME starts at 1, then 1 + 10 = 11, 11 + 5 = 16
  // and 16 + 8 = 24.
  EXPECT_EQ(t.FieldList[1].FieldOffset, 11u);
  EXPECT_EQ(t.FieldList[2].FieldOffset, 16u);
  EXPECT_EQ(t.FieldList[3].FieldOffset, 24u);
  EXPECT_EQ(t.MemoText.LineWidth, 50);
  EXPECT_FALSE(t.DeleteKeyActive);
  EXPECT_FALSE(t.StayInField);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(TableOpenClose, FieldNamesCutAtNulAndTrimmed) {
  DbfFixture f;
  // A descriptor has 11 bytes for the name: ten letters leave room for a NUL, eleven leave none,
  // so reading must also stop at the width. The blanks after AB must go.
  f.Fields = {{"TENLETTERS", 'C', 3}, {"AB  ", 'C', 2}, {"ELEVENCHARS", 'C', 1}};
  f.Write(Base() + ".DBF");
  dBaseFile t(Base());
  ASSERT_EQ(t.FieldCount, 3);
  EXPECT_EQ(t.FieldNames[0], "TENLETTERS");
  EXPECT_EQ(t.FieldNames[1], "AB");
  EXPECT_EQ(t.FieldNames[2], "ELEVENCHARS");
}

TEST_F(TableOpenClose, HeaderOneByteLongerStillGivesSameFields) {
  DbfFixture f = People();
  std::string bytes = f.Bytes();
  // Header length 32 + 32n + 2: one more byte after the terminator.
  const int hl = f.HeaderLength() + 1;
  // Bytes 8 and 9 hold the header length, low byte first; here 161 + 1 = 162, or A2h and 00h.
  bytes[8] = static_cast<char>(hl & 0xFF);
  bytes[9] = static_cast<char>(hl >> 8);
  // The extra byte shifts the records by one, in step with the new length. A reader that worked
  // out their start from the field count would get NAME one byte off.
  bytes.insert(static_cast<std::size_t>(f.HeaderLength()), 1, '\0');
  WriteFileBytes(Base() + ".DBF", bytes);
  auto t = Open();
  EXPECT_EQ(t->FieldCount, 4);
  t->RecordGet(1);
  EXPECT_EQ(t->FieldGet("NAME"), "Ann       ");
}

TEST_F(TableOpenClose, OpenAndCloseWithoutWritesLeavesFilesByteIdentical) {
  DbfFixture f = People();
  f.Version = 0x83;
  f.Fields.push_back({"NOTES", 'M', 10});
  f.Records.clear();
  f.Add({"Ann", "1", "", "T", "1"});
  f.Write(Base() + ".DBF");
  WriteDbt(Base() + ".DBT", {MemoBytes({"hello"})});
  const std::string dbf = ReadFileBytes(Base() + ".DBF"), dbt = ReadFileBytes(Base() + ".DBT");
  {
    auto t = Open();
    t->RecordGet(TopRecord);
    t->RecordGet(NextRecord);
    t->MemoGet(t->FieldGet("NOTES"));
    t->TableClose();
  }
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), dbf);
  EXPECT_EQ(ReadFileBytes(Base() + ".DBT"), dbt);
  // Equal bytes alone would not show a rewrite with the same content; a mutation count of 0 rules
  // that out too.
  EXPECT_EQ(env.Mutations, 0);
}

TEST_F(TableOpenClose, CloseAfterWriteStampsTodayCountAndEndMarker) {
  struct Case {
    CalendarDate today;
    uint8_t year;
  } cases[] = {{{2026, 12, 20}, 126}, {{2000, 1, 5}, 100}, {{1999, 7, 31}, 99}};
  // The table is written afresh in each round, so each one starts from three records and the
  // untouched header bytes can be compared with the fixture's.
  for (const Case& c : cases) {
    People().Write(Base() + ".DBF");
    machine->Date = c.today;
    auto t = Open();
    t->RecordGet(1);
    t->RecordPut(1);
    t->RecordAppend();
    t->TableClose();
    const std::string bytes = ReadFileBytes(Base() + ".DBF");
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x03);
    // The year byte counts from 1900, so 2026 is stored as 126 and 2000 as 100, not as 0.
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), c.year);
    EXPECT_EQ(bytes[2], c.today.Month);
    EXPECT_EQ(bytes[3], c.today.Day);
    // The count is four bytes, low byte first: the three records and the appended one give 4,
    // followed by three zero bytes.
    EXPECT_EQ(bytes[4], 4);
    EXPECT_EQ(bytes.substr(5, 3), std::string(3, '\0'));
    // The records end at 161 + 4 * 25 = 261, so the end marker is byte 261 and the file is 262
    // bytes long.
    const std::size_t end = static_cast<std::size_t>(t->HeaderLength + 4 * t->RecordLength);
    ASSERT_EQ(bytes.size(), end + 1);
    EXPECT_EQ(bytes[end], '\x1A');
    // Bytes 8 to 31 as they were.
    EXPECT_EQ(bytes.substr(8, 24), People().Bytes().substr(8, 24));
  }
}

TEST_F(TableOpenClose, OpenTwiceChangesNothingAndCloseTwiceIsHarmless) {
  People().Write(Base() + ".DBF");
  auto t = Open();
  t->RecordGet(2);
  t->TableOpen();
  // Opening an open table must not reset the position; only the open after a real close starts
  // again at record 0.
  EXPECT_EQ(t->RecordNumber, 2);
  t->TableClose();
  t->TableClose();
  EXPECT_EQ(t->FileState, 0);
  t->TableOpen();
  EXPECT_EQ(t->FileState, 1);
  EXPECT_EQ(t->RecordNumber, 0);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(TableOpenClose, NameResolvesCaseInsensitivelyAndBackslashesAreSlashes) {
  DbfFixture f = People();
  f.Version = 0x83;
  f.Fields.push_back({"NOTES", 'M', 10});
  f.Records = {f.Row({"Ann", "", "", "", "1"})};
  // The two files differ in case from each other and from the name asked for, so the data file and
  // the memo file each have to be found without regard to case.
  f.Write(dir.Path("people.dbf"));
  WriteDbt(dir.Path("People.Dbt"), {MemoBytes({"found"})});
  std::string name = dir.Path("PEOPLE");
  for (char& c : name)
    if (c == '/') c = '\\';
  auto t = std::make_unique<dBaseFile>(name);
  t->TableOpen();
  EXPECT_FALSE(t->Refused);
  t->RecordGet(1);
  t->MemoGet(t->FieldGet("NOTES"));
  ASSERT_NE(t->MemoText.FirstLine, nullptr);
  EXPECT_EQ(t->MemoText.FirstLine->Text, "found");
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(TableOpenClose, OtherVersionBytesAreRefusedWith157NamingTheFormat) {
  struct Case {
    uint8_t version;
    const char* named;  // null: no known format
  } cases[] = {{0x43, "a dBase IV SQL table (version byte 43h)"},
               {0xCB, "a dBase IV SQL table with memo (version byte CBh)"},
               {0x8E, "a dBase IV SQL table (version byte 8Eh)"},
               {0x05, "a dBase 5 table (version byte 05h)"},
               {0x02, "a FoxBase table (version byte 02h)"},
               {0x00, nullptr}};
  for (const Case& c : cases) {
    DbfFixture other = People();
    other.Version = c.version;
    other.Write(Base() + ".DBF");
    errors.Clear();
    dBaseFile refused(Base());
    ASSERT_EQ(errors.Errors.size(), 1u);
    EXPECT_EQ(errors.Errors[0].Code, 157);
    // For a known version the whole text is compared, with the format's name after a colon. For
    // 00h only the plain text is expected, cut to 80 characters.
    const std::string text = Base() + ".DBF not a dBase III file";
    EXPECT_EQ(errors.Errors[0].Text, c.named ? text + ": " + c.named : text.substr(0, 80));
  }
  // The refusals in the loop have left their endings in the list; without this the check for
  // exactly one ending would fail.
  env.Endings.clear();
  DbfFixture f = People();
  f.Version = 0x43;
  f.Write(Base() + ".DBF");
  errors.Clear();
  dBaseFile t(Base());
  ASSERT_EQ(errors.Errors.size(), 1u);
  EXPECT_EQ(errors.Errors[0].Code, 157);
  EXPECT_TRUE(t.Refused);
  EXPECT_EQ(env.Endings, std::vector<int>{1});
  // A refused table stays closed even when TableOpen is called on it afterwards.
  t.TableOpen();
  EXPECT_EQ(t.FileState, 0);
}

TEST_F(TableOpenClose, MissingDataFileIsReportedThenRefused) {
  dBaseFile t(Base("absent"));
  // The missing file is reported first, with code 2 and its path, and the refusal as no dBase III
  // file comes last. Other reports between the two are allowed.
  ASSERT_GE(errors.Errors.size(), 2u);
  EXPECT_EQ(errors.Errors[0].Code, 2);
  EXPECT_EQ(errors.Errors[0].Text, Base("absent") + ".DBF");
  EXPECT_EQ(errors.Errors.back().Code, 157);
  EXPECT_TRUE(t.Refused);
}

TEST_F(TableOpenClose, MissingDirectoryIsPathNotFound) {
  dBaseFile t(dir.Path("nodir/people"));
  ASSERT_FALSE(errors.Errors.empty());
  // A missing directory gives code 3, where a missing file in an existing directory gives 2.
  EXPECT_EQ(errors.Errors[0].Code, 3);
}

TEST_F(TableOpenClose, ReadOnlyTableCanBeReadButWritesAreReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write every file";
  People().Write(Base() + ".DBF");
  ::chmod((Base() + ".DBF").c_str(), 0444);
  // Opening and reading a write-protected file must stay silent; only the RecordPut below brings
  // the report with code 5.
  auto t = Open();
  t->RecordGet(1);
  EXPECT_EQ(t->FieldGet("NAME"), "Ann       ");
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  t->RecordPut(1);
  EXPECT_TRUE(errors.Has(5)) << errors.Describe();
}

TEST_F(TableOpenClose, IndexAttachWithoutOpenableIndexesLeavesPhysicalOrder) {
  People().Write(Base() + ".DBF");
  auto t = Open();
  // Empty lists, lists of separators only and names without an index file must all end the same
  // way: no active index and an empty first slot.
  for (const char* names : {"", "   ", " , ,", "missing", "one two,three"}) {
    t->IndexAttach(names);
    EXPECT_FALSE(t->IndexActive) << names;
    EXPECT_EQ(t->IndexList[0], nullptr) << names;
  }
  t->RecordGet(TopRecord);
  t->RecordGet(NextRecord);
  // Physical order goes from record 1 to 2 although record 2 is marked deleted: moving on does not
  // skip deleted records here.
  EXPECT_EQ(t->RecordNumber, 2);
}

}  // namespace
