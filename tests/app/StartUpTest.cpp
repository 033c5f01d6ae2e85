// The start of a run: the banner, the command line, a table that is refused,
// a start without arguments.
#include "AppSession.h"
#include "app/CommandLine.h"
#include "table/dBaseFile.h"

#include <filesystem>

namespace {

// InfoWindow is 18,3 - 63,23: interior column c, row r is screen 18 + c, 3 + r.
std::string Banner(int Column, int Row, int Count) { return HeadlessMachine::Text(18 + Column, 3 + Row, Count); }

// Adds nothing to the session fixture. It gives these tests a suite name of their own and is the
// base of CaseNamesTest.
class StartUpTest : public AppSessionTest {};

// A check passed to Then runs when its key is asked for, before the key takes effect: the one with
// "x" sees the banner, the one with {Left}{Enter} sees the menu that followed. {Left} on the first
// entry, Edit, wraps round to the last, Exit.
TEST_F(StartUpTest, BannerShowsItsTextsUntilAKeyThenTheMenuRuns) {
  MakeTable({{"Ann", "30"}});
  keys.Then("x", [] {
        // Column 15, row 2 of the window is screen 18 + 15 = 33, 3 + 2 = 5, the cell whose colour
        // is checked below.
        EXPECT_EQ(Banner(15, 2, 6), "Tavrin");
        EXPECT_EQ(Banner(18, 4, 6), "Rovana");
        EXPECT_EQ(Banner(4, 8, 34), "A program to read, write, and edit");
        EXPECT_EQ(Banner(4, 9, 36), "dBase III files, including index and");
        EXPECT_EQ(Banner(4, 10, 11), "memo files.");
        EXPECT_EQ(Banner(4, 12, 37), "Usage:  ROVANA [filename [indexname]]");
        EXPECT_EQ(Banner(4, 13, 36), "Where:  filename is a dBase III file");
        EXPECT_EQ(Banner(4, 14, 38), "        indexname is a dBase III index");
        EXPECT_EQ(Banner(4, 16, 38), "The filename is optional.  If omitted,");
        EXPECT_EQ(Banner(4, 17, 40), "a menu of dBase files will be displayed.");
        // 27 blanks, 25 characters of text and 28 blanks make the full 80 columns, so anything
        // left over on the line would fail.
        EXPECT_EQ(Row(25), std::string(27, ' ') + "Press any Key to continue" + std::string(28, ' '));
        EXPECT_EQ(TheScreen().Attr(33, 5), 0x2E);  // yellow on green
        EXPECT_EQ(TheScreen().Attr(1, 25), 0x4E);  // yellow on red
        // The top left and bottom right corners of the frame, which pin the window's place and
        // size.
        EXPECT_EQ(TheScreen().Char(18, 3), 0xD5);
        EXPECT_EQ(TheScreen().Char(63, 23), 0xBE);
      })
      .Then("{Left}{Enter}", [] {
        EXPECT_EQ(Row(25).substr(0, 20), " Edit      Append   ");
        EXPECT_EQ(Row(3), std::string(80, ' '));  // the banner is gone
      });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
}

TEST_F(StartUpTest, MonochromeBannerIsLightGreyOnBlack) {
  MakeTable({{"Ann", "30"}});
  // Mode 7 is the PC's monochrome text mode. It has to be set before Run, since the banner is
  // already drawn when the first check looks.
  machine->Mode = 7;
  keys.Then("x", [] {
        // The same cell as in the colour test, where it is 0x2E.
        EXPECT_EQ(TheScreen().Attr(33, 5), 0x07);
        EXPECT_EQ(TheScreen().Attr(18, 3), 0x07);
        EXPECT_EQ(TheScreen().Mode, 7);
      })
      .Then("{Left}{Enter}");
  EXPECT_EQ(Run(), 0);
}

// Runs in the test's directory while it lives.
class InDirectory {
 public:
  // The old directory is read in the initializer, before the body changes it; the other way round
  // there would be nothing to go back to.
  explicit InDirectory(const std::string& Dir) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(Dir);
  }
  // The working directory belongs to the whole process, so it is put back even when a failed
  // ASSERT leaves the test early. The object is a local of the test and goes before the fixture's
  // directory does.
  ~InDirectory() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

TEST_F(StartUpTest, WithoutArgumentsEscInTheFilePickerEndsTheRun) {
  MakeTable({{"Ann", "30"}});
  // The picker lists the working directory, so the run has to start in the one that holds the
  // table.
  InDirectory here(dir.Dir());
  keys.Then("x").Then("{Esc}", [] {
    EXPECT_EQ(Row(25), std::string(25, ' ') + "Select dBase File to Examine  F1 Help  Ctrl-Q Quit" + std::string(5, ' '));
    // The title is centred: the window is 51 columns wide, the title 15, so it starts (51 - 15) /
    // 2 = 18 columns in, at 5 + 18 = 23.
    EXPECT_EQ(Text(23, 5, 15), "[ FILE SELECT ]");  // FileSelectWindow 5,5 - 55,20
  });
  const std::vector<const char*> argv = {"rovana"};
  // RovanaMain is called directly because Run() without arguments still names the table T.
  EXPECT_EQ(RovanaMain(1, argv.data()), 0);
  EXPECT_TRUE(DataFileName.empty());
  EXPECT_EQ(Row(25), std::string(80, ' '));  // the status line is left cleared
  EXPECT_EQ(Text(23, 5, 15), std::string(15, ' '));
}

TEST_F(StartUpTest, WithoutArgumentsTheTableIsPickedAndThenTheIndex) {
  MakeTable({{"Ann", "30"}});
  InDirectory here(dir.Dir());
  // No index files beside the table: the index picker returns at once.
  keys.Then("x").Then("{Enter}").Then("{End}{Enter}", [] { EXPECT_EQ(Row(25).substr(0, 5), " Edit"); });
  const std::vector<const char*> argv = {"rovana"};
  EXPECT_EQ(RovanaMain(1, argv.data()), 0);
  // The picked name is built on the working directory, which the system reports with symbolic
  // links resolved; the test's path needs the same treatment before the two can be compared. The
  // extension is gone from the name.
  EXPECT_EQ(DataFileName, std::filesystem::canonical(dir.Dir()).string() + "/T");
  EXPECT_EQ(IndexFileName, "");
}

TEST_F(StartUpTest, ATableThatIsNotADbaseTableIsRefused) {
  MakeTable({{"Ann", "30"}});
  std::string dbf = FileBytes("T.DBF");
  // Only the first byte, the version byte of a DBF, is changed, so the refusal rests on it alone.
  dbf[0] = '\x43';
  WriteFileBytes(dir.Path("T.DBF"), dbf);
  keys.Then("x");
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(errors.Has(157));
  EXPECT_EQ(files.Endings, std::vector<int>{1});
  errors.Clear();
  // A refused table is left byte for byte as it was.
  EXPECT_EQ(FileBytes("T.DBF"), dbf);
}

TEST_F(StartUpTest, AMissingTableIsRefused) {
  // Only the banner's key is scripted: the run has to end before the menu asks for another.
  keys.Then("x");
  EXPECT_EQ(Run({dir.Path("NONE")}), 1);
  EXPECT_FALSE(errors.Errors.empty());
  errors.Clear();
}

TEST_F(StartUpTest, TheIndexArgumentIsOneFileNameBlanksAndAll) {
  MakeTable({{"Bob", "30"}, {"Ann", "40"}});
  {
    // The block ends the table object before the run opens the same files.
    dBaseFile table(dir.Path("T"));
    table.TableOpen();
    table.IndexOn(dir.Path("MY TABLEX"), "NAME");
  }
  keys.Then("x").Then("{Left}{Enter}");
  EXPECT_EQ(Run({dir.Path("T"), dir.Path("MY TABLEX.ndx")}), 0);
  EXPECT_EQ(IndexFileName, dir.Path("MY TABLEX"));
  // No report (an index split at the blank would be two missing files).
}

TEST_F(StartUpTest, FoldersWhereFilesShouldBeAreReportedOnceAsWhatTheyAre) {
  MakeTable({{"Ann", "30"}});
  // A folder in place of the index is reported and the run goes on without it, ending with 0; a
  // folder in place of the table, further down, ends the run with 1.
  std::filesystem::create_directory(dir.Path("IX.NDX"));
  keys.Then("x").Then("{Left}{Enter}");
  EXPECT_EQ(Run({dir.Path("T"), dir.Path("IX")}), 0);
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Code, 5);
  EXPECT_EQ(errors.Errors[0].Text, dir.Path("IX.NDX") + " is a folder, not a file");
  // Cleared so that the second run's report can be counted alone.
  errors.Clear();

  std::filesystem::create_directory(dir.Path("F.DBF"));
  keys.Then("x");
  EXPECT_EQ(Run({dir.Path("F")}), 1);
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Text, dir.Path("F.DBF") + " is a folder, not a file");
  EXPECT_EQ(files.Endings, std::vector<int>{1});
  errors.Clear();
}

TEST_F(StartUpTest, TheTableMayBeNamedWithItsExtension) {
  MakeTable({{"Ann", "30"}});
  keys.Then("x").Then("{Left}{Enter}");
  // The file on disk is T.DBF: the extension is matched without regard to case and then dropped
  // from the name.
  EXPECT_EQ(Run({dir.Path("T.dbf")}), 0);
  EXPECT_EQ(DataFileName, dir.Path("T"));
  EXPECT_EQ(IndexFileName, "");
}

// Tables whose names differ only in case, each holding its own name as its
// one record: the file chosen in the picker or named exactly is the one the
// form shows.
class CaseNamesTest : public StartUpTest {
 protected:
  // Needs a file system that tells case apart; elsewhere a later table would overwrite an earlier
  // one. The field's 8 characters hold the 7 of a name such as abc.dbf.
  void MakeTables(std::initializer_list<const char*> Names) {
    for (const char* name : Names) {
      DbfFixture fixture;
      fixture.Fields = {{"NAME", 'C', 8}};
      fixture.Add({name});
      fixture.Write(dir.Path(name));
    }
  }
  // Edit from the menu: the record shown must be Name's; then Exit.
  void ExpectEdited(const std::string& Name) {
    // Name is captured by value because the check runs later, inside Run, when this function has
    // long returned. Call this after queuing the keys that lead to the menu.
    keys.Then("{Enter}").Then("{Esc}", [Name] { EXPECT_EQ(FormField(1), Name); }).Then("{End}{Enter}");
  }
};

TEST_F(CaseNamesTest, ATableNamedWithItsExactCaseIsTheOneOpened) {
  MakeTables({"abc.dbf", "ABC.DBF", "xyz.DBF", "xyz.dbf"});
  // A name with its extension opens exactly that file. Without one, the case of the stem decides:
  // abc finds abc.dbf, not ABC.DBF. Where both extensions exist for the stem, as for xyz, the
  // upper-case one is taken.
  const struct {
    const char* argument;
    const char* opened;
  } cases[] = {{"abc.dbf", "abc.dbf"}, {"abc", "abc.dbf"}, {"ABC.DBF", "ABC.DBF"}, {"ABC", "ABC.DBF"},
               {"xyz.dbf", "xyz.dbf"}, {"xyz.DBF", "xyz.DBF"}, {"xyz", "xyz.DBF"}};
  for (const auto& c : cases) {
    keys.Then("x");
    ExpectEdited(c.opened);
    EXPECT_EQ(Run({dir.Path(c.argument)}), 0) << c.argument;
  }
}

TEST_F(CaseNamesTest, ATableChosenInThePickerIsTheOneOpened) {
  MakeTables({"abc.dbf", "ABC.DBF", "abc.DBF"});
  InDirectory here(dir.Dir());
  // The list in byte order: ABC.DBF, abc.DBF, abc.dbf.
  for (int entry = 0; entry < 3; ++entry) {
    // Entry 2 gives "{Down}{Down}", then {Enter} on the third file of the list.
    std::string down;
    for (int i = 0; i < entry; ++i) down += "{Down}";
    keys.Then("x").Then(down + "{Enter}");
    ExpectEdited(std::vector<std::string>{"ABC.DBF", "abc.DBF", "abc.dbf"}[static_cast<std::size_t>(entry)]);
    const std::vector<const char*> argv = {"rovana"};
    EXPECT_EQ(RovanaMain(1, argv.data()), 0);
  }
}

TEST(CommandLineTest, NamesLoseTheirExtensionAndFurtherArgumentsAreIgnored) {
  struct Case {
    std::vector<const char*> Argv;
    bool HasArguments;
    std::string Table, Index;
  };
  // One extension is taken off, in any case, and only the one that fits the place: .dbf from the
  // table, .ndx from the index. So a.dbf.dbf becomes a.dbf, and b.dbf as an index stays whole.
  const std::vector<Case> cases = {
      {{"rovana"}, false, "", ""},
      {{"rovana", "people"}, true, "people", ""},
      {{"rovana", "people.dbf", "byname.ndx"}, true, "people", "byname"},
      {{"rovana", "dir/People.DbF", "X.NDX", "third"}, true, "dir/People", "X"},
      {{"rovana", ".dbf"}, true, ".dbf", ""},  // nothing would be left
      {{"rovana", "a.dbf.dbf", "b.dbf"}, true, "a.dbf", "b.dbf"},
  };
  for (const Case& c : cases) {
    // The vectors have no null pointer at their end, so the parser has to go by the count.
    const CommandLine line = ParseCommandLine(static_cast<int>(c.Argv.size()), c.Argv.data());
    EXPECT_EQ(line.What, CommandLine::Action::Run);
    // Labelled by the table, not by Argv[1] as in the later tests: the first case has no second
    // argument to print.
    EXPECT_EQ(line.HasArguments, c.HasArguments) << c.Table;
    EXPECT_EQ(line.Table, c.Table);
    EXPECT_EQ(line.Index, c.Index);
  }
}

TEST(CommandLineTest, HelpAndVersion) {
  // --help counts even after a table name.
  const char* help[] = {"rovana", "T", "--help"};
  EXPECT_EQ(ParseCommandLine(3, help).What, CommandLine::Action::Help);
  const char* version[] = {"rovana", "--version"};
  EXPECT_EQ(ParseCommandLine(2, version).What, CommandLine::Action::Version);
  EXPECT_NE(UsageText().find("rovana [table [index]]"), std::string::npos);
  EXPECT_EQ(VersionText(), std::string("rovana ") + ROVANA_VERSION + "\n");
  EXPECT_NE(UsageText().find("--codepage NAME"), std::string::npos);
}

TEST(CommandLineTest, CodePageOptionStandsAnywhere) {
  struct Case {
    std::vector<const char*> Argv;
    CommandLine::Action What;
    std::string Page, Table, Index;
  };
  // The value may be the next argument or follow an equals sign, and the names around it keep
  // their order. A wrong line gives no table or index, even when the table came before the option;
  // an unknown page is still handed back as typed.
  const std::vector<Case> cases = {
      {{"rovana", "--codepage", "866", "t", "i"}, CommandLine::Action::Run, "866", "t", "i"},
      {{"rovana", "t", "--codepage=UTF-8", "i"}, CommandLine::Action::Run, "UTF-8", "t", "i"},
      {{"rovana", "t.dbf", "--codepage", "cp1252"}, CommandLine::Action::Run, "cp1252", "t", ""},
      {{"rovana", "t", "--codepage"}, CommandLine::Action::Wrong, "", "", ""},
      {{"rovana", "--codepage", "NO-SUCH-PAGE", "t"}, CommandLine::Action::Wrong, "NO-SUCH-PAGE", "", ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(static_cast<int>(c.Argv.size()), c.Argv.data());
    EXPECT_EQ(line.What, c.What) << c.Argv[1];
    EXPECT_EQ(line.CodePage, c.Page);
    EXPECT_EQ(line.Table, c.Table);
    EXPECT_EQ(line.Index, c.Index);
    // Problem is filled exactly when the line is wrong.
    EXPECT_EQ(line.Problem.empty(), c.What == CommandLine::Action::Run) << line.Problem;
  }
}

TEST(CommandLineTest, DateOptionsStandAnywhere) {
  struct Case {
    std::vector<const char*> Argv;
    CommandLine::Action What;
    int Epoch;
    bool Century;
    std::string Table;
  };
  // A wrong epoch leaves the default of 1930 in place. 19x0 shows that leading digits are not
  // enough, and 9901 that four digits are not enough either.
  const std::vector<Case> cases = {
      {{"rovana", "t"}, CommandLine::Action::Run, 1930, false, "t"},
      {{"rovana", "--epoch", "1950", "t"}, CommandLine::Action::Run, 1950, false, "t"},
      {{"rovana", "t", "--epoch=2000", "--century"}, CommandLine::Action::Run, 2000, true, "t"},
      {{"rovana", "--century", "t"}, CommandLine::Action::Run, 1930, true, "t"},
      {{"rovana", "t", "--epoch"}, CommandLine::Action::Wrong, 1930, false, ""},
      {{"rovana", "--epoch", "19x0", "t"}, CommandLine::Action::Wrong, 1930, false, ""},
      {{"rovana", "--epoch=9901", "t"}, CommandLine::Action::Wrong, 1930, false, ""},
      {{"rovana", "--epoch", "-5", "t"}, CommandLine::Action::Wrong, 1930, false, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(static_cast<int>(c.Argv.size()), c.Argv.data());
    EXPECT_EQ(line.What, c.What) << c.Argv[1];
    EXPECT_EQ(line.Epoch, c.Epoch) << c.Argv[1];
    EXPECT_EQ(line.Century, c.Century) << c.Argv[1];
    EXPECT_EQ(line.Table, c.Table) << c.Argv[1];
  }
  EXPECT_NE(UsageText().find("--epoch YYYY"), std::string::npos);
  EXPECT_NE(UsageText().find("--century"), std::string::npos);
}

}  // namespace
