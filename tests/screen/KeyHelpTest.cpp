// The keys of a screen in one table: the key line made from it in a given
// room, and the F1 window, which gives the screen back as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/KeyInput.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/KeyHelp.h"
#include "screen/PickList.h"
#include "screen/ScreenServices.h"
#include "screen/Windows.h"
#include "support/HeadlessScreen.h"
#include "support/KeyHelpShown.h"
#include "support/KeyScript.h"

namespace {

// Two entries of the screen's own words (rank 0), two that give way (C
// before B), one of the window only.
ScreenKeys Sample() {
  return {"[ Sample Keys ]",
          2,
          {{"A", "does a", "A", 0},
           {"B", "does b", " B", 2},
           {"Ctrl-W", "the window's only", "", 0},
           {"C", "does c", " C1x", 1},
           {"D", "does d", " D", 0}}};
}

TEST(KeyLineTest, OwnWordsAlwaysTheOthersInRankOrderWhileThereIsRoomEachInItsPlace) {
  const struct {
    int Room;
    std::string Line;
  } cases[] = {
      {100, "  A B C1x D"},  // all, in the table's order
      {9, "  A C1x D"},      // C is wanted before B
      {8, "  A D"},          // C does not fit: B, though shorter, does not go before it
      {5, "  A D"},          // exactly the own words
      {3, "  A"},            // a row narrower than the own words cuts them
      {0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyLine(Sample(), c.Room), c.Line) << "room " << c.Room;
}

TEST(KeyLineTest, EveryScreenNamesF1ThenCtrlQ) {
  ScreenKeys keys{"[ T ]", 0, {{"X", "x", "X", 0}}};
  AddHelpAndQuitKeys(keys.Entries, "  ");
  EXPECT_EQ(KeyLine(keys, 80), "X  F1 Help  Ctrl-Q Quit");
  EXPECT_EQ(KeyLine(keys, 22), "X  F1 Help");
}

class KeyHelpTest : public HeadlessScreenTest {
 protected:
  KeySession keys{*machine};
};

TEST_F(KeyHelpTest, TheWindowListsEveryKeyInTheMiddleAndAnyKeyGivesTheScreenBack) {
  FillPattern();
  SetOutputArea(5, 4, 60, 20);
  SetTextColour(3);
  SetTextBackground(5);
  MoveCursor(7, 9);
  SetCursorShape(true);
  HideCursor();
  LastKey = 'q';
  ExtendedKey = false;
  const ScreenPicture before;
  const uint8_t attribute = TextAttribute();
  keys.Then("{PgDn}", [] {
    const HelpWindowShown w = FindHelpWindow("[ Sample Keys ]");
    ASSERT_TRUE(w.Found);
    for (const char* key : {"A", "B", "Ctrl-W", "C", "D"}) EXPECT_TRUE(w.Lists(key)) << key << w.Describe();
    // Keys in one column, what they do in the next.
    EXPECT_EQ(w.Rows[2], "Ctrl-W  the window's only");
    EXPECT_EQ(w.Rows[0], "A       does a");
    EXPECT_EQ(TrimLeft(w.Rows.back()), "Press any Key");
    EXPECT_LE(std::abs((w.X1 - 1) - (ScreenColumns - w.X2)), 1);  // centred
    EXPECT_LE(std::abs((w.Y1 - 1) - (ScreenRows - w.Y2)), 1);
  });
  const ScreenKeys sample = Sample();
  ShowKeyHelp(sample);
  EXPECT_TRUE(keys.Done());
  EXPECT_TRUE(ScreenPicture() == before);
  const OutputArea a = CurrentOutputArea();
  EXPECT_EQ((std::array{a.X1, a.Y1, a.X2, a.Y2}), (std::array{5, 4, 60, 20}));
  EXPECT_EQ(TextAttribute(), attribute);
  EXPECT_EQ(LastKey, 'q');  // the key that closed the window is used up
  EXPECT_FALSE(ExtendedKey);
  EXPECT_EQ(CurrentWindow(), BaseWindow());
}

TEST_F(KeyHelpTest, F1ShowsTheKeysOfTheScreenInUseAndNothingWithoutOne) {
  const ScreenKeys outer{"[ Outer Keys ]", 0, {{"O", "outer", "", 0}}};
  const ScreenKeys inner{"[ Inner Keys ]", 0, {{"I", "inner", "", 0}}};
  const ScreenPicture blank;
  ShowKeyHelp();  // no key is read: the script is empty
  EXPECT_TRUE(ScreenPicture() == blank);
  const KeysInUse a(outer);
  {
    const KeysInUse b(inner);
    keys.Then("x", [] { EXPECT_TRUE(FindHelpWindow("[ Inner Keys ]").Found); });
    ShowKeyHelp();
  }
  keys.Then("x", [] { EXPECT_TRUE(FindHelpWindow("[ Outer Keys ]").Lists("O")); });
  ShowKeyHelp();
  EXPECT_TRUE(keys.Done());
  EXPECT_TRUE(ScreenPicture() == blank);
}

TEST_F(KeyHelpTest, CtrlQClosesTheWindowAndStillLeavesTheProgram) {
  for (const char* quit : {"\x11", "\x03"}) {
    keys.Then(quit);
    const ScreenKeys sample = Sample();
    ShowKeyHelp(sample);
    // The screen beneath reads it as the user's Ctrl-Q: ESC that keeps a
    // line being typed.
    EXPECT_EQ(GetKey(), Keys::Esc);
    EXPECT_TRUE(QuitKeyPressed());
    EXPECT_TRUE(QuitRequested);
    KeyboardStart();
  }
}

TEST_F(KeyHelpTest, KeysBeyondTheScreenGoOnAFurtherPage) {
  ScreenKeys many{"[ Many Keys ]", 0, {}};
  for (int i = 1; i <= 30; ++i) many.Entries.push_back({"K" + std::to_string(i), "key " + std::to_string(i), "", 0});
  keys.Then("x", [] {
        const HelpWindowShown w = FindHelpWindow("[ Many Keys ]");
        ASSERT_EQ(w.Y2 - w.Y1 + 1, ScreenRows);
        EXPECT_TRUE(w.Lists("K1") && w.Lists("K22"));
        EXPECT_FALSE(w.Lists("K23"));
        EXPECT_NE(w.Rows.back().find("Press any Key for more"), std::string::npos);
      })
      .Then("x", [] {
        const HelpWindowShown w = FindHelpWindow("[ Many Keys ]");
        EXPECT_TRUE(w.Lists("K23") && w.Lists("K30"));
        EXPECT_FALSE(w.Lists("K22"));
        EXPECT_EQ(TrimLeft(w.Rows.back()), "Press any Key");
      });
  const ScreenPicture before;
  ShowKeyHelp(many);
  EXPECT_TRUE(keys.Done());
  EXPECT_TRUE(ScreenPicture() == before);
}

// The choosers and the line input read F1 themselves: the window, then the
// list or the field goes on as before it.
TEST_F(KeyHelpTest, PickListsAndTheLineInputShowTheKeysAndGoOn) {
  const ScreenKeys sample = Sample();
  const KeysInUse inUse(sample);
  std::vector<uint8_t> items(3 * 6, 0);
  for (int i = 0; i < 3; ++i) {
    items[static_cast<std::size_t>(i * 6)] = 4;
    std::memcpy(&items[static_cast<std::size_t>(i * 6 + 1)], ("ite" + std::to_string(i + 1)).data(), 4);
  }
  ScreenPicture before;
  keys.Then("{Down}").Then("{F1}", [&] { before = ScreenPicture(); })
      .Then("x", [] { EXPECT_TRUE(FindHelpWindow("[ Sample Keys ]").Found); })
      .Then("{Down}{Enter}", [&] { EXPECT_TRUE(ScreenPicture() == before); });
  EXPECT_EQ(PickFromList(items.data(), 6, 3, 1), 3);

  // The bar: F1 neither moves it nor chooses.
  keys.Then("{Right}{F1}").Then("x").Then("{Enter}");
  EXPECT_EQ(PickFromBar(items.data(), 6, 3, 1), 2);

  // A field: typing after the window still replaces the text offered.
  KeyInput input;
  keys.Then("{F1}").Then("x", [] { EXPECT_TRUE(FindHelpWindow("[ Sample Keys ]").Found); }).Then("new{Enter}");
  EXPECT_EQ(input.LineInput("old", 10, 5, 8), "new");
  EXPECT_TRUE(keys.Done());
}

}  // namespace
