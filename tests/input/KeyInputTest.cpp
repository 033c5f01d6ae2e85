#include <gtest/gtest.h>

#include <string>

#include "input/KeyInput.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "platform/Cp437.h"
#include "support/CodePageInUse.h"
#include "support/HeadlessScreen.h"

namespace {

class KeyInputTest : public HeadlessScreenTest {
 protected:
  // Runs LineInput with the queued keys; when they are used up, the state of
  // the screen is noted and Enter ends the input. enterNeeded tells whether
  // that happened.
  std::string Input(const std::string& initial, int width, int x = 21, int y = 2) {
    fieldX = x;
    enterNeeded = false;
    machine->OnExhausted = [this] {
      enterNeeded = true;
      cursorAtEnd = TheScreen().CursorX - fieldX + 1;
      tallWhileWaiting = TheScreen().CursorTall;
      machine->OnExhausted = nullptr;
      return uint8_t{13};
    };
    const std::string result = input.LineInput(initial, x, y, width);
    machine->OnExhausted = nullptr;
    return result;
  }
  KeyInput input;
  int fieldX = 0;
  bool enterNeeded = false;
  int cursorAtEnd = 0;  // the field position of the cursor when the script ran out
  bool tallWhileWaiting = false;
};

TEST_F(KeyInputTest, FirstKeyReplacesTheTextAndRunningPastTheEndLeavesTheField) {
  input.StayInField = false;
  machine->Type("n");
  EXPECT_EQ(Input("Y", 1), "n");
  EXPECT_FALSE(enterNeeded);
  EXPECT_EQ(LastKey, 110);
  EXPECT_FALSE(ExtendedKey);
  EXPECT_FALSE(EscapePressed);
  EXPECT_EQ(CharAt(21, 2), 'Y');  // the screen shows the text as drawn before the key

  input.StayInField = true;
  machine->Type("n");
  EXPECT_EQ(Input("Y", 1), "n");
  EXPECT_TRUE(enterNeeded);
  EXPECT_EQ(cursorAtEnd, 1);
  EXPECT_EQ(CharAt(21, 2), 'n');
}

TEST_F(KeyInputTest, InsertAndOverwrite) {
  machine->Ext(Keys::Right);
  machine->Type("x");
  EXPECT_EQ(Input("ABC", 5), "AxBC");
  machine->Ext(Keys::Ins);
  machine->Ext(Keys::Right);
  machine->Type("x");
  EXPECT_EQ(Input("ABC", 5), "AxC");
  machine->Ext(Keys::Ins);
  machine->Ext(Keys::End);
  machine->Type("yz");
  EXPECT_EQ(Input("ABC", 5), "ABCyz");  // overwrite behind the last character appends
}

TEST_F(KeyInputTest, InsertIntoAFullFieldPushesAndBeeps) {
  machine->Ext(Keys::Home);
  machine->Type("X");
  EXPECT_EQ(Input("ABCDE", 5), "XABCD");
  EXPECT_EQ(cursorAtEnd, 1);
  ASSERT_EQ(machine->Tones.size(), 1u);
  EXPECT_EQ(machine->Tones[0].Frequency, 600);
  EXPECT_EQ(machine->Tones[0].Duration, 200);

  input.StayInField = false;  // pushing never leaves the field
  machine->Ext(Keys::Home);
  machine->Type("XY");
  EXPECT_EQ(Input("ABCDE", 5), "YXABC");
  EXPECT_TRUE(enterNeeded);
  EXPECT_EQ(cursorAtEnd, 1);
  EXPECT_EQ(machine->Tones.size(), 3u);
  EXPECT_EQ(HeadlessMachine::Text(21, 2, 5), "YXABC");
}

TEST_F(KeyInputTest, EndGoesBehindTheTextButStaysInAFullField) {
  machine->Ext(Keys::End);
  Input("ABC", 5);
  EXPECT_EQ(cursorAtEnd, 4);

  input.StayInField = false;
  machine->Ext(Keys::End);
  EXPECT_EQ(Input("ABCDE", 5), "ABCDE");
  EXPECT_TRUE(enterNeeded);  // End did not leave the field
  EXPECT_EQ(cursorAtEnd, 5);
}

TEST_F(KeyInputTest, RightPastAFullFieldLeavesItWhenNotStaying) {
  input.StayInField = false;
  machine->Ext(Keys::End);
  machine->Ext(Keys::Right);
  EXPECT_EQ(Input("ABCDE", 5), "ABCDE");
  EXPECT_FALSE(enterNeeded);
  EXPECT_EQ(LastKey, 77);
  EXPECT_TRUE(ExtendedKey);

  input.StayInField = true;
  machine->Ext(Keys::End);
  machine->Ext(Keys::Right);
  Input("ABCDE", 5);
  EXPECT_TRUE(enterNeeded);
  EXPECT_EQ(cursorAtEnd, 5);
}

TEST_F(KeyInputTest, TypingPastTheEndLeavesWithThePrintableKey) {
  input.StayInField = false;
  machine->Type("abcd");
  EXPECT_EQ(Input("", 3), "abc");
  EXPECT_EQ(LastKey, 'c');
  ASSERT_EQ(machine->Keys.size(), 1u);  // "d" is still waiting
  machine->Keys.clear();
}

TEST_F(KeyInputTest, EscapeReturnsTheInitialText) {
  machine->Type("xyz");
  machine->Ext(Keys::Home);
  machine->Key(Keys::Esc);
  EXPECT_EQ(Input("ABC", 5), "ABC");
  EXPECT_TRUE(EscapePressed);
  EXPECT_EQ(LastKey, 27);
  EXPECT_FALSE(enterNeeded);
  // The next call clears the flag.
  EXPECT_EQ(Input("ABC", 5), "ABC");
  EXPECT_FALSE(EscapePressed);
}

TEST_F(KeyInputTest, KeysThatEndTheInput) {
  struct Case {
    const char* name;
    bool extended;
    uint8_t code;
  } cases[] = {
      {"Enter", false, 13},   {"Tab", false, 9},       {"Ctrl-O", false, 15},
      {"Shift-Tab", true, 15}, {"Up", true, 72},       {"PgUp", true, 73},
      {"Down", true, 80},     {"PgDn", true, 81},      {"Ctrl-End", true, 117},
      {"Ctrl-Home", true, 119},
  };
  for (const Case& c : cases) {
    machine->Type("q");
    if (c.extended) {
      machine->Ext(c.code);
    } else {
      machine->Key(c.code);
    }
    EXPECT_EQ(Input("ABC", 5), "q") << c.name;
    EXPECT_FALSE(enterNeeded) << c.name;
    EXPECT_EQ(LastKey, c.code) << c.name;
    EXPECT_EQ(ExtendedKey, c.extended) << c.name;
    EXPECT_FALSE(EscapePressed) << c.name;
  }
}

TEST_F(KeyInputTest, DeletingKeys) {
  struct Case {
    const char* name;
    std::vector<uint8_t> ext;  // extended keys first, then the plain ones
    std::string plain;
    std::string result;
  } cases[] = {
      {"Backspace on position 1", {}, "\b", "ABC"},
      {"Del behind the last character", {Keys::End, Keys::Del}, "", "ABC"},
      {"Backspace behind the text", {Keys::End}, "\b", "AB"},
      {"Del on position 1", {Keys::Home, Keys::Del}, "", "BC"},
      {"Left then Backspace", {Keys::End, Keys::Left}, "\b", "AC"},
      {"Left on position 1", {Keys::Left, Keys::Del}, "", "BC"},
  };
  for (const Case& c : cases) {
    for (uint8_t k : c.ext) machine->Ext(k);
    machine->Type(c.plain);
    EXPECT_EQ(Input("ABC", 5), c.result) << c.name;
    EXPECT_TRUE(machine->Tones.empty()) << c.name;
  }
}

// A Backspace on position 1 deletes nothing and is no first key: the text
// typed after it still replaces the initial one (the date mask, full, would
// otherwise be pushed aside character by character). A Backspace that
// deletes, or a move, keeps the text for what follows.
TEST_F(KeyInputTest, ABackspaceThatDeletesNothingLeavesTheFirstKeyToCome) {
  machine->Type("\b\b07/04/99");
  EXPECT_EQ(Input("  /  /  ", 8), "07/04/99");
  EXPECT_TRUE(machine->Tones.empty());
  machine->Ext(Keys::End);
  machine->Type("\bx");
  EXPECT_EQ(Input("ABC", 5), "ABx");
  machine->Ext(Keys::Right);
  machine->Ext(Keys::Left);
  machine->Type("\bx");
  EXPECT_EQ(Input("ABC", 5), "xABC");
}

TEST_F(KeyInputTest, DeletedCharactersAreWipedFromTheScreen) {
  machine->Ext(Keys::End);
  machine->Type("\b\b");
  SetTextColour(1);
  SetTextBackground(7);
  EXPECT_EQ(Input("ABCD", 5), "AB");
  EXPECT_EQ(HeadlessMachine::Text(21, 2, 6), "AB    ");
  EXPECT_EQ(AttrAt(25, 2), 0x71);  // in the console's current colours
  EXPECT_EQ(AttrAt(26, 2), 0x07);  // nothing beyond the field
}

TEST_F(KeyInputTest, EveryCallStartsInInsertModeAndEndsWithTheThinCursor) {
  machine->Ext(Keys::Ins);
  Input("ABC", 5);
  EXPECT_FALSE(InsertMode);
  EXPECT_FALSE(tallWhileWaiting);  // overwrite shows the thin cursor
  EXPECT_FALSE(TheScreen().CursorTall);

  machine->Ext(Keys::Home);
  machine->Type("x");
  EXPECT_EQ(Input("ABC", 5), "xABC");
  EXPECT_TRUE(InsertMode);
  EXPECT_TRUE(tallWhileWaiting);
  EXPECT_FALSE(TheScreen().CursorTall);
}

TEST_F(KeyInputTest, FieldPositionIsRelativeToTheOutputArea) {
  SetOutputArea(11, 6, 70, 20);
  machine->Type("hi");
  EXPECT_EQ(Input("", 4, 3, 2), "hi");
  EXPECT_EQ(HeadlessMachine::Text(13, 7, 4), "hi  ");
  EXPECT_EQ(cursorAtEnd, 13 - 3 + 3);  // position 3 of the field
}

TEST_F(KeyInputTest, TextIsHeldToTwoHundredFiftyFiveCharacters) {
  const std::string full(255, 'a');
  machine->Ext(Keys::Home);
  machine->Type("b");
  const std::string result = Input(full, 300, 1, 1);
  EXPECT_EQ(result, "b" + std::string(254, 'a'));
}

// A descendant's hook sees the extended and control keys and may end the
// input, edit the line or pass keys on; plain characters never reach it.
class HookedInput : public KeyInput {
 public:
  void KeyHook() override {
    seen += std::to_string(KeyCode) + (ExtendedKey ? "e " : " ");
    if (ExtendedKey && KeyCode == 68) {
      KeyCode = 13;
    } else if (ExtendedKey && KeyCode == 67) {
      InputLine = "*";  // shorter than where the cursor stands
    } else {
      KeyInput::KeyHook();
    }
  }
  std::string seen;
};

TEST_F(KeyInputTest, DescendantHookGivesKeysAMeaning) {
  HookedInput hooked;
  machine->Type("ab");
  machine->Ext(68);
  EXPECT_EQ(hooked.LineInput("", 1, 1, 10), "ab");
  EXPECT_EQ(hooked.seen, "68e ");
  EXPECT_EQ(LastKey, 68);  // the hook does not change the key that ended the input

  hooked.seen.clear();
  machine->Ext(Keys::End);
  machine->Ext(67);
  machine->Type("\bz\r");
  EXPECT_EQ(hooked.LineInput("ABCDEF", 1, 1, 10), "z");
  EXPECT_EQ(hooked.seen, "79e 67e 8 13 ");
}

TEST_F(KeyInputTest, GetKeyFoldsTheExtendedPair) {
  machine->Ext(72);
  machine->Type("A");
  EXPECT_EQ(GetKey(), 72);
  EXPECT_TRUE(ExtendedKey);
  EXPECT_EQ(LastKey, 72);
  EXPECT_EQ(GetKey(), 'A');
  EXPECT_FALSE(ExtendedKey);
  EXPECT_EQ(LastKey, 'A');
  machine->Ext(59);
  WaitKey();
  EXPECT_EQ(LastKey, 59);
  EXPECT_TRUE(ExtendedKey);
  KeyboardStart();
  EXPECT_EQ(LastKey, 0);
  EXPECT_FALSE(ExtendedKey || InsertMode || EscapePressed);
}

}  // namespace

namespace {
// The characters the screen shows from (X, Y) on, as UTF-8.
std::string ShownText(int X, int Y, int Count) {
  std::string s;
  for (int x = X; x < X + Count; ++x) AppendUtf8(s, TheScreen().Glyph(x, Y));
  return s;
}
}  // namespace

TEST_F(KeyInputTest, Utf8FieldCountsBytesAndNeverSplitsACharacter) {
  CodePageInUse page("UTF-8");
  // A two-byte letter where one byte is left is refused with the beep.
  machine->Ext(Keys::End);
  machine->Type("\xc3\xa9");
  EXPECT_EQ(Input("abcd", 5), "abcd");
  EXPECT_EQ(machine->Tones.size(), 1u);
  EXPECT_EQ(cursorAtEnd, 5);

  // Where it fits, it goes in whole; the cursor holds on it in the full field.
  machine->Ext(Keys::End);
  machine->Type("\xc3\xa9");
  EXPECT_EQ(Input("abcd", 6), "abcd\xc3\xa9");
  EXPECT_EQ(machine->Tones.size(), 1u);
  EXPECT_EQ(cursorAtEnd, 5);
  EXPECT_EQ(ShownText(21, 2, 6), "abcdé ");

  // Inserted into a full field, whole characters fall out at the end.
  machine->Ext(Keys::Home);
  machine->Type("X");
  EXPECT_EQ(Input("abc\xc3\xa9", 5), "Xabc");
  EXPECT_EQ(machine->Tones.size(), 2u);

  // Backspace, Del, Left and Right move over whole characters.
  machine->Ext(Keys::End);
  machine->Key(Keys::Backspace);
  machine->Ext(Keys::Left);
  machine->Ext(Keys::Left);
  machine->Ext(Keys::Del);
  machine->Ext(Keys::Right);
  machine->Type("\xd0\x96");  // Ж
  EXPECT_EQ(Input("a\xc3\xa9" "b\xe2\x82\xac", 10), "ab\xd0\x96");
  EXPECT_EQ(ShownText(21, 2, 4), "abЖ ");
}

TEST_F(KeyInputTest, Utf8FieldKeepsBytesThatAreNoCharacterUntilEdited) {
  CodePageInUse page("UTF-8");
  machine->Key(Keys::Enter);
  EXPECT_EQ(Input("a\xff" "b", 5), "a\xff" "b");
  EXPECT_EQ(ShownText(21, 2, 3), "a\xef\xbf\xbd" "b");  // shown as the placeholder
}

TEST_F(KeyInputTest, SingleBytePageShowsItsCharacters) {
  CodePageInUse page("CP1251");
  machine->Ext(Keys::End);
  machine->Key(0xDF);  // Я, as the key decoder delivers it for this table
  EXPECT_EQ(Input("\xca\xe8\xbf\xe2", 6), "\xca\xe8\xbf\xe2\xdf");
  EXPECT_EQ(ShownText(21, 2, 6), "КиївЯ ");
}

namespace {

class KeyInputRefusalTest : public KeyInputTest {};

TEST_F(KeyInputRefusalTest, RefusedCharacterIsNamedAndTheRestOfTheTypingGoesIn) {
  // ø and Ø have no CP437 form: each is named on the last row, the letters
  // after them are typed on in the field.
  machine->Type("S");
  machine->Refuse(U'\u00F8');
  machine->Type("ren ");
  machine->Refuse(U'\u00D8');
  machine->Type("deg\x86rd");  // å is CP437's 86h
  std::string shownWhileTyping;
  machine->OnExhausted = [&] {
    shownWhileTyping = GlyphText(80 - 26, 25, 26);
    machine->OnExhausted = nullptr;
    return uint8_t{13};
  };
  EXPECT_EQ(input.LineInput("", 14, 2, 20), "Sren deg\x86rd");
  EXPECT_EQ(shownWhileTyping, " \u00D8 is not in code page 437");
  EXPECT_EQ(machine->Tones.size(), 2u);
}

}  // namespace
