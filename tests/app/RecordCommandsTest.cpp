// Edit and Append through the menu: what is written, what is shown next, and
// the save question.
#include "AppSession.h"
#include "app/AppWindows.h"
#include "app/MatchList.h"
#include "app/RecordCommands.h"
#include "table/dBaseFile.h"

namespace {

// Checks Edit and Append by the screen they show and the bytes they leave in T.DBF. Most tests
// queue the keys of a whole session and then call Run; a few open the table themselves and call
// EditSelected or AppendCommand directly, to look at the table and the MatchList afterwards. A
// check given with a key runs before that key is handled, so it sees what the earlier keys led to.
// Records are compared as 12 raw characters: the deletion mark, 8 of name and 3 of number.
class RecordCommandsTest : public AppSessionTest {
 protected:
  // The counts in the expected status lines, such as "Update 1/3", rest on these three records.
  // Tests that need other contents call MakeTable again before the session starts.
  void SetUp() override {
    AppSessionTest::SetUp();
    MakeTable({{"Ann", " 30"}, {"Bob", " 41"}, {"Cid", " 52"}});
  }
  // The texts are captured by value, because the check runs later, during the session, when the
  // caller's arguments are gone.
  static std::function<void()> Shows(const std::string& Status, const std::string& Name) {
    return [Status, Name] {
      EXPECT_EQ(FormStatus(), Status);
      EXPECT_EQ(FormField(1), Name);
    };
  }
  // Banner key, then Edit.
  void StartEdit() { keys.Then("x").Then("{Enter}"); }
  void Exit() { keys.Then("{End}{Enter}"); }
};

TEST_F(RecordCommandsTest, EditF10WritesTheRecordAndShowsTheNext) {
  StartEdit();
  // The check still finds "Ann", since it runs before "Anna" is typed; the new name is seen only
  // in the file.
  keys.Then("Anna{F10}", Shows("Update 1/3", "Ann"))
      .Then("{F10}", Shows("Update 2/3", "Bob"))
      .Then("{F10}", Shows("Update 3/3", "Cid"))
      .Then("{Esc}", Shows("Update 3/3", "Cid"));  // past the last: the last again
  Exit();
  EXPECT_EQ(Run(), 0);
  const auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], " Anna     30");
  EXPECT_EQ(records[1], " Bob      41");
  // The header carries the day of the change (the machine's 2026-12-20).
  const std::string dbf = FileBytes("T.DBF");
  // The year byte counts from 1900, so 2026 is stored as 126; month and day follow as plain
  // numbers.
  EXPECT_EQ(static_cast<uint8_t>(dbf[1]), 126);
  EXPECT_EQ(dbf[2], 12);
  EXPECT_EQ(dbf[3], 20);
}

// Two F10 lead to record 3 and two PgUp back to record 1. The third PgUp has no record to go to
// and stays there.
TEST_F(RecordCommandsTest, PgUpOnTheFirstFieldShowsThePreviousRecord) {
  StartEdit();
  keys.Then("{F10}{F10}")
      .Then("{PgUp}", Shows("Update 3/3", "Cid"))
      .Then("{PgUp}", Shows("Update 2/3", "Bob"))
      .Then("{PgUp}", Shows("Update 1/3", "Ann"))
      .Then("{Esc}", Shows("Update 1/3", "Ann"));
  Exit();
  EXPECT_EQ(Run(), 0);
}

// The second {Enter} opens Edit again straight from the bar, which still stands on it.
TEST_F(RecordCommandsTest, EditResumesOnTheRecordLeft) {
  StartEdit();
  keys.Then("{F10}").Then("{Esc}", Shows("Update 2/3", "Bob")).Then("{Enter}").Then("{Esc}", Shows("Update 2/3", "Bob"));
  Exit();
  EXPECT_EQ(Run(), 0);
}

// {Enter} only moves on to the next field and counts as no change. Comparing the whole file also
// shows that the date in the header was not touched.
TEST_F(RecordCommandsTest, EscWithoutChangeLeavesAtOnceWritingNothing) {
  const std::string before = FileBytes("T.DBF");
  StartEdit();
  keys.Then("{Enter}{Esc}");
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(FileBytes("T.DBF"), before);
}

TEST_F(RecordCommandsTest, EscAfterAChangeAsksWithYOffered) {
  StartEdit();
  keys.Then("Zed{Enter}{Esc}").Then("n", [] {
    // DialogWindow 20,8 - 60,11: interior from 21,9.
    EXPECT_EQ(Text(21, 9, 26), " Record has been modified!");
    EXPECT_EQ(Text(21, 10, 21), " Save before exit?  Y");
    EXPECT_EQ(TheScreen().Attr(21, 9), 0x71);
  });
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Records()[0], " Ann      30");
}

// The question offers Y, so {Enter} and {Esc} leave it standing and save. {Del} empties the
// answer, and a blank does not save.
TEST_F(RecordCommandsTest, TheAnswersToTheSaveQuestion) {
  struct Case {
    const char* Answer;
    bool Saved;
  };
  for (const Case& c : {Case{"N", false}, Case{"n", false}, Case{"{Del}{Enter}", false}, Case{"Y", true},
                        Case{"y", true}, Case{"T", true}, Case{"t", true}, Case{"{Esc}", true}, Case{"{Enter}", true}}) {
    // Made anew for each answer, or the "Zed" saved by one case would still be there for the next.
    MakeTable({{"Ann", " 30"}, {"Bob", " 41"}});
    StartEdit();
    keys.Then("Zed{Enter}{Esc}").Then(c.Answer);
    Exit();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Records()[0], c.Saved ? " Zed      30" : " Ann      30") << c.Answer;
  }
}

TEST_F(RecordCommandsTest, StatusLineTexts) {
  std::vector<std::vector<std::string>> many;
  for (int i = 1; i <= 123; ++i) many.push_back({"R" + std::to_string(i), ""});
  MakeTable(many);
  StartEdit();
  keys.Then("{F10}{F10}{F10}{F10}").Then("{Esc}", Shows("Update 5/123", "R5"));
  keys.Then("{Right}{Enter}").Then("{Esc}", Shows("Append EOF/123", ""));
  Exit();
  EXPECT_EQ(Run(), 0);
}

// The first form is blank. After F10 the count goes from 3 to 4 and the next form starts with
// "Dora" and " 63" already filled in.
TEST_F(RecordCommandsTest, AppendStartsBlankThenCarriesTheValuesEntered) {
  keys.Then("x").Then("{Right}{Enter}");
  keys.Then("Dora{Enter}63{F10}", Shows("Append EOF/3", ""))
      .Then("{Esc}", [] {
        EXPECT_EQ(FormStatus(), "Append EOF/4");
        EXPECT_EQ(FormField(1), "Dora");
        EXPECT_EQ(FormField(2), " 63");
      });
  Exit();
  EXPECT_EQ(Run(), 0);
  const auto records = Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3], " Dora     63");
}

// F10 appends even when nothing was typed. The {Esc} then leaves the second form, also untouched,
// without a question, so just one record is added.
TEST_F(RecordCommandsTest, AppendOfAnUntouchedFormAddsABlankRecord) {
  keys.Then("x").Then("{Right}{Enter}").Then("{F10}").Then("{Esc}");
  Exit();
  EXPECT_EQ(Run(), 0);
  const auto records = Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3], std::string(12, ' '));
}

TEST_F(RecordCommandsTest, AppendEscAfterTypingAsksAndSaves) {
  keys.Then("x").Then("{Right}{Enter}").Then("Eve{Enter}{Esc}").Then("y");
  // After a saved append the next Edit shows the new record.
  keys.Then("{Home}{Enter}").Then("{Esc}", Shows("Update 4/4", "Eve"));
  Exit();
  EXPECT_EQ(Run(), 0);
  const auto records = Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3], " Eve" + std::string(8, ' '));
}

// "Eve" is stored as record 4, but {Esc} leaves the following form, which was not saved. Edit
// therefore starts at record 1, unlike after an append saved on leaving.
TEST_F(RecordCommandsTest, EditAfterAnAppendLeftOnAnUnsavedFormStartsAtTheTop) {
  keys.Then("x").Then("{Right}{Enter}").Then("Eve{F10}").Then("{Esc}");
  keys.Then("{Home}{Enter}").Then("{Esc}", Shows("Update 1/4", "Ann"));
  Exit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(RecordCommandsTest, F9InEditMarksTheRecordInTheFileAtOnce) {
  StartEdit();
  // The file is read while the form is still open, so the mark must already be on disk and not
  // wait for F10 or the end of the edit.
  keys.Then("{F9}").Then("{Esc}", [this] {
    EXPECT_EQ(Text(4, 23, 7), "Deleted");
    EXPECT_EQ(Records()[0][0], '*');
  });
  Exit();
  EXPECT_EQ(Run(), 0);
}

// With no records the status reads 0/0. F10 turns the blank form into record 1, and the form then
// stays on it as 1/1.
TEST_F(RecordCommandsTest, EmptyTableShowsABlankRecordThatF10Appends) {
  MakeTable({});
  StartEdit();
  keys.Then("Solo{F10}", Shows("Update 0/0", "")).Then("{Esc}", Shows("Update 1/1", "Solo"));
  Exit();
  EXPECT_EQ(Run(), 0);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], " Solo" + std::string(7, ' '));
}

TEST_F(RecordCommandsTest, TheKeyHelpOfEachRecordCommandNamesF2) {
  StartEdit();
  keys.Then("{Esc}", [] {
    EXPECT_EQ(TrimRight(HeadlessMachine::Row(25)),
              "          ESC to Abort,  F10 For Next Record,  F9 to Delete/Undelete F2 Browse");
  });
  keys.Then("{Right}{Enter}").Then("{Esc}", [] {
    EXPECT_EQ(TrimRight(HeadlessMachine::Row(25)),
              "          ESC to Quit,  F10 For Next Record,  F9 to Delete/Undelete F2 Browse");
  });
  Exit();
  EXPECT_EQ(Run(), 0);
  // EditSelected is called here without Run, so the test starts the modules and defines the
  // windows itself, and has to open the table and fetch a record first.
  StartModules();
  DefineAppWindows();
  dBaseFile table(dir.Path("T"));
  table.TableOpen();
  table.RecordGet(1);
  MatchList list;
  keys.Then("{Esc}", [] {
    // 79 columns: the screen's last cell stays free.
    EXPECT_EQ(HeadlessMachine::Row(25),
              "          ESC to Abort,  F10 to Quit and Save,  F9 to Delete/Undelete F2 Browse ");
  });
  EditSelected(table, list);
  table.TableClose();
}

// {Down} moves the grid to Bob, so the answer decides about the second record, not the one on
// which Edit began.
TEST_F(RecordCommandsTest, EscInTheGridAfterAChangeAsksTheSaveQuestion) {
  for (const char* answer : {"n", "y"}) {
    MakeTable({{"Ann", " 30"}, {"Bob", " 41"}});
    StartEdit();
    keys.Then("{F2}{Down}Zed{Enter}{Esc}").Then(answer, [] {
      EXPECT_EQ(Text(21, 10, 21), " Save before exit?  Y");
    });
    Exit();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Records()[1], answer[0] == 'y' ? " Zed      41" : " Bob      41") << answer;
  }
}

TEST_F(RecordCommandsTest, AppendThroughTheGridRewritesAStoredRecordInPlace) {
  StartModules();
  DefineAppWindows();
  dBaseFile table(dir.Path("T"));
  table.TableOpen();
  MatchList list;
  // The contents do not matter: the test only asks whether AppendCommand keeps the block or lets
  // it go.
  list.MatchItems.reset(static_cast<uint8_t*>(std::calloc(20, 1)));
  // The new record left unchanged, Cid renamed in the grid, the form on it
  // again and F10: Cid is written where it is; the next form is a new record.
  keys.Then("{F2}{Up}Cy{F2}{F10}", [] { EXPECT_EQ(FormStatus(), "Append EOF/3"); })
      .Then("{Esc}", [] { EXPECT_EQ(FormStatus(), "Append EOF/3"); });
  AppendCommand(table, list);
  EXPECT_EQ(table.RecordCount, 3);
  EXPECT_NE(list.MatchItems, nullptr);  // nothing appended: the list still holds
  table.TableClose();
  EXPECT_EQ(Records()[2], " Cy       52");
}

// The counterpart of the test before: here F10 really adds a record, so the list is dropped and
// the choice goes from 3 back to 1.
TEST_F(RecordCommandsTest, AnAppendEmptiesTheMatchList) {
  StartModules();
  DefineAppWindows();
  dBaseFile table(dir.Path("T"));
  table.TableOpen();
  MatchList list;
  list.MatchItems.reset(static_cast<uint8_t*>(std::calloc(20, 1)));
  list.MatchChoice = 3;
  keys.Then("{F10}{Esc}");
  AppendCommand(table, list);
  EXPECT_EQ(list.MatchItems, nullptr);
  EXPECT_EQ(list.MatchChoice, 1);
  table.TableClose();
}

TEST_F(RecordCommandsTest, EditSelectedIsOneFormThatSavesOnF10) {
  StartModules();
  DefineAppWindows();
  dBaseFile table(dir.Path("T"));
  table.TableOpen();
  table.RecordGet(2);
  MatchList list;
  // Typing replaces the old value: "Bo" over "Bob" is stored as "Bo". No {Esc} is queued, because
  // F10 alone ends this form.
  keys.Then("Bo{F10}", [] { EXPECT_EQ(Text(11, 25, 36), "ESC to Abort,  F10 to Quit and Save,"); });
  EditSelected(table, list);
  EXPECT_EQ(table.RecordNumber, 3);  // the next record is current
  // The same call now opens a blank form for a new record instead of editing the current one.
  list.AppendChosen = true;
  keys.Then("New{F10}", [] { EXPECT_EQ(FormStatus(), "Append EOF/3"); });
  EditSelected(table, list);
  EXPECT_EQ(table.RecordCount, 4);
  table.TableClose();
  const auto records = Records();
  EXPECT_EQ(records[1], " Bo       41");
  EXPECT_EQ(records[3], " New" + std::string(8, ' '));
}

}  // namespace
