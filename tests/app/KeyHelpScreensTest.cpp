// F1 on every screen of a run: the window lists the keys the screen's key
// line names and the keys the README gives for that screen, and any key
// gives the screen back as it was (cells and cursor), the screen going on.
#include <filesystem>
#include <memory>
#include <utility>

#include "AppSession.h"
#include "app/FormKeys.h"
#include "forms/BrowseKeyHelp.h"
#include "support/KeyHelpShown.h"
#include "support/VfpFixture.h"
#include "table/dBaseFile.h"

namespace {

// Words of the key line (row 25) and the key of the window each names.
using LineNames = std::vector<std::pair<std::string, std::string>>;
using KeyList = std::vector<std::string>;

const KeyList ListKeys = {"Up / Down", "PgUp / PgDn", "Home / End", "a letter", "Enter", "ESC", "F1", "Ctrl-Q"};
const KeyList FormWindowKeys = {"Enter, Tab, Down", "Up", "PgDn / PgUp", "F10", "F9", "F2", "ESC",
                                "Ctrl-T",           "F1", "Ctrl-Q"};

class KeyHelpScreensTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    MakeTable({{"Ann", " 30"}, {"Bob", " 41"}});
  }

  // At the key the program waits for now: F1, the window, a key to close
  // it, and then After, read on the screen as it was before F1.
  void HelpHere(const std::string& Title, const KeyList& Keys, const LineNames& Line, const std::string& After) {
    auto before = std::make_shared<ScreenPicture>();
    keys.Then("{F1}",
              [before, Line] {
                *before = ScreenPicture();
                for (const auto& [words, key] : Line)
                  EXPECT_NE(Row(25).find(words), std::string::npos) << "\"" << words << "\" on: " << Row(25);
              })
        .Then("x",
              [Title, Keys, Line] {
                const HelpWindowShown w = FindHelpWindow(Title);
                ASSERT_TRUE(w.Found) << Title;
                for (const std::string& key : Keys) EXPECT_TRUE(w.Lists(key)) << Title << " lacks " << key << w.Describe();
                for (const auto& [words, key] : Line)
                  EXPECT_TRUE(w.Lists(key)) << Title << " lacks " << key << ", named on the line" << w.Describe();
              })
        .Then(After, [before, Title] { EXPECT_TRUE(ScreenPicture() == *before) << Title << " left the screen changed"; });
  }
  void Banner() { keys.Then("x"); }
  void Exit() { keys.Then("{End}{Enter}"); }
};

TEST_F(KeyHelpScreensTest, TheMenuBar) {
  Banner();
  KeyList keys = {"Left / Right", "Home / End", "Enter", "ESC", "F1", "Ctrl-Q"};
  for (const char* command : {"Edit", "Append", "Select", "Print", "Pack", "Info", "Exit"}) keys.push_back(command);
  HelpHere("[ Menu Keys ]", keys, {{"F1 Help", "F1"}}, "{End}{Enter}");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(this->keys.Done());
}

TEST_F(KeyHelpScreensTest, TheRecordFormOfEditAndOfAppend) {
  Banner();
  keys.Then("{Enter}");
  const LineNames edit = {{"ESC to Abort,", "ESC"}, {"F10 For Next Record,", "F10"},
                          {"F9 to Delete/Undelete", "F9"}, {"F2 Browse", "F2"}};
  // After the window the field still takes what is typed in place of its value.
  HelpHere("[ Record Keys ]", FormWindowKeys, edit, "Zed{F10}");
  keys.Then("{Esc}{Right}{Enter}");
  const LineNames append = {{"ESC to Quit,", "ESC"}, {"F10 For Next Record,", "F10"},
                            {"F9 to Delete/Undelete", "F9"}, {"F2 Browse", "F2"}};
  HelpHere("[ Record Keys ]", FormWindowKeys, append, "{Esc}");
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Records()[0], " Zed      30");
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(KeyHelpScreensTest, TheGridAndACellBeingEdited) {
  Banner();
  keys.Then("{Enter}").Then("{F2}");
  const KeyList grid = {"Up / Down", "PgUp / PgDn", "Ctrl-Home / Ctrl-End", "Left / Right", "Home / End",
                        "Enter, or typing", "F9", "F2", "ESC", "Ctrl-G", "F3", "F4 / Shift-F4", "F5", "F6",
                        "Shift-F6", "F7", "F8", "Ctrl-T", "F1", "Ctrl-Q"};
  const LineNames line = {{"^G Go", "Ctrl-G"}, {"F3 Find", "F3"},   {"F4/Sh-F4 Next/Prev", "F4 / Shift-F4"},
                          {"F5 Sort", "F5"},   {"F6 Filter", "F6"}, {"Sh-F6 Off", "Shift-F6"},
                          {"F7 Count", "F7"},  {"F8 Del", "F8"}};
  HelpHere("[ Grid Keys ]", grid, line, "{Enter}");
  // In the cell's entry F1 shows the grid's keys; typing then replaces the value.
  HelpHere("[ Grid Keys ]", grid, line, "Kim{Enter}");
  keys.Then("{Esc}").Then("y");  // " Save before exit? "
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Records()[0], " Kim      30");
}

TEST_F(KeyHelpScreensTest, TheStructureScreen) {
  Banner();
  keys.Then("{Enter}").Then("{CtrlT}");
  const LineNames line = {{"Ctrl-N Insert", "Ctrl-N"},
                          {"Ctrl-U Remove", "Ctrl-U"},
                          {"Ctrl-Up/Ctrl-Down Move", "Ctrl-Up / Ctrl-Down"},
                          {"Ctrl-End Save", "Ctrl-End"},
                          {"ESC Exit", "ESC"}};
  HelpHere("[ Structure Keys ]", {"Up / Down", "PgUp / PgDn", "Left / Right, Tab", "Enter, or typing", "F1", "Ctrl-Q"},
           line, "{Esc}");
  keys.Then("{Esc}");
  Exit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(KeyHelpScreensTest, SelectsQuestionsAndItsList) {
  Banner();
  keys.Then("{Right}{Right}{Enter}");
  HelpHere("[ Select Keys ]", ListKeys, {}, "{Enter}");  // the field
  HelpHere("[ Select Keys ]", ListKeys, {}, "{Enter}");  // the text it begins with
  KeyList list = ListKeys;
  HelpHere("[ Select List Keys ]", list,
           {{"ESC to Exit,", "ESC"}, {"RETURN to Select Entry", "Enter"}, {"F1 Help", "F1"}}, "{Esc}");
  Exit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(KeyHelpScreensTest, PrintsFieldsAndItsQuestion) {
  Banner();
  keys.Then("{Right}{Right}{Right}{Enter}");
  KeyList print = ListKeys;
  print.push_back("Y");
  HelpHere("[ Print Keys ]", print, {}, "{Enter}");
  keys.Then("{Esc}");
  HelpHere("[ Print Keys ]", print, {}, "n");  // " Do you want to print this?"
  Exit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(KeyHelpScreensTest, TheTableAndIndexLists) {
  {
    dBaseFile table(dir.Path("T"));
    table.TableOpen();
    table.IndexOn(dir.Path("NAMES"), "NAME");
    table.TableClose();
  }
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.Dir());
  Banner();
  HelpHere("[ Table List Keys ]", ListKeys, {{"F1 Help", "F1"}, {"Ctrl-Q Quit", "Ctrl-Q"}}, "{Enter}");
  HelpHere("[ Index List Keys ]", ListKeys,
           {{"Choose an index or [ESC]", "ESC"}, {"F1 Help", "F1"}, {"Ctrl-Q Quit", "Ctrl-Q"}}, "{Esc}");
  Exit();
  const std::vector<const char*> argv = {"rovana"};
  EXPECT_EQ(RovanaMain(1, argv.data()), 0);
  std::filesystem::current_path(before);
  EXPECT_TRUE(keys.Done());
}

// Ctrl-Q in the window leaves as Ctrl-Q in the field does: the text typed
// is kept and the save question asked.
TEST_F(KeyHelpScreensTest, CtrlQInTheWindowLeavesTheProgramAskingToSave) {
  Banner();
  keys.Then("{Enter}").Then("Zoe{F1}").Then("\x11", [] { EXPECT_TRUE(FindHelpWindow("[ Record Keys ]").Found); });
  keys.Then("y", [] { EXPECT_NE(Row(10).find("Save before exit?"), std::string::npos) << Row(10); });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
  EXPECT_EQ(Records()[0], " Zoe      30");
}

// The key lines of an 80-column row are the commands' words as they always
// were; a wider row names F1 and Ctrl-Q too, and the grid's ESC, Enter, F2
// and F9.
TEST_F(KeyHelpScreensTest, AWiderRowNamesF1CtrlQAndTheGridsOtherKeys) {
  dBaseFile table(dir.Path("T"));
  table.TableOpen();
  const std::string edit = std::string(10, ' ') + "ESC to Abort,  F10 For Next Record,  F9 to Delete/Undelete F2 Browse";
  EXPECT_EQ(KeyLine(FormKeys(table, FormCommand::Edit), 79), edit);
  EXPECT_EQ(KeyLine(FormKeys(table, FormCommand::Edit), 200), edit + "  F1 Help  Ctrl-Q Quit");
  EXPECT_EQ(KeyLine(FormKeys(table, FormCommand::Selected), 88),
            std::string(10, ' ') + "ESC to Abort,  F10 to Quit and Save,  F9 to Delete/Undelete F2 Browse  F1 Help");
  const std::string grid = " ^G Go F3 Find F4/Sh-F4 Next/Prev F5 Sort F6 Filter Sh-F6 Off F7 Count F8 Del";
  EXPECT_EQ(KeyLine(BrowseKeyHelp(table), 79), grid);
  EXPECT_EQ(KeyLine(BrowseKeyHelp(table), 200), " Enter Edit F9 Mark F2 Form ESC Exit" + grid + " F1 Help Ctrl-Q Quit");
  // F1 first, then Ctrl-Q, then ESC: what a row of 110 columns holds.
  EXPECT_EQ(KeyLine(BrowseKeyHelp(table), 110), " ESC Exit" + grid + " F1 Help Ctrl-Q Quit");
  table.TableClose();
}

// A table with a field that may be null: the form names the null key in the
// room it always had, and both windows list it.
TEST_F(KeyHelpScreensTest, TheNullKeyOfATableWithNullableFields) {
  WriteFileBytes(dir.Path("V.DBF"), VfpTableBytes({{"NAME", 'V', 6, 0, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}},
                                                  {std::string(" Eve\0\0\x03\x00", 8)}));
  dBaseFile table(dir.Path("V"));
  table.TableOpen();
  const ScreenKeys form = FormKeys(table, FormCommand::Edit);
  EXPECT_EQ(KeyLine(form, 79), std::string(10, ' ') + "ESC to Abort,  F10 For Next Record,  F9 Del/Undel F2 Browse ^N .NULL.");
  for (const ScreenKeys& keys : {form, BrowseKeyHelp(table)}) {
    const bool listed = std::any_of(keys.Entries.begin(), keys.Entries.end(),
                                    [](const KeyHelpEntry& e) { return e.Key == "Ctrl-N"; });
    EXPECT_TRUE(listed) << keys.Title;
  }
  table.TableClose();
}

}  // namespace
