// --import of hostile files, into a new table (--create) and into one that
// exists: a key twice, a row with a problem that brings keys of its own,
// only malformed rows, headers of too many columns, too many bytes or a
// name too long. Each is refused with its message, and nothing is made or
// changed; a wide header within the bounds is read. And the structure
// chosen for letters that look like logicals.
#include <filesystem>
#include <string>
#include <vector>

#include "app/DataCommands.h"
#include "app/ImportSource.h"
#include "support/TableTestBase.h"
#include "table/TableCreate.h"

namespace {

class ImportHostileTest : public TableTestBase {
 protected:
  // File (holding Text) imported into Table; the exit status, what went to
  // standard output and standard error.
  int Import(const std::string& Text, const std::string& File, const std::string& Table, bool Create,
             std::string& Out, std::string& Err, bool IgnoreExtra = false) {
    WriteFileBytes(dir.Path(File), Text);
    DataCommand c;
    c.What = DataCommand::Kind::Import;
    c.File = dir.Path(File);
    c.Table = Base(Table);
    c.CreateTable = Create;
    c.IgnoreExtra = IgnoreExtra;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = RunDataCommand(c);
    Out = testing::internal::GetCapturedStdout();
    Err = testing::internal::GetCapturedStderr();
    return code;
  }
  bool Exists(const std::string& Name) const { return std::filesystem::exists(dir.Path(Name)); }
};

std::string Header(std::size_t Columns, const std::string& Prefix = "c") {
  std::string h;
  for (std::size_t c = 0; c < Columns; ++c) h += (c ? "," : "") + Prefix + std::to_string(c);
  return h + "\n";
}

TEST_F(ImportHostileTest, HostileFilesAreRefusedWithTheirMessage) {
  const struct {
    const char* what;
    std::string text;
    const char* file;
    std::string message;  // what standard error holds
    std::string old = {};  // into the table that exists, when that differs
  } cases[] = {
      {"a key twice in the only row", "{\"NAME\": \"a\", \"NAME\": \"b\"}\n", "rows.jsonl",
       "1 problem, nothing imported into new.DBF:\n  line 1: the key NAME twice\n"},
      {"a row with a problem brings keys of its own", "{\"A\":1,\"B\":2}\n{\"C\":3,\"C\":4}\n", "rows.jsonl",
       "1 problem, nothing imported into new.DBF:\n  line 2: the key C twice\n",
       "fields without a column: NAME (--missing blank leaves them blank); nothing imported into old.DBF\n"},
      {"only malformed rows", "{\"A\":1\n\n{bad\n", "rows.jsonl",
       "2 problems, nothing imported into new.DBF:\n  line 1, column 7: \",\" or \"}\" expected\n"
       "  line 3, column 2: a key in double quotes expected\n"},
      {"a key too long", "{\"" + std::string(2000, 'k') + "\": 1}\n", "rows.jsonl",
       "1 problem, nothing imported into new.DBF:\n  line 1: a key of 2000 bytes (a name has at most 1024)\n"},
      {"more keys than columns are read", [] {
         std::string t;
         for (std::size_t k = 0; k <= ImportMostColumns; ++k) t += "{\"k" + std::to_string(k) + "\": 1}\n";
         return t;
       }(),
       "rows.jsonl", "1 problem, nothing imported into new.DBF:\n  line 16385: more than 16384 keys in the file\n",
       "fields without a column: A, NAME (--missing blank leaves them blank); nothing imported into old.DBF\n"},
      {"a header of too many columns", Header(80000) + "1\n", "rows.csv",
       "the header names 80000 columns (at most 16384)\n"},
      {"a header of one name too long", std::string(2000, 'n') + "\n1\n", "rows.csv",
       "the name of column 1 is 2000 bytes long (at most 1024)\n"},
      {"a header row too long", std::string(3 << 20, 'n') + "\n1\n", "rows.csv",
       "the header row is longer than 1048576 bytes\n"},
      {"a header row in quotes that never end", "\"" + std::string(3 << 20, 'n') + "\n1\n", "rows.csv",
       "the header row is longer than 1048576 bytes\n"},
      {"two columns alike", "Name,AGE,name\n", "rows.csv", "two columns named name\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out, err;
    // Into a new table: nothing is made.
    EXPECT_EQ(Import(c.text, c.file, "new", true, out, err), 1);
    EXPECT_EQ(err, "rovana: " + dir.Path(c.file) + ": " + c.message);
    EXPECT_FALSE(Exists("new.DBF"));
    // Into a table that exists: nothing changes; the problems are the rows'.
    ASSERT_TRUE(TableCreate(Base("old"), {{"A", 'N', 3, 0}, {"NAME", 'C', 5, 0}}).Created);
    const std::string before = ReadFileBytes(dir.Path("old.DBF"));
    EXPECT_EQ(Import(c.text, c.file, "old", false, out, err, true), 1);
    std::string message = c.old.empty() ? c.message : c.old;
    const std::size_t into = message.find("new.DBF");
    if (into != std::string::npos) message.replace(into, 7, "old.DBF");
    EXPECT_EQ(err, "rovana: " + dir.Path(c.file) + ": " + message);
    EXPECT_EQ(ReadFileBytes(dir.Path("old.DBF")), before);
    std::filesystem::remove(dir.Path("old.DBF"));
  }
}

TEST_F(ImportHostileTest, AWideHeaderWithinTheBoundsIsRead) {
  // 16,000 columns, two of which fill the fields: the others passed over.
  std::string text = Header(16000);
  text.replace(text.find("c7,"), 3, "A,");
  text.replace(text.find("c15999"), 6, "NAME");
  for (int row = 0; row < 3; ++row) {
    std::string values;
    for (int c = 0; c < 16000; ++c) values += (c ? "," : "") + std::to_string(c == 7 ? row : 0);
    text += values.substr(0, values.rfind(',') + 1) + "x" + std::to_string(row) + "\n";
  }
  ASSERT_TRUE(TableCreate(Base("old"), {{"A", 'N', 3, 0}, {"NAME", 'C', 5, 0}}).Created);
  std::string out, err;
  ASSERT_EQ(Import(text, "wide.csv", "old", false, out, err, true), 0) << err;
  auto t = Open("old");
  ASSERT_EQ(t->RecordCount, 3);
  t->RecordGet(3);
  EXPECT_EQ(t->FieldGet("A"), "  2");
  EXPECT_EQ(t->FieldGet("NAME"), "x2   ");
  t->TableClose();
}

TEST_F(ImportHostileTest, LettersStayTextWordsAreLogicals) {
  // INITIAL's letters are kept as typed; OK's words are logicals.
  std::string out, err;
  ASSERT_EQ(Import("INITIAL,OK\nT,.T.\nY,no\nF,.f.\nN,Yes\n", "letters.csv", "made", true, out, err), 0) << err;
  EXPECT_EQ(out.substr(0, out.find('\n')), "made.DBF: INITIAL C(1), OK L");
  auto t = Open("made");
  ASSERT_EQ(t->RecordCount, 4);
  std::string initials, logicals;
  for (int32_t r = 1; r <= 4; ++r) {
    t->RecordGet(r);
    initials += t->FieldGet("INITIAL");
    logicals += t->FieldGet("OK");
  }
  EXPECT_EQ(initials, "TYFN");
  EXPECT_EQ(logicals, "TFFT");
  t->TableClose();
}

}  // namespace
