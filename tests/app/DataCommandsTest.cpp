// The data verbs' command lines: what each option sets, where the table's
// extension goes, the format a file's name chooses, and the faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DataCommands.h"

namespace {

// Words starts at the first real argument, since slot 0 is filled with the program's name here.
// The argv pointers borrow from Words, which lives until the call returns, and no null pointer
// ends the array, so the parser has to go by the count.
DataCommand Parse(std::vector<std::string> Words) {
  std::vector<const char*> argv{"rovana"};
  for (const std::string& w : Words) argv.push_back(w.c_str());
  return ParseDataCommand(static_cast<int>(argv.size()), argv.data());
}

TEST(DataCommands, OptionsAndNames) {
  // Mixes both spellings of an option's value: the next word, as after --fields, and the part
  // after "=", as in --index=byname.ndx.
  DataCommand c = Parse({"--export", "people.dbf", "out.JSONL", "--fields", "name, age,", "--index=byname.ndx",
                         "--deleted", "--codepage", "1252"});
  EXPECT_EQ(c.What, DataCommand::Kind::Export);
  EXPECT_EQ(c.Fault, "");
  EXPECT_EQ(c.Table, "people");
  // The extension keeps the case it was typed in; with none typed, as in the next command, it is
  // .DBF.
  EXPECT_EQ(c.TableExtension, ".dbf");
  EXPECT_EQ(c.File, "out.JSONL");
  // The blank after the first comma is dropped, and the trailing comma adds no empty third name.
  EXPECT_EQ(c.Fields, (std::vector<std::string>{"name", "age"}));
  EXPECT_EQ(c.Index, "byname");
  EXPECT_TRUE(c.Deleted);
  EXPECT_EQ(c.CodePage, "1252");
  // No --format was given, so the name out.JSONL decides, whatever its case.
  EXPECT_EQ(FormatFor(c), DataCommand::Format::JsonLines);

  c = Parse({"--export", "people"});
  EXPECT_EQ(c.File, "-");
  EXPECT_EQ(c.TableExtension, ".DBF");
  // "-" has no extension to go by, which leaves CSV.
  EXPECT_EQ(FormatFor(c), DataCommand::Format::Csv);

  // Import takes the file first, then the table; further names are indexes, with or without .NDX.
  c = Parse({"--import", "-", "T", "A.NDX", "b", "--format", "JSONL", "--ignore-extra", "--create"});
  EXPECT_EQ(c.What, DataCommand::Kind::Import);
  EXPECT_EQ(c.Fault, "");
  EXPECT_EQ(c.File, "-");
  EXPECT_EQ(c.Table, "T");
  EXPECT_EQ(c.Indexes, (std::vector<std::string>{"A", "b"}));
  EXPECT_TRUE(c.IgnoreExtra && c.CreateTable);
  EXPECT_EQ(FormatFor(c), DataCommand::Format::JsonLines);
  c = Parse({"--import", "rows.json", "T", "--format=csv"});
  // An explicit --format wins over the .json in the file's name.
  EXPECT_EQ(FormatFor(c), DataCommand::Format::Csv);
  EXPECT_EQ(FormatFor(Parse({"--import", "rows.json", "T"})), DataCommand::Format::Json);
  EXPECT_EQ(FormatFor(Parse({"--export", "T", "rows.jsonl"})), DataCommand::Format::JsonLines);

  c = Parse({"--create", "new.DBF", "A C(3), B M"});
  EXPECT_EQ(c.What, DataCommand::Kind::Create);
  EXPECT_EQ(c.Table, "new");
  EXPECT_EQ(c.Structure, "A C(3), B M");

  EXPECT_EQ(Parse({"--check", "t"}).What, DataCommand::Kind::None);
  EXPECT_EQ(Parse({"t"}).What, DataCommand::Kind::None);
  EXPECT_TRUE(Parse({"--create", "--help"}).Help);
}

// Messages are compared whole, so rewording one means changing it here too. Options belong to a
// verb: --deleted passes for export but is unknown to import.
TEST(DataCommands, Faults) {
  const struct {
    std::vector<std::string> words;
    const char* fault;
  } cases[] = {
      {{"--export"}, "no table named"},
      {{"--export", "a", "b", "c"}, "one table and one output file at most"},
      {{"--export", "a", "--format", "xml"}, "--format is csv, json or jsonl, not \"xml\""},
      {{"--export", "a", "--fields", ","}, "--fields needs field names, as in --fields NAME,AGE"},
      {{"--export", "a", "--index"}, "--index needs a value"},
      {{"--export", "a", "--ignore-extra"}, "unknown option --ignore-extra"},
      {{"--import"}, "no file to import named"},
      {{"--import", "a.csv"}, "no table named"},
      {{"--import", "a.csv", "t", "--deleted"}, "unknown option --deleted"},
      {{"--create"}, "no table named"},
      {{"--create", "t", "A C(1)", "B C(1)"}, "a table and its fields, nothing more (the fields in quotes)"},
      {{"--create", "t", "A C(1)", "--format", "csv"}, "unknown option --format"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.words).Fault, c.fault) << c.words[0];
  // Only the presence of a fault is checked here, not its wording.
  EXPECT_NE(Parse({"--export", "t", "--codepage", "NO-SUCH-PAGE"}).Fault, "");
  // Without a field list the table is laid out on the structure screen: not a data verb.
  EXPECT_EQ(Parse({"--create", "t"}).What, DataCommand::Kind::None);
  // An option after the table does not stand in for the field list.
  EXPECT_EQ(Parse({"--create", "t", "--codepage", "1252"}).What, DataCommand::Kind::None);
}

}  // namespace
