// Print through the menu: choosing the fields, the question, the column
// listing with its page headers, and where the listing went.
#include "AppSession.h"
#include "platform/Printer.h"

namespace {

// Plays the Print command from queued keys to the finished listing. A test writes T.DBF, queues
// the field choices, mostly an answer, and the exit keys, and only then calls Run, which consumes
// them. A check attached to a key sees the screen as it stands before that key is handled.
// Afterwards the listing is compared byte for byte, whether it went to memory, a file or a
// command. PrintedListings and errors keep their contents between runs, so loops that compare them
// anew clear them.
const std::string CRLF = "\r\n";

class PrintCommandTest : public PrintingSessionTest {
 protected:
  // NAME C(20), QTY N(3) with the given records.
  void MakeStock(const std::vector<std::vector<std::string>>& Records) {
    DbfFixture fixture;
    fixture.Fields = {{"NAME", 'C', 20}, {"QTY", 'N', 3}};
    for (const auto& values : Records) fixture.Add(values);
    fixture.Write(dir.Path("T.DBF"));
  }
  // Banner key, then Print on the bar; Fields are the chooser keys.
  void StartPrint(const std::string& Fields) {
    keys.Then("x").Then("{Right}{Right}{Right}{Enter}");
    std::size_t from = 0;
    // A bar in Fields parts the key steps: "{Enter}|{Esc}" becomes two calls of Then. An empty
    // string queues nothing, and a bar at the very end adds no empty step.
    while (from < Fields.size()) {
      const std::size_t end = Fields.find('|', from);
      keys.Then(Fields.substr(from, end == std::string::npos ? std::string::npos : end - from));
      if (end == std::string::npos) break;
      from = end + 1;
    }
  }
  // The question answered (one letter fills the answer's field), and the key
  // that ends the note on the status line.
  void AnswerAndGo(const std::string& Answer) { keys.Then(Answer).Then("x"); }
  void Exit() { keys.Then("{End}{Enter}"); }
  // S must not be longer than Width, because the subtraction is unsigned. Pad("Ann", 20) adds 17
  // spaces.
  static std::string Pad(const std::string& S, std::size_t Width) { return S + std::string(Width - S.size(), ' '); }
};

// NAME has 4 letters over a field of 20, so 17 spaces follow it: 16 fill the column and 1 parts it
// from QTY.
TEST_F(PrintCommandTest, ColumnsAreTheWiderOfFieldAndNameWithTheValuesAsStored) {
  MakeStock({{"Ann", "5"}, {"Bob", "12"}});
  StartPrint("{Enter}|{Down}{Enter}|{Esc}");
  keys.Then("y", [] {
        // PrintFieldsWindow 1,16 - 80,24: its interior starts at 2,17.
        EXPECT_EQ(Text(2, 17, 46), "Print the following fields  (Select from menu)");
        EXPECT_EQ(Text(2, 18, 9), "NAME QTY ");
        EXPECT_EQ(Text(21, 10, 27), " Do you want to print this?");
      })
      .Then("x", [] {
        EXPECT_EQ(TrimRight(Row(25)), " Listing printed to memory  -  Press any Key");
        EXPECT_EQ(Text(2, 18, 9), "NAME QTY ");  // the fields stay shown meanwhile
      });
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(PrintedListings(), "NAME" + std::string(17, ' ') + "QTY " + CRLF + CRLF +  //
                                   Pad("Ann", 20) + " " + "  5 " + CRLF +                    //
                                   Pad("Bob", 20) + " " + " 12 " + CRLF);
}

// AMOUNT is 6 wide over a field of 4, so "12" is stored as "  12", filled to 6 and followed by the
// parting space. With that space the columns take 7, 9 and 3 characters, which is also the length
// of the blank deleted record's line.
TEST_F(PrintCommandTest, ANameLongerThanItsFieldWidensTheColumn) {
  DbfFixture fixture;
  fixture.Fields = {{"AMOUNT", 'N', 4}, {"D", 'D', 8}, {"OK", 'L', 1}};
  fixture.Add({"12", "19991231", "T"});
  fixture.Add({"", "", ""}, true);  // deleted records are printed too
  fixture.Write(dir.Path("T.DBF"));
  StartPrint("{Enter}|{Down}{Enter}|{End}{Enter}|{Esc}");
  AnswerAndGo("Y");
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(PrintedListings(), "AMOUNT D        OK " + CRLF + CRLF +  //
                                   "  12   19991231 T  " + CRLF +        //
                                   std::string(7 + 9 + 3, ' ') + CRLF);
}

// The second column is 10 wide, from the shortened name and not from the field of 6: "    42" gets
// 4 spaces to fill it and 1 to part it.
TEST_F(PrintCommandTest, NamesInLowerCaseAndOfElevenCharactersArePrinted) {
  // A name of 11 characters fills its descriptor bytes without a NUL; its
  // column is headed by its first 10.
  DbfFixture fixture;
  fixture.Fields = {{"name", 'C', 5}, {"population1", 'N', 6}};
  fixture.Add({"Ann", "42"});
  fixture.Write(dir.Path("T.DBF"));
  StartPrint("{Enter}|{Down}{Enter}|{Esc}");
  AnswerAndGo("Y");
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(PrintedListings(), "name  population " + CRLF + CRLF + "Ann       42     " + CRLF);
}

// The counts sit on the page edges: 57 fills one page exactly and still ends with a form feed and
// a header, 58 puts one record on the second page, and 115 (2 * 57 + 1) puts one on the third.
TEST_F(PrintCommandTest, PagesHoldFiftySevenRecordsUnderTheirHeader) {
  for (int count : {57, 58, 115}) {
    std::vector<std::vector<std::string>> records;
    // The remainder keeps the value within the three digits of QTY; the counts used here stay
    // below 1000 anyway.
    for (int i = 1; i <= count; ++i) records.push_back({"R" + std::to_string(i), std::to_string(i % 1000)});
    MakeStock(records);
    PrintedListings().clear();
    StartPrint("{Down}{Enter}|{Esc}");
    AnswerAndGo("t");
    Exit();
    EXPECT_EQ(Run(), 0);
    const std::string header = "QTY " + CRLF + CRLF;
    std::string expected = header;
    for (int i = 1; i <= count; ++i) {
      char value[16];
      std::snprintf(value, sizeof value, "%3d ", i);
      expected += value + CRLF;
      if (i % 57 == 0) expected += "\f" + header;  // the next page's header follows at once
    }
    EXPECT_EQ(PrintedListings(), expected) << count;
  }
}

TEST_F(PrintCommandTest, OnlyAYesAnswerPrints) {
  MakeStock({{"Ann", "5"}});
  struct Case {
    const char* Answer;
    bool Prints;
  };
  for (const Case& c : {Case{"T", true}, Case{"y", true}, Case{"N", false}, Case{"{Enter}", false}, Case{"x", false}}) {
    PrintedListings().clear();
    StartPrint("{Enter}|{Esc}");
    keys.Then(c.Answer);
    // Only a printed listing leaves a note waiting for a key. After a refusal this key would go to
    // the menu instead.
    if (c.Prints) keys.Then("x");
    Exit();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(!PrintedListings().empty(), c.Prints) << c.Answer;
    EXPECT_TRUE(keys.Done());
  }
}

// No answer is queued, so a question asked here would swallow the exit keys meant for the menu.
TEST_F(PrintCommandTest, EscOnTheFirstChoicePrintsNothingAndAsksNothing) {
  MakeStock({{"Ann", "5"}});
  StartPrint("{Esc}");
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(PrintedListings().empty());
  EXPECT_TRUE(keys.Done());
}

// The same field may be chosen again and again, so one field can fill all the columns. No {Esc} is
// queued after the last choice: the question has to come up by itself.
TEST_F(PrintCommandTest, ChoosingStopsByItselfAfter128Fields) {
  DbfFixture fixture;
  for (int i = 1; i <= 130; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "F%03d", i);
    fixture.Fields.push_back({name, 'C', 1});
  }
  fixture.Add(std::vector<std::string>(130, "a"));
  fixture.Write(dir.Path("T.DBF"));
  std::string choices;
  // The chooser offers all 130 fields: End is F130 each time; the 128th
  // column ends the choosing.
  for (int i = 1; i <= 128; ++i) choices += "{End}{Enter}|";
  choices.pop_back();
  StartPrint(choices);
  keys.Then("y", [] { EXPECT_EQ(Text(21, 10, 27), " Do you want to print this?"); }).Then("x");
  Exit();
  EXPECT_EQ(Run(), 0);
  std::string header, line;
  // The name F130 is 4 wide and the value 1, so each column takes 5 characters, the parting space
  // included.
  for (int i = 1; i <= 128; ++i) header += "F130 ", line += "a    ";
  EXPECT_EQ(PrintedListings(), header + CRLF + CRLF + line + CRLF);
}

TEST_F(PrintCommandTest, ListingsAreAppendedToThePrinterFileAndTheUserIsToldWhere) {
  MakeStock({{"Ann", "5"}});
  const std::string file = dir.Path("printer.lst");
  FixPrinter(PrinterTarget{PrinterTarget::Kind::File, file});
  for (int run = 0; run < 2; ++run) {
    StartPrint("{Down}{Enter}|{Esc}");
    keys.Then("y").Then("x", [file] {
      // The length of the path depends on the temporary directory, so the expected text is capped
      // at 79 characters like the line on the screen.
      EXPECT_EQ(TrimRight(Row(25)), Capped(" Listing printed to " + file + "  -  Press any Key", 79));
    });
    Exit();
    EXPECT_EQ(Run(), 0);
  }
  const std::string listing = "QTY " + CRLF + CRLF + "  5 " + CRLF;
  // The second run adds its listing, header included, after the first one.
  EXPECT_EQ(FileBytes("printer.lst"), listing + listing);
  EXPECT_TRUE(PrintedListings().empty());
}

TEST_F(PrintCommandTest, ACommandPrinterGetsTheListingAsOneJob) {
  MakeStock({{"$(touch pwned)", "5"}});
  // The shell opens job.txt afresh for each start of the command, so the whole listing is in it
  // only if one start received everything.
  FixPrinter(PrinterTarget{PrinterTarget::Kind::Command, "cat > '" + dir.Path("job.txt") + "'"});
  StartPrint("{Enter}|{Esc}");
  AnswerAndGo("y");
  Exit();
  EXPECT_EQ(Run(), 0);
  // The table's text is only data on the command's input.
  EXPECT_EQ(FileBytes("job.txt"), "NAME" + std::string(17, ' ') + CRLF + CRLF + Pad("$(touch pwned)", 20) + " " + CRLF);
  // A relative name would be created in the working directory, so both that and the test's own
  // directory are looked at.
  EXPECT_FALSE(FileIsThere("pwned"));
  EXPECT_FALSE(FileIsThere(dir.Path("pwned")));
}

TEST_F(PrintCommandTest, APrinterThatCannotTakeTheListingIsReported) {
  MakeStock({{"Ann", "5"}});
  struct Case {
    PrinterTarget Printer;
    int16_t Code;
    std::string Text;
  };
  // The command that says nothing is reported by its exit status, the one that writes to standard
  // error by that text instead. A command of blanks counts as none given.
  const Case cases[] = {
      {{PrinterTarget::Kind::File, dir.Path("no/such/dir.lst")}, 3,
       "Printer file " + dir.Path("no/such/dir.lst") + ": No such file or directory"},
      {{PrinterTarget::Kind::Command, "exit 3"}, 160, "Printer command exit 3 failed: exit status 3"},
      {{PrinterTarget::Kind::Command, "cat >/dev/null; echo lp: out of paper >&2; exit 1"}, 160,
       "Printer command cat >/dev/null; echo lp: out of paper >&2; exit 1 failed: lp: out of paper"},
      {{PrinterTarget::Kind::Command, " "}, 160, "No printer command given after |"},
  };
  for (const Case& c : cases) {
    FixPrinter(c.Printer);
    StartPrint("{Enter}|{Esc}");
    keys.Then("y");  // no note follows: the error report tells
    Exit();
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(errors.Errors.size(), 1u) << c.Text;
    EXPECT_EQ(errors.Errors[0].Code, c.Code);
    EXPECT_EQ(errors.Errors[0].Text, c.Text);
    // The next case again expects exactly one error.
    errors.Clear();
    EXPECT_TRUE(keys.Done());
  }
}

}  // namespace
