// The menu bar: where it starts, ESC, and that only " Exit" leaves.
#include "AppSession.h"

namespace {

// The item under the bar's highlight (red on light grey), 0 when none.
int Highlighted() {
  for (int i = 1; i <= 7; ++i)
    if (TheScreen().Attr((i - 1) * 10 + 1, 25) == 0x74) return i;
  return 0;
}

class MainMenuTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    MakeTable({{"Ann", "30"}});
  }
  static std::function<void()> BarOn(int Item) {
    return [Item] { EXPECT_EQ(Highlighted(), Item); };
  }
};

TEST_F(MainMenuTest, TheBarShowsTheSevenCommands) {
  keys.Then("x").Then("{End}{Enter}", [] {
    // F1 in the room after the bar (Ctrl-Q needs more than there is).
    EXPECT_EQ(Row(25), " Edit      Append    Select    Print     Pack      Info      Exit       F1 Help ");
    EXPECT_EQ(Highlighted(), 1);
    EXPECT_EQ(TheScreen().Attr(11, 25), 0x4E);
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(MainMenuTest, EscBringsTheBarBackOnEdit) {
  keys.Then("x")
      .Then("{Right}{Right}{Right}{Esc}", BarOn(1))
      .Then("{Esc}", BarOn(1))
      .Then("{Left}{Enter}", BarOn(1));
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
}

TEST_F(MainMenuTest, TheBarStartsOnTheLastCommand) {
  keys.Then("x")
      .Then("{Right}{Right}{Right}{Right}{Right}{Enter}")  // Info: the banner again
      .Then("x", [] { EXPECT_EQ(Text(33, 5, 6), "Tavrin"); })
      .Then("{Home}{Right}{Enter}", BarOn(6))  // Append
      .Then("{Esc}")
      .Then("{Right}{Right}{Enter}", BarOn(2))  // Print
      .Then("{Esc}")                            // no field chosen
      .Then("{Right}{Enter}", BarOn(4))         // Pack: nothing deleted
      .Then("{Home}{Left}{Right}{Right}{Right}{Enter}", BarOn(5))  // Select
      .Then("{Esc}")                                              // no field chosen
      .Then("{End}{Enter}", BarOn(3));
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
}

TEST_F(MainMenuTest, ExitClosesTheTableUntouched) {
  const std::string before = FileBytes("T.DBF");
  keys.Then("x").Then("{End}{Enter}");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(FileBytes("T.DBF"), before);
}

}  // namespace
