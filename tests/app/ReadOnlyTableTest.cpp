// A table whose header and files disagree, opened in the program: one message
// that says what disagrees, "Read-only" on the status line, every record the
// file holds shown, and F9, Append and Pack refused with the reason; the files
// stay byte for byte as they were. A sound table opens as before.
#include <filesystem>

#include "AppSession.h"
#include "DamagedTables.h"

namespace {

class ReadOnlyTableTest : public AppSessionTest {
 protected:
  static std::function<void()> Shows(int Record) {
    return [Record] {
      EXPECT_EQ(Text(13, 23, 10), "Update " + std::to_string(Record) + "/" + std::to_string(Damaged::Records));
      EXPECT_EQ(Text(70, 23, 9), "Read-only");
    };
  }
  std::vector<std::string> DirectoryNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ReadOnlyTableTest, EveryDamageOpensReadOnlyAndNothingIsWritten) {
  for (const Damaged::Case& c : Damaged::Cases()) {
    SCOPED_TRACE(c.What);
    const Damaged::Files files = Damaged::Make(dir, c);
    const std::vector<std::string> before = DirectoryNames();
    errors.Clear();
    {
      KeySession walk{*machine};
      walk.Then("x").Then("{Enter}");  // the banner, then Edit
      for (int r = 1; r < Damaged::Records; ++r) walk.Then("{F10}", Shows(r));
      walk.Then("{F9}", Shows(Damaged::Records))
          .Then("{Esc}", [] { EXPECT_EQ(Text(3, 23, 7), "       "); })  // F9 refused: not marked
          .Then("{Right}{Enter}")                                       // Append
          .Then("{Right}{Right}{Right}{Enter}")                         // Pack
          .Then("{End}{Enter}");
      EXPECT_EQ(Run({dir.Path("t")}), 0);
      EXPECT_TRUE(walk.Done());
    }
    ASSERT_EQ(errors.Errors.size(), 4u) << errors.Describe();
    EXPECT_EQ(errors.Errors[0].Code, 100);
    const std::string& message = errors.Errors[0].Text;
    EXPECT_EQ(message.rfind("t.dbf: ", 0), 0u) << message;
    for (const Damaged::Kind* kind : c.Kinds) EXPECT_NE(message.find(kind->Phrase), std::string::npos) << message;
    // What mends it: the repair, save for a missing memo file, which only
    // the file put back mends (the repair reports it and leaves it).
    const std::string hint = c.Mendable()          ? "rovana --repair mends it"
                             : c.Kinds.size() == 1 ? "only the memo file put back mends it"
                                                   : "rovana --repair mends all but the missing memo file";
    EXPECT_NE(message.find("Opened read-only; " + hint + "."), std::string::npos) << message;
    for (std::size_t i = 1; i < 4; ++i) {
      EXPECT_EQ(errors.Errors[i].Code, 5);
      EXPECT_EQ(errors.Errors[i].Text, "t.dbf is read-only: its header and files disagree; " + hint);
    }
    EXPECT_EQ(FileBytes("t.dbf"), files.Dbf);
    if (files.HasDbt) {
      EXPECT_EQ(FileBytes("t.dbt"), files.Dbt);
    }
    EXPECT_EQ(DirectoryNames(), before);
    errors.Clear();
  }
}

// The message at open shows whole in the error window, also for four kinds
// of damage in a table of a long name (as GIS exports are named): the name
// and what mends the table stay, whole phrases of the list give way to
// "and N more", and the list keeps as many as the window has room for.
TEST_F(ReadOnlyTableTest, TheMessageAtOpenFitsTheErrorWindow) {
  const auto& k = Damaged::Kinds();
  const Damaged::Case four{"four", {&k[0], &k[3], &k[4], &k[5]}};
  const std::string name = "customer_addresses_of_the_northern_region_2026";
  for (const std::string& table : {std::string("t"), name}) {
    SCOPED_TRACE(table);
    Damaged::Make(dir, four);
    if (table != "t") {
      std::filesystem::rename(dir.Path("t.dbf"), dir.Path(table + ".dbf"));
      std::filesystem::rename(dir.Path("t.dbt"), dir.Path(table + ".dbt"));
    }
    errors.Clear();
    keys.Then("x").Then("{End}{Enter}");
    EXPECT_EQ(Run({dir.Path(table)}), 0);
    ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
    const std::string& message = errors.Errors[0].Text;
    EXPECT_TRUE(FitsErrorWindow(100, message)) << message;
    EXPECT_EQ(message.rfind(table + ".dbf: " + four.Kinds[0]->Phrase, 0), 0u) << message;
    const std::string tail = ". Opened read-only; rovana --repair mends it.";
    ASSERT_GE(message.size(), tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail) << message;
    std::size_t shown = 0;
    for (const Damaged::Kind* kind : four.Kinds) shown += message.find(kind->Phrase) != std::string::npos;
    if (table == "t") {
      EXPECT_EQ(shown, 4u) << message;
    } else {
      EXPECT_GE(shown, 2u) << message;
      EXPECT_NE(message.find("; and " + std::to_string(4 - shown) + " more" + tail), std::string::npos) << message;
    }
  }
  errors.Clear();
}

// The sound table of the cases opens without a word, is written as ever, and
// shows no mark: the row's right end has the structure key instead.
TEST_F(ReadOnlyTableTest, TheSoundTableOpensForWriting) {
  const Damaged::Files files = Damaged::Make(dir, {"sound", {}});
  keys.Then("x").Then("{Enter}").Then("{Esc}", [] {
    EXPECT_EQ(Text(13, 23, 10), "Update 1/6");
    EXPECT_EQ(Text(63, 23, 16), "Ctrl-T Structure");
  }).Then("{End}{Enter}");
  EXPECT_EQ(Run({dir.Path("t")}), 0);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  EXPECT_EQ(FileBytes("t.dbf"), files.Dbf);
  EXPECT_EQ(FileBytes("t.dbt"), files.Dbt);
}

}  // namespace
