// Select through the menu: the field chooser, the search text, the sorted
// list with its "- APPEND -" entry, editing a match and coming back to it.
#include "AppSession.h"
#include "index/NdxCheck.h"
#include "table/dBaseFile.h"

namespace {

// Screen places of the windows (outer boxes from the application's table):
// FieldSelectWindow 32,2 - 48,15 lists its items from column 34, row 3;
// ItemsWindow 10,2 - 70,22 lists from column 12, row 3.
std::string FieldItem(int N) { return TrimRight(HeadlessMachine::Text(34, 2 + N, 13)); }
std::string ListItem(int N) { return HeadlessMachine::Text(12, 2 + N, 13); }
uint8_t ListAttr(int N) { return TheScreen().Attr(12, 2 + N); }
constexpr uint8_t ListBar = 0x71;  // highlight 1 on 7
constexpr uint8_t ListText = 0x1E;  // 14 on 1

class SelectCommandTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    MakeTable({{"SMITH", " 30"}, {"ASMUS", " 41"}, {"Smythe", " 52"}, {"Jones", " 63"}});
  }
  // Banner key, then Select on the bar.
  void StartSelect() { keys.Then("x").Then("{Right}{Right}{Enter}"); }
  void Exit() { keys.Then("{End}{Enter}"); }
  static std::function<void()> Lists(std::vector<std::string> Items) {
    return [Items] {
      for (std::size_t i = 0; i < Items.size(); ++i)
        EXPECT_EQ(TrimRight(ListItem(static_cast<int>(i) + 1)), Items[i]) << "entry " << i + 1;
      EXPECT_EQ(TrimRight(ListItem(static_cast<int>(Items.size()) + 1)), "");
    };
  }
};

TEST_F(SelectCommandTest, FindsThePrefixWithoutRegardToCaseSortedByStoredText) {
  StartSelect();
  keys.Then("{Enter}", [] {
        EXPECT_EQ(FieldItem(1), "NAME");
        EXPECT_EQ(FieldItem(2), "AGE");
        EXPECT_NE(Row(2).find("FIELD SELECT"), std::string::npos);  // the title is cut to the frame
      })
      .Then("sm{Enter}", [] {
        // DialogWindow 20,8 - 60,11 titled for the search.
        EXPECT_EQ(Text(21, 9, 22), "Enter select criteria:");
        EXPECT_NE(Row(8).find("[ Search Criteria ]"), std::string::npos);
      })
      .Then("{Esc}", [] {
        Lists({"SMITH", "Smythe", "- APPEND"})();
        EXPECT_NE(Row(2).find("[ ITEMS ]"), std::string::npos);
        EXPECT_EQ(Row(25), std::string(22, ' ') + "ESC to Exit,  RETURN to Select Entry  F1 Help" + std::string(13, ' '));
        EXPECT_EQ(ListAttr(1), ListBar);
        EXPECT_EQ(ListAttr(2), ListText);
      });
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
}

TEST_F(SelectCommandTest, ChoosingAMatchEditsItAndTheListComesBackOnIt) {
  StartSelect();
  keys.Then("{Enter}").Then("s{Enter}");
  keys.Then("{Down}{Enter}", Lists({"SMITH", "Smythe", "- APPEND"}))
      .Then("Smythy{F10}", [] {
        EXPECT_EQ(Text(11, 25, 36), "ESC to Abort,  F10 to Quit and Save,");
        EXPECT_EQ(FormField(1), "Smythe");
        EXPECT_EQ(FormStatus(), "Update 3/4");
      })
      // The list is shown again as it was found, the bar on the entry chosen.
      .Then("{Esc}", [] {
        Lists({"SMITH", "Smythe", "- APPEND"})();
        EXPECT_EQ(ListAttr(2), ListBar);
      });
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Records()[2], " Smythy   52");
}

TEST_F(SelectCommandTest, AppendEntryOpensABlankRecordAndTheNextListHasIt) {
  StartSelect();
  keys.Then("{Enter}").Then("sm{Enter}");
  keys.Then("{End}{Enter}")
      .Then("Smart{F10}", [] { EXPECT_EQ(FormField(1), ""); })
      // The append emptied the list: the search runs again and finds it.
      .Then("{Esc}", [] {
        Lists({"SMITH", "Smart", "Smythe", "- APPEND"})();
        EXPECT_EQ(ListAttr(1), ListBar);
      });
  Exit();
  EXPECT_EQ(Run(), 0);
  const auto records = Records();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[4], " Smart" + std::string(6, ' '));
}

TEST_F(SelectCommandTest, EscapeInTheChooserOrTheSearchTextSearchesNothing) {
  StartSelect();
  keys.Then("{Esc}").Then("{Enter}").Then("{Enter}").Then("sm{Esc}").Then("{Left}{Left}{Enter}").Then("{Esc}", [] {
    // Back on the menu and from there into Edit: the table has not moved.
    EXPECT_EQ(FormStatus(), "Update 1/4");
  });
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
}

TEST_F(SelectCommandTest, NothingFoundLeavesOnlyTheAppendEntry) {
  StartSelect();
  keys.Then("{Enter}").Then("zz{Enter}").Then("{Esc}", Lists({"- APPEND"}));
  Exit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(SelectCommandTest, SearchTextIsCutToEightAndThenToTheFieldsWidth) {
  struct Case {
    const char* Field;  // keys that choose the field
    const char* Typed;
    std::vector<std::string> Found;
  };
  const Case cases[] = {
      {"{Enter}", "", {"ASMUS", "Jones", "SMITH", "Smythe", "- APPEND"}},  // empty matches all
      {"{Enter}", "smithxyzq", {"- APPEND"}},                             // 8 characters: smithxyz
      {"{Enter}", "Smythe  extra", {"Smythe", "- APPEND"}},              // cut to 8: "Smythe  "
      {"{Down}{Enter}", " 41", {" 41", "- A"}},                           // a field of 3: "- APPEND -" cut
      {"{Down}{Enter}", " 4199999", {" 41", "- A"}},                      // cut to the field's 3
  };
  for (const Case& c : cases) {
    StartSelect();
    keys.Then(c.Field).Then(std::string(c.Typed) + "{Enter}").Then("{Esc}", Lists(c.Found));
    Exit();
    EXPECT_EQ(Run(), 0) << c.Typed;
  }
}

TEST_F(SelectCommandTest, DeletedRecordsAreSearchedToo) {
  StartSelect();
  keys.Then("{Enter}").Then("j{Enter}").Then("{Enter}").Then("{F9}").Then("{Esc}").Then("{Esc}");
  keys.Then("{Enter}").Then("{Enter}").Then("j{Enter}").Then("{Esc}", Lists({"Jones", "- APPEND"}));
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Records()[3][0], '*');
}

TEST_F(SelectCommandTest, WithAnIndexTheSearchIsPhysicalAndTheTableEndsOnTheIndexTop) {
  {
    dBaseFile table(dir.Path("T"));
    table.TableOpen();
    table.IndexOn(dir.Path("NAMES"), "NAME");
    table.TableClose();
  }
  StartSelect();
  keys.Then("{Enter}").Then("{Enter}").Then("{Esc}", Lists({"ASMUS", "Jones", "SMITH", "Smythe", "- APPEND"}));
  // Edit now shows the first record in index order (ASMUS, record 2).
  keys.Then("{Home}{Enter}").Then("{Esc}", [] {
    EXPECT_EQ(FormField(1), "ASMUS");
    EXPECT_EQ(FormStatus(), "Update 2/4");
  });
  Exit();
  EXPECT_EQ(Run({dir.Path("T"), dir.Path("NAMES")}), 0);
}

// An index that lacks a record (built before another program appended it):
// Select finds the record in the file, and choosing it edits that record,
// not the one the table stood on; storing it gives the index its entry.
TEST_F(SelectCommandTest, ARecordTheIndexLacksIsTheOneEdited) {
  MakeTable({{"SMITH", " 30"}, {"ASMUS", " 41"}, {"Smythe", " 52"}});
  {
    dBaseFile table(dir.Path("T"));
    table.TableOpen();
    table.IndexOn(dir.Path("NAMES"), "NAME");
    table.TableClose();
  }
  MakeTable({{"SMITH", " 30"}, {"ASMUS", " 41"}, {"Smythe", " 52"}, {"Jones", " 63"}});
  ASSERT_EQ(NdxCheck(dir.Path("NAMES.NDX")).Entries.size(), 3u);
  StartSelect();
  keys.Then("{Enter}").Then("j{Enter}");
  keys.Then("{Enter}", Lists({"Jones", "- APPEND"})).Then("Jonas{F10}", [] {
    EXPECT_EQ(FormField(1), "Jones");
    EXPECT_EQ(FormStatus(), "Update 4/4");
  });
  keys.Then("{Esc}");
  Exit();
  EXPECT_EQ(Run({dir.Path("T"), dir.Path("NAMES")}), 0);
  EXPECT_TRUE(keys.Done());
  const std::vector<std::string> records = Records();
  EXPECT_EQ(records[1], " ASMUS    41");  // the record the table stood on
  EXPECT_EQ(records[3], " Jonas    63");
  const NdxCheckResult index = NdxCheck(dir.Path("NAMES.NDX"), 4);
  EXPECT_EQ(index.Problems, "");
  ASSERT_EQ(index.Entries.size(), 4u);
  EXPECT_EQ(index.Entries[1].Record, 4);  // ASMUS, Jonas, SMITH, Smythe
}

TEST_F(SelectCommandTest, MemoFieldsAreNotOffered) {
  DbfFixture fixture;
  fixture.Fields = {{"NOTE", 'M', 10}, {"CODE", 'C', 4}, {"TEXT", 'M', 10}, {"QTY", 'N', 2}};
  fixture.Add({"", "AB", "", "1"});
  fixture.Version = 0x83;
  fixture.Write(dir.Path("T.DBF"));
  WriteDbt(dir.Path("T.DBT"), {});
  StartSelect();
  keys.Then("{Esc}", [] {
    EXPECT_EQ(FieldItem(1), "CODE");
    EXPECT_EQ(FieldItem(2), "QTY");
    EXPECT_EQ(FieldItem(3), "");
  });
  Exit();
  EXPECT_EQ(Run(), 0);
}

}  // namespace

namespace {

// A table of 300 fields (a header of 9,633 bytes) whose names keep the case
// their writer gave: Select offers every field and searches the last.
TEST_F(AppSessionTest, SelectOffersEveryFieldOfAWideTableWhateverTheCaseOfTheirNames) {
  DbfFixture fixture;
  for (int i = 1; i < 300; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "c%03d", i);
    fixture.Fields.push_back({name, 'C', 1});
  }
  fixture.Fields.push_back({"LastCity", 'C', 6});
  std::vector<std::string> values(299, "x");
  values.push_back("Bergen");
  fixture.Add(values);
  values.back() = "Oslo";
  fixture.Add(values);
  fixture.Write(dir.Path("T.DBF"));
  keys.Then("x").Then("{Right}{Right}{Enter}");
  keys.Then("{End}", [] { EXPECT_EQ(FieldItem(1), "c001"); })
      .Then("{Enter}", [] {
        EXPECT_EQ(FieldItem(1), "c290");
        EXPECT_EQ(FieldItem(11), "LastCity");
      })
      .Then("o{Enter}")
      .Then("{Esc}", [] {
        EXPECT_EQ(TrimRight(ListItem(1)), "Oslo");
        EXPECT_EQ(TrimRight(ListItem(2)), "- APPE");  // cut to the field's width
      })
      .Then("{End}{Enter}");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
}

}  // namespace
