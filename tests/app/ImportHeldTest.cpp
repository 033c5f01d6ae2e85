// --import of a CSV file whose records the check keeps in memory only in
// part: with bounds that keep none, some and all of them, the rest put in a
// scratch file or made anew from the file, the table takes the same bytes
// as through the row-by-row reading (the same rows as JSON Lines), an index
// named on the command line takes every key, and a row with a problem past
// the records kept leaves the table byte for byte as it was.
#include <string>
#include <vector>

#include "app/DataCommands.h"
#include "app/ImportCommand.h"
#include "support/TableTestBase.h"
#include "table/TableCheck.h"
#include "table/TableCreate.h"

namespace {

class ImportHeldTest : public TableTestBase {
 protected:
  void SetUp() override { ImportHeldFileBytes = std::size_t{1} << 30; }
  void TearDown() override {
    ImportHeldBytes = kept_;
    ImportHeldFileBytes = keptFile_;
    ImportSpill = true;
  }

  // Rows of CITY C(20), ID N(8), BORN D, OK L; quoted values with commas
  // and doubled quotes, blank values, rows ended by CR LF or LF.
  static std::string Rows(int Count, bool Json) {
    std::string text = Json ? "" : "id,city,born,ok\r\n";
    for (int i = 1; i <= Count; ++i) {
      std::string city = "town " + std::to_string(i * 7919 % 100000), quoted = city;
      if (i % 7 == 0) city = "a, " + std::to_string(i), quoted = "\"" + city + "\"";
      else if (i % 13 == 0) city = "say \"" + std::to_string(i) + "\"", quoted = "\"say \"\"" + std::to_string(i) + "\"\"\"";
      const std::string born = i % 5 ? "19" + std::to_string(10 + i % 90) + "-0" + std::to_string(1 + i % 9) + "-1" +
                                           std::to_string(i % 9)
                                     : "";
      const std::string ok = i % 3 ? "true" : "F";
      if (Json) {
        std::string json_city;
        for (char c : city) json_city += c == '"' ? std::string("\\\"") : std::string(1, c);
        text += "{\"id\":" + std::to_string(i) + ",\"city\":\"" + json_city + "\",\"born\":\"" + born + "\",\"ok\":\"" +
                ok + "\"}\n";
      } else {
        text += std::to_string(i) + "," + quoted + "," + born + "," + ok + (i % 2 ? "\r\n" : "\n");
      }
    }
    return text;
  }

  // A new, empty table Name for the rows.
  void Make(const std::string& Name) {
    const std::vector<FieldDefinition> fields = {
        {"CITY", 'C', 20, 0}, {"ID", 'N', 8, 0}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}};
    ASSERT_TRUE(TableCreate(Base(Name), fields).Created);
  }

  // The rows of File imported into Name, a new table (with the index Index
  // on CITY when named) unless Made; the exit status.
  int Import(const std::string& File, const std::string& Name, const std::string& Index = "", bool Made = false) {
    if (!Made) Make(Name);
    if (!Index.empty()) {
      auto t = Open(Name);
      t->IndexOn(Base(Index), "CITY");
      t->IndexCloseAll();
    }
    DataCommand c;
    c.What = DataCommand::Kind::Import;
    c.File = dir.Path(File);
    c.Table = Base(Name);
    if (!Index.empty()) c.Indexes = {Base(Index)};
    return RunDataCommand(c);
  }

  std::size_t kept_ = ImportHeldBytes, keptFile_ = ImportHeldFileBytes;
};

TEST_F(ImportHeldTest, RecordsKeptOrMadeAgainGiveTheSameTable) {
  constexpr int Count = 60000;  // about 1.9 MB of rows: several pieces
  WriteFileBytes(dir.Path("rows.csv"), Rows(Count, false));
  WriteFileBytes(dir.Path("rows.jsonl"), Rows(Count, true));
  ASSERT_EQ(Import("rows.jsonl", "byrow"), 0);
  const std::string expected = ReadFileBytes(Base("byrow") + ".DBF");
  ASSERT_EQ(expected.size(), 32 + 32 * 4 + 1 + 38u * Count + 1);
  // None kept, the first piece's records and a little more, most, all; and
  // none for a file larger than the size whose records are kept; the rest
  // from the scratch file, or made anew.
  const struct {
    std::size_t records, file;
  } bounds[] = {{0, 1u << 30}, {400000, 1u << 30}, {1500000, 1u << 30}, {1u << 30, 1u << 30}, {1u << 30, 1000000}};
  for (const bool spill : {true, false})
    for (const auto& b : bounds) {
      ImportHeldBytes = b.records;
      ImportHeldFileBytes = b.file;
      ImportSpill = spill;
      const std::string name = "t" + std::to_string(b.records) + "_" + std::to_string(b.file) + (spill ? "s" : "");
      ASSERT_EQ(Import("rows.csv", name, "i" + name), 0) << name;
      EXPECT_EQ(ReadFileBytes(Base(name) + ".DBF"), expected) << name;
      auto t = Open(name);
      EXPECT_TRUE(IndexCheck(*t, Base("i" + name)).empty()) << name;
    }
  // The scratch file goes with the import.
  EXPECT_FALSE(FileIsThere(Base("t0_1073741824s") + ".DBF.import-spool"));
}

TEST_F(ImportHeldTest, AProblemPastTheRecordsKeptChangesNothing) {
  std::string rows = Rows(40000, false);
  rows += "77,late,1999-02-30,T\r\n";  // no such day
  WriteFileBytes(dir.Path("bad.csv"), rows);
  for (std::size_t bound : {std::size_t{0}, std::size_t{400000}, std::size_t{1} << 30}) {
    ImportHeldBytes = bound;
    ImportSpill = bound != 0;
    const std::string name = "t" + std::to_string(bound);
    Make(name);
    const std::string before = ReadFileBytes(Base(name) + ".DBF");
    EXPECT_EQ(Import("bad.csv", name, "", true), 1) << bound;
    EXPECT_EQ(ReadFileBytes(Base(name) + ".DBF"), before) << bound;
  }
}

}  // namespace
