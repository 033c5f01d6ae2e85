// New empty tables from a field list: the structure text, the format's
// limits, the bytes written, what the table object and the outside readers
// make of them, and that nothing existing is touched and nothing half-made
// is left behind.
#include "support/OutsideReaders.h"
#include "support/TableTestBase.h"
#include "table/TableCodePage.h"
#include "table/TableCreate.h"
#include "util/Bytes.h"

namespace {

class TableCreateTest : public TableTestBase {
 protected:
  // Only for texts that should parse: a refused one fails the test here, and the list comes back
  // empty.
  std::vector<FieldDefinition> Parsed(const std::string& Text) {
    std::vector<FieldDefinition> fields;
    std::string problem;
    EXPECT_TRUE(ParseFieldList(Text, fields, problem)) << problem;
    return fields;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names = TheFileEnv().ListDirectory(dir.Dir());
    // A directory listing has no fixed order, so the names are sorted. Comparing the full list
    // also catches work files left behind.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Covers each of the five types, a type letter and a name in lower case, and a C without a width.
const char* const AllTypes = "NAME C(30), AGE N(3,0), BORN D, ACTIVE L, NOTES M, price n(8,2), CODE C";

TEST_F(TableCreateTest, StructureTextIsRead) {
  const std::vector<FieldDefinition> f = Parsed(AllTypes);
  ASSERT_EQ(f.size(), 7u);
  // The parser keeps what was written: D, L and M without a width stay at 0 and price stays in
  // lower case. Only C gets a width here, 10.
  const struct {
    const char* name;
    char type;
    int length, decimals;
  } want[] = {{"NAME", 'C', 30, 0}, {"AGE", 'N', 3, 0},   {"BORN", 'D', 0, 0},  {"ACTIVE", 'L', 0, 0},
              {"NOTES", 'M', 0, 0}, {"price", 'N', 8, 2}, {"CODE", 'C', 10, 0}};
  for (std::size_t i = 0; i < f.size(); ++i) {
    EXPECT_EQ(f[i].Name, want[i].name);
    EXPECT_EQ(f[i].Type, want[i].type) << want[i].name;
    EXPECT_EQ(f[i].Length, want[i].length) << want[i].name;
    EXPECT_EQ(f[i].Decimals, want[i].decimals) << want[i].name;
  }
  EXPECT_EQ(Parsed("A N(5)")[0].Length, 5);
  EXPECT_EQ(Parsed("  A   C ( 4 ) ")[0].Length, 4);
}

TEST_F(TableCreateTest, UnreadableStructureTextsSayWhere) {
  // Fields are counted from 1, and the name is added once it has been read. A comma at the end
  // announces another field, hence the complaint about field 2.
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"NAME", "field 1: NAME: no type (C, N, D, L or M)"},
      {"NAME C(30),", "field 2: no field description"},
      {"A C(30), B C(x)", "field 2: B: \"(x)\" is not a width in parentheses, as in C(30) or N(8,2)"},
      {"A N(8,2", "field 1: A: \"(8,2\" is not a width in parentheses, as in C(30) or N(8,2)"},
      {"A N(8,)", "field 1: A: \"(8,)\" is not a width in parentheses, as in C(30) or N(8,2)"},
      {"A Cx", "field 1: A: \"x\" is not a width in parentheses, as in C(30) or N(8,2)"},
  };
  for (const auto& c : cases) {
    std::vector<FieldDefinition> fields;
    std::string problem;
    EXPECT_FALSE(ParseFieldList(c.text, fields, problem)) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
    // Nothing is handed back on failure, even if earlier fields were good, as A C(30) is before
    // the faulty B.
    EXPECT_TRUE(fields.empty());
  }
}

TEST_F(TableCreateTest, LimitsOfTheFormatAreChecked) {
  // N with decimals needs room for a digit and the point: N(3,1) fits because 1 is at most 3 - 2,
  // and N(3,2) does not. N(19,16) would pass that rule and fails on the limit of 15 decimals
  // instead. N(1) has no decimals, so the rule does not touch it.
  const struct {
    const char* text;
    const char* problem;  // empty: accepted
  } cases[] = {
      {"A C(254), B N(19,15), C N(1), D D(8), E L(1), F M(10)", ""},
      {"ABCDEFGHIJ C(1), A_1 C(1), z9 C(1)", ""},
      {"A N(3,1)", ""},
      {"A C(255)", "A: C width 255 is not from 1 to 254"},
      {"A C(0)", "A: C width 0 is not from 1 to 254"},
      {"A C(5,1)", "A: C has no decimals"},
      {"A N(20)", "A: N width 20 is more than 19"},
      {"A N(0)", "A: N width 0 is less than 1"},
      {"A N(19,16)", "A: 16 decimals are more than 15"},
      {"A N(3,2)", "A: N(3,2) leaves no room for a digit and the point (decimals at most the width less 2)"},
      {"A D(10)", "A: D has width 8, not 10"},
      {"A L(1,1)", "A: L has no decimals"},
      {"A M(4)", "A: M has width 10, not 4"},
      {"A F(8,2)", "A: type \"F\" is not a dBase III type (C, N, D, L or M)"},
      {"ABCDEFGHIJK C(1)", "ABCDEFGHIJK: a name has at most 10 characters"},
      {"1A C(1)", "1A: a name begins with a letter"},
      {"_A C(1)", "_A: a name begins with a letter"},
      {"A-B C(1)", "A-B: a name has only letters, digits and \"_\""},
      {"NAME C(1), name C(2)", "name: two fields of that name"},
  };
  for (const auto& c : cases) {
    std::vector<FieldDefinition> fields;
    std::string problem;
    // Every text here must parse, even C(255) or the type F: the parser judges only the form,
    // CheckFieldList the limits.
    ASSERT_TRUE(ParseFieldList(c.text, fields, problem)) << c.text << ": " << problem;
    EXPECT_EQ(CheckFieldList(fields), c.problem) << c.text;
  }
  EXPECT_EQ(CheckFieldList({}), "a table needs at least one field");
  std::vector<FieldDefinition> many;
  // One byte per field keeps the records at 130 bytes, so only the number of fields can be the
  // reason for refusal.
  for (int i = 0; i < 129; ++i) many.push_back({"F" + std::to_string(i), 'C', 1, 0});
  EXPECT_EQ(CheckFieldList(many), "129 fields: a dBase III table has at most 128");
  many.pop_back();
  EXPECT_EQ(CheckFieldList(many), "");
  // 15 fields of 254 and one of 189: 3999 bytes and the flag is the limit.
  std::vector<FieldDefinition> wide;
  for (int i = 0; i < 15; ++i) wide.push_back({"W" + std::to_string(i), 'C', 254, 0});
  wide.push_back({"LAST", 'C', 189, 0});
  EXPECT_EQ(CheckFieldList(wide), "");
  // 15 times 254 is 3810, and 190 more with the flag byte makes 4001.
  wide.back().Length = 190;
  EXPECT_EQ(CheckFieldList(wide),
            "records of 4001 bytes: a dBase III record has at most 4000 (the deletion flag included)");
}

TEST_F(TableCreateTest, LanguageDriverOfCodePages) {
  EXPECT_EQ(LanguageDriverFor("CP437"), 0x01);
  EXPECT_EQ(LanguageDriverFor("437"), 0x01);
  EXPECT_EQ(LanguageDriverFor("cp850"), 0x02);
  // Both 03h and 57h are read as CP1252; 03h is the one written for it.
  EXPECT_EQ(LanguageDriverFor("CP1252"), 0x03);
  EXPECT_EQ(LanguageDriverFor("WINDOWS-1252"), 0x03);
  EXPECT_EQ(LanguageDriverFor("IBM866"), 0x26);
  EXPECT_EQ(LanguageDriverFor("CP1251"), 0xC9);
  // No driver byte stands for UTF-8, so 0 is returned, which reads back as no page at all.
  EXPECT_EQ(LanguageDriverFor("UTF-8"), 0x00);
  // Each byte read back names the page it was written for.
  for (const char* page : {"CP437", "CP850", "CP852", "CP865", "CP866", "CP1250", "CP1251", "CP1252"})
    EXPECT_EQ(LanguageDriverPage(LanguageDriverFor(page)), page);
}

TEST_F(TableCreateTest, BytesOfTheNewTable) {
  // The driver byte is passed as a number and stored as it is, so 57h must appear at offset 29.
  const TableCreateResult made = TableCreate(Base(), Parsed("name C(30), AGE N(5,2), NOTES M"), 0x57);
  ASSERT_TRUE(made.Created) << made.Problem;
  EXPECT_EQ(made.DataPath, Base() + ".DBF");
  EXPECT_EQ(made.MemoPath, Base() + ".DBT");
  const std::string dbf = ReadFileBytes(Base() + ".DBF");
  // 32 bytes of header, 32 for each of the three fields and the closing 0Dh make 129. With no
  // records, the end marker follows at once and the file has 130 bytes.
  const int headerLength = 32 + 3 * 32 + 1;
  ASSERT_EQ(dbf.size(), static_cast<std::size_t>(headerLength + 1));
  const auto* b = reinterpret_cast<const uint8_t*>(dbf.data());
  EXPECT_EQ(b[0], 0x83);
  const CalendarDate today = machine->Today();
  // The year is kept in one byte as the years since 1900.
  EXPECT_EQ(b[1], today.Year - 1900);
  EXPECT_EQ(b[2], today.Month);
  EXPECT_EQ(b[3], today.Day);
  EXPECT_EQ(GetLE32(b + 4), 0u);
  EXPECT_EQ(GetLE16(b + 8), headerLength);
  // The deletion flag counts as the first byte: 1 + 30 + 5 + 10 = 46.
  EXPECT_EQ(GetLE16(b + 10), 1 + 30 + 5 + 10);
  EXPECT_EQ(b[29], 0x57);
  for (int i : {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 31}) EXPECT_EQ(b[i], 0) << i;
  // The length is given because the literal contains zero bytes, at the first of which a plain
  // string would end. The name was written in lower case and is stored in capitals.
  EXPECT_EQ(dbf.substr(32, 11), std::string("NAME\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(dbf.substr(32 + 11, 1), "C");
  EXPECT_EQ(b[32 + 16], 30);
  EXPECT_EQ(dbf.substr(64, 12), std::string("AGE\0\0\0\0\0\0\0\0N", 12));
  EXPECT_EQ(b[64 + 16], 5);
  EXPECT_EQ(b[64 + 17], 2);
  EXPECT_EQ(dbf.substr(96, 12), std::string("NOTES\0\0\0\0\0\0M", 12));
  EXPECT_EQ(b[96 + 16], 10);
  EXPECT_EQ(b[headerLength - 1], 0x0D);
  EXPECT_EQ(b[headerLength], 0x1A);
  // The memo file starts as its header block alone, which names block 1 as the next free one.
  std::string block(512, '\0');
  block[0] = 1;
  EXPECT_EQ(ReadFileBytes(Base() + ".DBT"), block);
  // No work file stays.
  EXPECT_EQ(Files(), (std::vector<std::string>{"people.DBF", "people.DBT"}));
}

TEST_F(TableCreateTest, TableWithoutMemoHasNoDbtAndLowerCaseExtensionCarriesOver) {
  // The memo file's extension follows the case of the table's: .dbf leads to .dbt.
  const TableCreateResult made = TableCreate(Base(), Parsed("A C(3)"), 0, ".dbf");
  ASSERT_TRUE(made.Created) << made.Problem;
  EXPECT_EQ(made.MemoPath, "");
  EXPECT_EQ(ReadFileBytes(Base() + ".dbf")[0], 0x03);
  ASSERT_TRUE(TableCreate(Base("other"), Parsed("N M"), 0, ".dbf").Created);
  EXPECT_EQ(Files(), (std::vector<std::string>{"other.dbf", "other.dbt", "people.dbf"}));
}

TEST_F(TableCreateTest, NewTableOpensTakesARecordAndAMemo) {
  ASSERT_TRUE(TableCreate(Base(), Parsed(AllTypes), 0x01).Created);
  {
    auto t = Open();
    ASSERT_FALSE(t->Refused);
    EXPECT_EQ(t->RecordCount, 0);
    EXPECT_EQ(t->FieldCount, 7);
    // FieldNames counts from 0 while FieldPutN and FieldGetN count from 1: PRICE is the sixth
    // field here, and field 5 below is NOTES.
    EXPECT_EQ(t->FieldNames[5], "PRICE");
    t->RecordBlank();
    t->FieldPutN(1, "Ann");
    t->NumberPutN(2, 42);
    t->FieldPutN(3, "19991231");
    t->FieldPutN(4, "T");
    t->MemoGet(t->FieldGetN(5));
    t->MemoText.NewLine(t->MemoText.LineWidth);
    t->MemoText.CurrentLine->Text = "a memo";
    // MemoPut returns the block number as the field's text, so it has to run before RecordAppend
    // or the stored record would have no pointer to its memo.
    t->FieldPutN(5, t->MemoPut());
    t->RecordAppend();
    t->TableClose();
  }
  auto t = Open();
  EXPECT_EQ(t->RecordCount, 1);
  t->RecordGet(1);
  EXPECT_EQ(t->FieldGet("NAME").substr(0, 4), "Ann ");
  // Numbers are set to the right of the field's width of 3.
  EXPECT_EQ(t->FieldGet("AGE"), " 42");
  EXPECT_EQ(t->FieldGet("NOTES"), "         1");
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(TableCreateTest, ExistingFilesAreNeverTouched) {
  WriteFileBytes(Base() + ".dbf", "mine");
  // The existing file ends in .dbf and the new one would end in .DBF. They count as the same
  // table, so the creation is refused even where the file system would keep both.
  TableCreateResult made = TableCreate(Base(), Parsed("A C(3)"));
  EXPECT_FALSE(made.Created);
  EXPECT_EQ(made.Problem, "people.DBF already exists");
  // A stray memo file blocks a table with memo fields, and the DBF taken
  // before it is seen is given back.
  WriteFileBytes(Base("memo") + ".DBT", "old memo");
  made = TableCreate(Base("memo"), Parsed("A M"));
  EXPECT_EQ(made.Problem, "memo.DBT already exists");
  EXPECT_EQ(Files(), (std::vector<std::string>{"memo.DBT", "people.dbf"}));
  EXPECT_EQ(ReadFileBytes(Base() + ".dbf"), "mine");
  EXPECT_EQ(ReadFileBytes(Base("memo") + ".DBT"), "old memo");
  // A bad structure makes nothing.
  made = TableCreate(Base("bad"), Parsed("A C(300)"));
  EXPECT_EQ(made.Problem, "A: C width 300 is not from 1 to 254");
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(TableCreateTest, FailureAtAnyStepLeavesNothing) {
  // Every change the creation makes, failed in turn: nothing of the table
  // stays, and the message names the file.
  for (int k = 1;; ++k) {
    FaultFileEnv faults;
    faults.FailAt(k);
    const TableCreateResult made = TableCreate(Base(), Parsed("A C(3), B M"));
    if (made.Created) {
      // At least four changes must have been failed before a creation succeeds; otherwise the loop
      // would have proved little.
      EXPECT_GT(k, 4);
      break;
    }
    EXPECT_NE(made.Problem.find("cannot be created, error 101"), std::string::npos) << k << ": " << made.Problem;
    // The next round relies on this too, since a leftover file would make the creation fail as
    // already existing.
    EXPECT_EQ(Files(), std::vector<std::string>{}) << k;
  }
}

TEST_F(TableCreateTest, CrashLeavesNoTableThatLooksWhole) {
  // An interruption at any change: either the table is whole, or its DBF
  // is missing or empty (refused at open, never taken for a table).
  for (int k = 1;; ++k) {
    bool done = false;
    {
      FaultFileEnv faults;
      faults.CrashAt(k);
      TableCreate(Base(), Parsed("A C(3), B M"));
      done = !faults.Crashed;
    }
    // A missing DBF is treated like an empty one, as neither can be taken for a table.
    const std::string dbf = FileIsThere(Base() + ".DBF") ? ReadFileBytes(Base() + ".DBF") : std::string();
    if (!dbf.empty()) {
      EXPECT_EQ(dbf.size(), 32u + 2 * 32 + 1 + 1) << k;
      // Once the DBF has any content, the memo file must be complete, so the memo block has to be
      // written before the DBF gets its bytes.
      EXPECT_EQ(ReadFileBytes(Base() + ".DBT").size(), 512u) << k;
    }
    // Leftovers of an interruption would block the next round's creation, so they are removed. The
    // end of the loop is tested only afterwards, so the uninterrupted run is checked and cleaned
    // up as well.
    for (const std::string& name : Files()) TheFileEnv().Remove(dir.Path(name));
    if (done) break;
  }
}

TEST_F(TableCreateTest, OutsideReadersReadTheNewTable) {
  // The two readers are Python packages that may not be installed; the test is then skipped and
  // does not fail.
  if (!OutsideReaders::Available()) GTEST_SKIP() << "python3-dbf or python3-dbfread is missing";
  ASSERT_TRUE(TableCreate(Base(), Parsed(AllTypes), 0x03).Created);
  for (const char* reader : {"dbfread", "dbf"}) {
    const OutsideReaders::Contents c = OutsideReaders::Read(reader, Base() + ".DBF");
    ASSERT_TRUE(c.ok) << reader << ": " << c.error;
    // A reader may accept a doubtful header and only warn, so warnings count as failures too.
    EXPECT_TRUE(c.warnings.empty()) << reader << ": " << c.warnings.front();
    EXPECT_EQ(c.fields, (std::vector<std::string>{"NAME", "AGE", "BORN", "ACTIVE", "NOTES", "PRICE", "CODE"}))
        << reader;
    EXPECT_TRUE(c.live.empty());
  }
}

}  // namespace
