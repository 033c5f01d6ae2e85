// Building an index from a table: progress reports, refused expressions, key
// forms of character, numeric and date indexes, and the attached result.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "IndexTestTable.h"

namespace {

using Report = std::array<int32_t, 3>;

// Each row holds NAME, CITY, BORN, SALARY and a logical value. The rows carry the edge cases the
// tests below count on: Ann twice for equal keys, an empty date in record 2, an empty number in
// record 3, and a name starting with byte 81h in record 5.
const std::vector<std::vector<std::string>> Rows = {
    {"Cid", "Rome", "19910101", "5", "T"},   {"Ann", "Oslo", "", "-1.5", "F"},
    {"Bob", "Bern", "19900615", "", "T"},    {"Ann", "Agra", "19910101", "5", "F"},
    {"\x81ve", "Zug", "20000229", "100", "T"}};

TEST_F(IndexTableTest, BuildReportsProgressAndAttachesTheIndex) {
  MakeTable(Rows, {false, true});
  t->IndexAttach("");
  t->IndexOn(Base("byname"), "NAME");
  // An opening report, one for each of the five records, then a closing report of zeros. The tests
  // of builds that index nothing expect just the first and the last.
  EXPECT_EQ(t->Progress, (std::vector<Report>{{-1, 1, 5}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {1, 5, 0}, {0, 0, 0}}));
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  ASSERT_TRUE(t->IndexActive);
  ASSERT_NE(t->IndexList[0], nullptr);
  EXPECT_EQ(t->IndexList[1], nullptr);
  EXPECT_EQ(Master().KeyExpression, "NAME");
  EXPECT_EQ(t->RecordNumber, 2);  // the first in key order, read at the end
  // Equal keys in record order; the deleted record is indexed like the others;
  // bytes from 80h come last.
  const auto check = Check("byname");
  ASSERT_EQ(check.Problems, "");
  // Ann (2), Ann (4), Bob (3), Cid (1), then the 81h name (5), which would come first if bytes
  // were compared as signed.
  EXPECT_EQ(Records(check), (std::vector<int32_t>{2, 4, 3, 1, 5}));
  EXPECT_EQ(Navigation(), (std::vector<int32_t>{2, 4, 3, 1, 5}));
  t->TableClose();
}

TEST_F(IndexTableTest, EmptyExpressionClosesEveryIndexAndBuildsNone) {
  MakeTable(Rows);
  t->IndexOn(Base("a"), "NAME");
  t->IndexOn(Base("b"), "CITY");
  t->IndexAttach(Base("a") + " " + Base("b"));
  // Two open indexes are needed here, so that the loop below shows more than the master being
  // closed.
  ASSERT_NE(t->IndexList[1], nullptr);
  // The builds of a and b have left their own reports, which would spoil the exact comparison
  // below.
  t->Progress.clear();
  t->IndexOn(Base("c"), "");
  EXPECT_EQ(t->Progress, (std::vector<Report>{{-1, 1, 5}, {0, 0, 0}}));
  EXPECT_FALSE(t->IndexActive);
  for (const auto& slot : t->IndexList) EXPECT_EQ(slot, nullptr);
  EXPECT_FALSE(FileIsThere(Base("c") + ".NDX"));
  // With no index active the walk falls back to record order.
  EXPECT_EQ(Navigation(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  t->TableClose();
}

TEST_F(IndexTableTest, ExpressionNamingNoFieldIsReportedAndBuildsNone) {
  MakeTable(Rows);
  struct Case {
    const char* Expression;
    const char* Report;
  };
  // Columns count from 1: in NAME+FOO the F is the sixth character, and UPPER(NAME has ten, so its
  // missing parenthesis is reported one past the end, at 11.
  for (const Case& c : {Case{"NAME+FOO", "column 6: FOO is no field of the table"},
                        Case{"UPPER(NAM)", "column 7: NAM is no field of the table"},
                        Case{"UPPER(NAME", "column 11: the expression ends where \")\" is wanted"}}) {
    errors.Clear();
    t->Progress.clear();
    t->IndexOn(Base("x"), c.Expression);
    ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
    EXPECT_EQ(errors.Errors[0].Code, 601);
    EXPECT_EQ(errors.Errors[0].Text, c.Report);
    // No report for a record comes between the two, so the expression is refused before the
    // records are gone through.
    EXPECT_EQ(t->Progress, (std::vector<Report>{{-1, 1, 5}, {0, 0, 0}}));
    EXPECT_FALSE(t->IndexActive);
    EXPECT_EQ(t->IndexList[0], nullptr);
  }
  t->TableClose();
}

TEST_F(IndexTableTest, EmptyTableGivesAnEmptyActiveIndex) {
  MakeTable({});
  t->IndexOn(Base("e"), "NAME");
  // Two pages of 512 bytes: the header and one empty root leaf.
  EXPECT_EQ(ReadFileBytes(Base("e") + ".NDX").size(), 1024u);
  EXPECT_TRUE(t->IndexActive);
  t->RecordGet(TopRecord);
  EXPECT_TRUE(t->AtEnd);
  // A skip in an index without entries moves by 0 and marks the boundary.
  EXPECT_EQ(Ndx_Skip(Master(), NextRecord), 0);
  EXPECT_TRUE(Master().AtBoundary);
  t->TableClose();
}

TEST_F(IndexTableTest, ExistingIndexFileIsWrittenAnew) {
  MakeTable(Rows);
  // The old content is no index and is longer than the new file, so leftovers of it would show.
  WriteFileBytes(Base("old") + ".NDX", std::string(5000, '\x7f'));
  t->IndexOn(Base("old"), "CITY");
  const auto check = Check("old");
  ASSERT_EQ(check.Problems, "");
  // The header and one leaf; the 5000 old bytes would fill nearly ten pages.
  EXPECT_EQ(check.FilePages, 2);
  // Agra, Bern, Oslo, Rome, Zug.
  EXPECT_EQ(Records(check), (std::vector<int32_t>{4, 3, 2, 1, 5}));
  t->TableClose();
}

TEST_F(IndexTableTest, NumericIndexTakesAnEmptyFieldAsZeroSilently) {
  MakeTable(Rows);
  t->IndexOn(Base("pay"), "SALARY");
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  const auto check = Check("pay");
  ASSERT_EQ(check.Problems, "");
  EXPECT_EQ(check.KeyType, 1);
  EXPECT_EQ(check.KeyLength, 8);
  // Ordered as numbers: -1.5 (2), the empty field as 0 (3), 5 (1), 5 (4), 100 (5).
  EXPECT_EQ(Records(check), (std::vector<int32_t>{2, 3, 1, 4, 5}));
  std::vector<double> values;
  for (const auto& e : check.Entries) values.push_back(NdxKeyValue(e.Key));
  EXPECT_EQ(values, (std::vector<double>{-1.5, 0, 5, 5, 100}));
  t->TableClose();
}

// Appends and the pack's rebuild keep a numeric index of blank numbers
// without a word per record: each blank is the key 0.
TEST_F(IndexTableTest, BlankNumbersAreKeptInANumericIndexWithoutReports) {
  // Record 3, the one with the empty SALARY, is marked deleted, so the pack drops it and the zeros
  // counted at the end all come from the appended records.
  MakeTable(Rows, {false, false, true});
  t->IndexOn(Base("pay"), "SALARY");
  for (int i = 0; i < 3; ++i) {
    t->RecordBlank();
    // Only NAME is filled, so SALARY stays blank in each appended record.
    t->FieldPutN(1, "New");
    t->RecordAppend();
  }
  t->TablePack();
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  t->IndexOn(Base("pay"), "SALARY");  // the pack leaves the indexes to be built anew
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  const auto check = Check("pay");
  ASSERT_EQ(check.Problems, "");
  std::vector<double> values;
  for (const auto& e : check.Entries) values.push_back(NdxKeyValue(e.Key));
  // Five records less the packed one plus three appended make seven keys.
  EXPECT_EQ(values, (std::vector<double>{-1.5, 0, 0, 0, 5, 5, 100}));
  t->TableClose();
}

TEST_F(IndexTableTest, DateIndexHoldsDayNumbersWithEmptyDatesFirst) {
  MakeTable(Rows);
  t->IndexOn(Base("born"), "born");
  const auto check = Check("born");
  ASSERT_EQ(check.Problems, "");
  EXPECT_EQ(check.KeyType, 1);
  EXPECT_EQ(check.Expression, "born");
  std::vector<double> values;
  for (const auto& e : check.Entries) values.push_back(NdxKeyValue(e.Key));
  // Julian day numbers, with -1 for the empty date: 19900615 is 2448058, and 19910101 is 2448258
  // for both records 1 and 4.
  EXPECT_EQ(values, (std::vector<double>{-1, 2448058, 2448258, 2448258, 2451604}));
  EXPECT_EQ(Records(check), (std::vector<int32_t>{2, 3, 1, 4, 5}));
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  // A record written later gets its day number too.
  t->RecordGet(2);
  t->FieldPutN(3, "19891231");
  t->RecordPut(2);
  const auto after = Check("born");
  // The order cannot show the update: 19891231 is still the earliest date, so record 2 stays
  // first. Its key, changed from -1 to 2447892, does.
  EXPECT_EQ(Records(after), (std::vector<int32_t>{2, 3, 1, 4, 5}));
  EXPECT_EQ(NdxKeyValue(after.Entries[0].Key), 2447892);
  t->TableClose();
}

TEST_F(IndexTableTest, CharacterThenDateGivesEightDigitDateText) {
  MakeTable(Rows);
  t->IndexOn(Base("nb"), "NAME + BORN ");
  ASSERT_TRUE(t->IndexActive) << errors.Describe();
  // The open index has the trailing blank trimmed from its expression, while the file keeps the
  // text as it was given, as checked below.
  EXPECT_EQ(Master().KeyExpression, "NAME + BORN");
  const auto check = Check("nb");
  ASSERT_EQ(check.Problems, "");
  EXPECT_EQ(check.KeyType, 0);
  // Ten characters of NAME and eight of the date.
  EXPECT_EQ(check.KeyLength, 18);
  ASSERT_EQ(check.Entries.size(), 5u);
  // The empty date of record 2 becomes eight spaces, which sort before any digit, so it precedes
  // the other Ann.
  EXPECT_EQ(check.Entries[0].Key, "Ann               ");
  EXPECT_EQ(check.Entries[1].Key, "Ann       19910101");
  EXPECT_EQ(check.Expression, "NAME + BORN ");
  t->TableClose();
}

TEST_F(IndexTableTest, BuiltIndexIsAttachedAgainByName) {
  MakeTable(Rows);
  t->IndexOn(Base("byname"), "NAME");
  t->IndexAttach(Base("byname"));
  ASSERT_TRUE(t->IndexActive);
  EXPECT_EQ(Master().KeyExpression, "NAME");
  EXPECT_EQ(Navigation(), (std::vector<int32_t>{2, 4, 3, 1, 5}));
  t->TableClose();
}

// The index file is written only where a regular file may be: a name that
// leads to the table's own data file, a FIFO or a read-only file is refused
// with what stands there, and nothing there is touched.
TEST_F(IndexTableTest, BuildIsRefusedWhereNoIndexFileMayGo) {
  MakeTable(Rows);
  const std::string table = ReadFileBytes(Base() + ".DBF");
  // The link's target is relative, so it resolves within the folder of the link, where the table
  // lies.
  ASSERT_EQ(::symlink("people.DBF", (Base("own") + ".NDX").c_str()), 0);
  // Opening a FIFO for writing normally waits for a reader, so a build that opened it before
  // checking its kind could hang here.
  ASSERT_EQ(::mkfifo((Base("pipe") + ".NDX").c_str(), 0644), 0);
  WriteFileBytes(Base("ro") + ".NDX", "kept");
  ASSERT_EQ(::chmod((Base("ro") + ".NDX").c_str(), 0444), 0);
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"own", "own.NDX: not written: it is people.DBF, a file of the open table"},
      {"pipe", "pipe.NDX: not written: it is a FIFO, and this output needs a regular file"},
      {"ro", "ro.NDX: not written: it is read-only"},
  };
  for (const auto& c : cases) {
    errors.Clear();
    t->IndexOn(Base(c.name), "NAME");
    ASSERT_EQ(errors.Errors.size(), 1u) << c.name << ": " << errors.Describe();
    EXPECT_EQ(errors.Errors[0].Code, 5) << c.name;
    EXPECT_EQ(errors.Errors[0].Text, c.text);
    EXPECT_FALSE(t->IndexActive) << c.name;
  }
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), table);
  EXPECT_EQ(ReadFileBytes(Base("ro") + ".NDX"), "kept");
  struct stat st;
  // lstat looks at the directory entry itself, so a regular file renamed over the FIFO would be
  // noticed.
  ASSERT_EQ(::lstat((Base("pipe") + ".NDX").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  t->TableClose();
}

}  // namespace
