#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"
#include "screen/PickList.h"
#include "screen/Windows.h"
#include "support/HeadlessScreen.h"

namespace {

// Items of ItemSize bytes: a length byte, the text, then zeros.
std::vector<uint8_t> MakeItems(const std::vector<std::string>& texts, uint16_t itemSize) {
  // A text has itemSize - 1 bytes of room, as the first byte holds its length; with a size of 12,
  // the second item begins at offset 12 and its text at 13.
  std::vector<uint8_t> items(texts.size() * itemSize, 0);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    items[i * itemSize] = static_cast<uint8_t>(texts[i].size());
    std::memcpy(&items[i * itemSize + 1], texts[i].data(), texts[i].size());
  }
  return items;
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> texts;
  // Adding 100 and dropping the first digit keeps the leading zero: 7 gives "107", then "07", so
  // "item07". This holds for up to 99 items.
  for (int i = 1; i <= count; ++i) texts.push_back("item" + std::to_string(100 + i).substr(1));
  return texts;
}

// A window whose interior is 29 x 5 at 11,3: four item rows and the
// "-- more --" row. Text 14 on 1, highlight 1 on 7.
constexpr int AreaX = 11, AreaY = 3, AreaWidth = 29, PageRows = 4;
// An attribute byte is background x 16 + text colour: 1 x 16 + 14 = 0x1E, and 7 x 16 + 1 = 0x71.
constexpr uint8_t Normal = 0x1E, Highlight = 0x71;

class PickListTest : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    DefineWindow(10, 2, 40, 8, 14, 1, 7, 1, 7, true, "[ LIST ]", true, window);
    OpenWindow(window);
  }

  // Runs the list over texts with the key script already queued; when the
  // script is used up, the screen is captured and Enter is pressed.
  int32_t Pick(const std::vector<std::string>& texts, int32_t start, uint16_t itemSize = 12) {
    items = MakeItems(texts, itemSize);
    // The hook removes itself before it hands over the Enter, so it serves one Pick and the next
    // call sets a fresh one.
    machine->OnExhausted = [this] {
      shown = TakeCells();
      cursorVisibleWhileWaiting = TheScreen().CursorVisible;
      machine->OnExhausted = nullptr;
      return uint8_t{13};
    };
    return PickFromList(items.data(), itemSize, static_cast<int32_t>(texts.size()), start);
  }
  std::string ShownRow(int row) const {  // the interior's row as captured
    // The capture counts from 0 and the screen from 1: interior row 1 is screen row 3, index 2.
    // The low byte of a cell is its character, the high byte its attribute.
    std::string s;
    for (int x = AreaX; x < AreaX + AreaWidth; ++x)
      s += static_cast<char>(shown[AreaY + row - 2][x - 1] & 0xFF);
    return s;
  }
  uint8_t ShownAttr(int column, int row) const {
    return static_cast<uint8_t>(shown[AreaY + row - 2][AreaX + column - 2] >> 8);
  }
  int BarRow() const {  // the highlighted row of the capture, 0 for none
    int found = 0;
    for (int r = 1; r <= PageRows; ++r) {
      // Column 1 decides whether a row counts as the bar; the loop below then demands the
      // highlight across all 29 columns, and a second such row fails the test.
      if (ShownAttr(1, r) != Highlight) continue;
      for (int c = 1; c <= AreaWidth; ++c) EXPECT_EQ(ShownAttr(c, r), Highlight);
      EXPECT_EQ(found, 0) << "two bars";
      found = r;
    }
    return found;
  }
  // s may have at most AreaWidth characters, since the subtraction is unsigned and would wrap.
  static std::string Padded(const std::string& s) { return s + std::string(AreaWidth - s.size(), ' '); }

  ScreenWindow window;
  std::vector<uint8_t> items;
  CellImage shown{};
  // Starts as true so that the check for a hidden cursor passes only when the hook has run and
  // seen it hidden.
  bool cursorVisibleWhileWaiting = true;
};

TEST_F(PickListTest, ShortListShowsFromRowOneWithABlankLastRow) {
  EXPECT_EQ(Pick(Numbered(3), 1), 1);
  EXPECT_EQ(ShownRow(1), Padded(" item01"));
  EXPECT_EQ(ShownRow(3), Padded(" item03"));
  EXPECT_EQ(ShownRow(4), Padded(""));
  EXPECT_EQ(ShownRow(5), Padded(""));
  EXPECT_EQ(BarRow(), 1);
  EXPECT_FALSE(cursorVisibleWhileWaiting);
  EXPECT_TRUE(TheScreen().CursorVisible);
  EXPECT_EQ(AttrAt(AreaX, AreaY), Normal);  // the bar is coloured back
}

TEST_F(PickListTest, EndAndDownStopAtTheLastItemOfAShortList) {
  machine->Ext(Keys::End);
  EXPECT_EQ(Pick(Numbered(3), 1), 3);
  EXPECT_EQ(BarRow(), 3);
  for (int i = 0; i < 6; ++i) machine->Ext(Keys::Down);
  EXPECT_EQ(Pick(Numbered(3), 1), 3);
}

TEST_F(PickListTest, MoreLineAppearsOnlyWhenItemsFollow) {
  Pick(Numbered(PageRows), 1);
  EXPECT_EQ(ShownRow(5), Padded(""));
  Pick(Numbered(PageRows + 1), 1);
  EXPECT_EQ(ShownRow(5), Padded(std::string((AreaWidth - 10) / 2, ' ') + "-- more --"));
  EXPECT_EQ(ShownRow(4), Padded(" item04"));
}

TEST_F(PickListTest, StartPlacesThePageAndTheBar) {
  struct Case {
    int32_t start;
    std::string firstRow;
    int bar;
  } cases[] = {
      {1, " item01", 1},
      {4, " item04", 1},   // 4 div 4 x 4: the page starts with item 4
      {9, " item08", 2},   // k x PageRows + 1 lies on the second row
      {20, " item17", 4},  // the last full page
      {50, " item17", 1},  // beyond the count: last page, bar on its first row
      {0, " item01", 1},
  };
  // In these cases the page starts at start div 4 x 4, held between 1 and 17 = 20 - 4 + 1, so 20
  // gives top 17 with the bar on row 4.
  for (const Case& c : cases) {
    const int32_t chosen = Pick(Numbered(20), c.start);
    EXPECT_EQ(ShownRow(1), Padded(c.firstRow)) << c.start;
    EXPECT_EQ(BarRow(), c.bar) << c.start;
    const int32_t top = std::stoi(c.firstRow.substr(5));
    // The choice must agree with what was shown: for start 9 the top row gives 8, and 8 + 2 - 1 =
    // 9.
    EXPECT_EQ(chosen, top + c.bar - 1) << c.start;
  }
}

TEST_F(PickListTest, MovementKeys) {
  struct Case {
    const char* name;
    std::vector<uint8_t> keys;  // extended scan codes
    int32_t start;
    int32_t chosen;
    int bar;
  } cases[] = {
      {"Home", {Keys::Home}, 9, 1, 1},
      {"End", {Keys::End}, 1, 10, 4},
      {"PgDn", {Keys::PgDn}, 2, 6, 2},
      {"PgDn on the last page keeps the last full page", {Keys::PgDn, Keys::PgDn, Keys::PgDn}, 1, 7, 1},
      {"PgUp", {Keys::PgDn, Keys::PgDn, Keys::PgUp}, 1, 3, 1},
      {"PgUp on the first page", {Keys::PgUp}, 2, 2, 2},
      {"Down moves the bar", {Keys::Down, Keys::Down}, 1, 3, 3},
      {"Down on the last row scrolls", {Keys::Down, Keys::Down, Keys::Down, Keys::Down}, 1, 5, 4},
      {"Up moves the bar", {Keys::Up}, 5, 4, 1},  // page 4..7, bar on item 5 (row 2)
      {"Up on row 1 scrolls", {Keys::Up, Keys::Up}, 5, 3, 1},
      {"Up at the top", {Keys::Up}, 1, 1, 1},
      {"Down at the end", {Keys::End, Keys::Down}, 1, 10, 4},
  };
  // With ten items the last full page starts at 7. PgDn twice from item 1 therefore goes 1, 5, 7
  // rather than 9, and PgUp then goes back four from there to 3.
  for (const Case& c : cases) {
    for (uint8_t k : c.keys) machine->Ext(k);
    EXPECT_EQ(Pick(Numbered(10), c.start), c.chosen) << c.name;
    EXPECT_EQ(BarRow(), c.bar) << c.name;
    EXPECT_TRUE(machine->Tones.empty()) << c.name;
  }
}

TEST_F(PickListTest, FirstLetterJumpsFromTheTopOfTheList) {
  const std::vector<std::string> texts = {"apple", "Banana", "cherry", "berry", "Date", "bean", "elder"};
  // The bar is at the last item when the letter arrives, so landing on 2 shows that the search
  // begins at item 1, not at the bar.
  machine->Ext(Keys::End);
  machine->Type("b");
  EXPECT_EQ(Pick(texts, 1), 2);  // "Banana": the upper-case form, first from item 1
  machine->Type("d");
  EXPECT_EQ(Pick(texts, 1), 5);
  EXPECT_EQ(ShownRow(1), Padded(" berry"));  // the last full page shows it
  EXPECT_EQ(BarRow(), 2);
  machine->Type("B");
  EXPECT_EQ(Pick(texts, 7), 2);  // an upper-case key finds only upper case
  EXPECT_TRUE(machine->Tones.empty());
}

TEST_F(PickListTest, LetterThatBeginsNoItemBeepsAndMovesNothing) {
  machine->Ext(Keys::Down);
  machine->Ext(Keys::Down);
  machine->Type("z");
  EXPECT_EQ(Pick(Numbered(10), 1), 3);
  EXPECT_EQ(BarRow(), 3);
  ASSERT_EQ(machine->Tones.size(), 1u);
  EXPECT_EQ(machine->Tones[0].Frequency, 600);
  EXPECT_EQ(machine->Tones[0].Duration, 200);
  // Off the start page too: the bar stays on the item it is on.
  machine->Ext(Keys::PgDn);
  machine->Type("q");
  EXPECT_EQ(Pick(Numbered(10), 1), 5);
}

TEST_F(PickListTest, LeftRightAndOtherExtendedKeysBeep) {
  machine->Ext(Keys::Left);
  machine->Ext(Keys::Right);
  machine->Ext(61);  // F3 (F1 shows the keys)
  EXPECT_EQ(Pick(Numbered(10), 3), 3);
  EXPECT_EQ(machine->Tones.size(), 3u);
}

TEST_F(PickListTest, EscapeReturnsZero) {
  machine->Ext(Keys::Down);
  machine->Key(Keys::Esc);
  // No hook is needed, as Esc ends the list. The temporary vector lives until the whole expression
  // is done, so its data stays valid during the call.
  EXPECT_EQ(PickFromList(MakeItems(Numbered(5), 12).data(), 12, 5, 1), 0);
  EXPECT_TRUE(TheScreen().CursorVisible);
}

TEST_F(PickListTest, BarMovesByRecolouringAndKeepsTheText) {
  machine->Ext(Keys::Down);
  Pick(Numbered(10), 1);
  EXPECT_EQ(BarRow(), 2);
  EXPECT_EQ(ShownRow(2), Padded(" item02"));
  EXPECT_EQ(ShownAttr(1, 1), Normal);
}

TEST_F(PickListTest, LongItemsAreCutAtTheRightEdge) {
  const std::string wide(40, 'w');
  Pick({wide, "short"}, 1, 60);
  EXPECT_EQ(ShownRow(1), " " + wide.substr(0, AreaWidth - 1));
  EXPECT_EQ(ShownRow(2), Padded(" short"));
}

TEST_F(PickListTest, EmptyListReturnsZero) {
  machine->Ext(Keys::End);
  machine->Ext(Keys::Down);
  EXPECT_EQ(Pick({}, 1), 0);
  EXPECT_EQ(BarRow(), 0);
}

// The menu bar: a one-row window like the main menu's, items of 10 bytes
// (9 characters each, one column apart; the highlight takes both).
class PickFromBarTest : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    DefineWindow(1, 25, 80, 25, 14, 4, 14, 4, 7, false, "", true, window);
    OpenWindow(window);
    items = MakeItems(menu, 10);
  }
  int32_t Bar(int32_t start) {
    machine->OnExhausted = [this] {
      shown = TakeCells();
      machine->OnExhausted = nullptr;
      return uint8_t{13};
    };
    return PickFromBar(items.data(), 10, static_cast<int32_t>(menu.size()), start);
  }
  int HighlightedItem() const {
    int found = 0;
    for (int i = 1; i <= 7; ++i) {
      const auto attr = [&](int x) { return shown[24][x - 1] >> 8; };
      // Item i owns columns (i - 1) x 10 + 1 to i x 10, so item 3 has 21 to 30; its first column
      // decides, and the rest must match.
      if (attr((i - 1) * 10 + 1) != 0x74) continue;
      for (int x = (i - 1) * 10 + 1; x <= i * 10; ++x) EXPECT_EQ(attr(x), 0x74);
      found = i;
    }
    return found;
  }
  const std::vector<std::string> menu = {" Edit", " Append", " Select", " Print",
                                         " Pack", " Info", " Exit"};
  ScreenWindow window;
  std::vector<uint8_t> items;
  CellImage shown{};
};

TEST_F(PickFromBarTest, DrawsEveryItemInItsColumns) {
  EXPECT_EQ(Bar(1), 1);
  EXPECT_EQ(HeadlessMachine::Row(25),
            " Edit     " " Append   " " Select   " " Print    " " Pack     " " Info     "
            " Exit     " "          ");
  EXPECT_EQ(HighlightedItem(), 1);
  EXPECT_EQ(AttrAt(1, 25), 0x4E);
  EXPECT_TRUE(TheScreen().CursorVisible);
}

TEST_F(PickFromBarTest, Keys) {
  struct Case {
    const char* name;
    std::vector<uint8_t> keys;  // extended scan codes
    int32_t start;
    int32_t chosen;
  } cases[] = {
      {"start 0", {}, 0, 1},
      {"start beyond the count", {}, 9, 7},
      {"Right", {Keys::Right, Keys::Right}, 1, 3},
      {"Right wraps to the first", {Keys::Right}, 7, 1},
      {"Left wraps to the last", {Keys::Left}, 1, 7},
      {"Left", {Keys::Left}, 4, 3},
      {"Home", {Keys::Home}, 5, 1},
      {"End", {Keys::End}, 2, 7},
      {"ignored keys", {Keys::PgUp, Keys::PgDn, Keys::Up, Keys::Down, Keys::F1}, 4, 4},
  };
  // Starts outside 1 to 7 are brought to the nearer end, but Left and Right wrap around, unlike Up
  // and Down in the list.
  for (const Case& c : cases) {
    for (uint8_t k : c.keys) machine->Ext(k);
    EXPECT_EQ(Bar(c.start), c.chosen) << c.name;
    EXPECT_EQ(HighlightedItem(), c.chosen) << c.name;
  }
  // The E does not jump to an item as a first letter would in the list, and it is not answered
  // with a beep.
  machine->Type("xE ");  // plain keys other than Enter and ESC do nothing
  EXPECT_EQ(Bar(2), 2);
  EXPECT_TRUE(machine->Tones.empty());
}

TEST_F(PickFromBarTest, EscapeReturnsZero) {
  machine->Ext(Keys::Right);
  machine->Key(Keys::Esc);
  EXPECT_EQ(PickFromBar(items.data(), 10, 7, 1), 0);
}

TEST_F(PickFromBarTest, OverlongItemIsReportedAndShownCut) {
  // Twelve characters from offset 1 reach offset 12, inside the second item; the loop then writes
  // the length and letter of "B" over offsets 10 and 11, so that item still reads correctly.
  items = MakeItems({"ABCDEFGHIJKL", "B"}, 10);
  items[0] = 12;  // the length byte claims more than the item holds
  std::vector<std::pair<int16_t, std::string>> reports;
  SetErrorHandler([&](int16_t code, const std::string& text) { reports.emplace_back(code, text); });
  machine->Ext(Keys::Right);  // one redraw more
  machine->Key(13);
  const int32_t chosen = PickFromBar(items.data(), 10, 2, 1);
  // The handler refers to the local reports, so it must be taken off before the test ends.
  SetErrorHandler(nullptr);
  EXPECT_EQ(chosen, 2);
  ASSERT_EQ(reports.size(), 2u);  // once per drawing of the bar
  EXPECT_EQ(reports[0], (std::pair<int16_t, std::string>{851, "Error in TQ_Pick_Line_Item Length"}));
  // Nine characters are shown, one less than the item size, and the tenth column stays blank as
  // the gap before B.
  EXPECT_EQ(HeadlessMachine::Text(1, 25, 20), "ABCDEFGHI B         ");
}

TEST(SortItems, SortsByTheItemStringsInEitherDirection) {
  HeadlessMachine machine;
  ScreenKitStart();
  auto texts = [](const std::vector<uint8_t>& items, uint16_t size) {
    std::string s;
    for (std::size_t i = 0; i < items.size(); i += size)
      s += std::string(reinterpret_cast<const char*>(&items[i + 1]), items[i]) + ",";
    return s;
  };
  std::vector<uint8_t> items = MakeItems({"B", "A", "C"}, 8);
  SortItems(items.data(), 8, 3, false);
  EXPECT_EQ(texts(items, 8), "C,B,A,");
  SortItems(items.data(), 8, 3, true);
  EXPECT_EQ(texts(items, 8), "A,B,C,");

  // The bytes after the string (a record number in the match list) travel
  // with their item.
  items = MakeItems({"smith", "jones", "brown"}, 12);
  // Offset 11 is the last byte of a 12-byte item, beyond the length byte and the five letters, so
  // it is no part of the sorted string.
  for (int i = 0; i < 3; ++i) items[i * 12 + 11] = static_cast<uint8_t>(i + 1);
  SortItems(items.data(), 12, 3, true);
  EXPECT_EQ(texts(items, 12), "brown,jones,smith,");
  EXPECT_EQ(items[11], 3);
  EXPECT_EQ(items[23], 2);
  EXPECT_EQ(items[35], 1);

  items = MakeItems({"Z", "A"}, 4);
  SortItems(items.data(), 4, 1, true);  // one item: nothing to do
  // The buffer holds two items but the count says one, so Z must stay before A.
  EXPECT_EQ(texts(items, 4), "Z,A,");
}

}  // namespace
