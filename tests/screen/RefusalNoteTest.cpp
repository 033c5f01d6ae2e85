// The message that names a typed character the table's page cannot hold:
// its text, where it stands, and that what it covered comes back.
#include <gtest/gtest.h>

#include <string>

#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/RefusalNote.h"
#include "screen/Windows.h"
#include "support/CodePageInUse.h"
#include "support/HeadlessScreen.h"

namespace {

class RefusalNoteTest : public HeadlessScreenTest {
 protected:
  // A framed window over rows 3-12 whose last interior row (11) holds a
  // status line, as the record form's does.
  void OpenStatusWindow() {
    DefineWindow(1, 3, 40, 12, 7, 0, 7, 0, 7, true, "", true, window);
    OpenWindow(window);
    MoveCursor(2, 8);
    Write("Update 1/1");
    MoveCursor(5, 2);
  }
  ScreenWindow window;
};

TEST(RefusalText, NamesTheCharacterAsTypedAndThePage) {
  struct Case {
    const char* Page;
    char32_t Typed;
    std::string Text;
  };
  const Case cases[] = {
      {"CP437", U'\u00F8', "\u00F8 is not in code page 437"},
      {"CP437", U'\u00D8', "\u00D8 is not in code page 437"},
      {"850", U'\u20AC', "\u20AC is not in code page 850"},
      {"1252", U'\u042F', "\u042F is not in code page 1252"},
      {"ISO-8859-2", U'\u00F8', "\u00F8 is not in code page ISO-8859-2"},
      // Wide and non-BMP characters take no single cell: their number.
      {"CP437", U'\U0001F600', "U+1F600 is not in code page 437"},
      {"CP437", U'\u5B57', "U+5B57 is not in code page 437"},
  };
  for (const Case& c : cases) {
    const auto page = CodePage::Named(c.Page);
    ASSERT_TRUE(page) << c.Page;
    EXPECT_EQ(RefusalText(c.Typed, *page), c.Text) << c.Page;
  }
}

TEST_F(RefusalNoteTest, StandsAtTheRightOfTheStatusLineWhileTypingAndUntilTheNextKeyAfter) {
  OpenStatusWindow();
  const CellImage before = TakeCells();
  const std::string message = " \u00F8 is not in code page 437";  // 26 cells
  {
    RefusalNote note;
    machine->Refuse(U'\u00F8');
    machine->Type("rx");
    EXPECT_EQ(GetKey(), 'r');
    // At the right end, short of the window's last column; the rest untouched.
    EXPECT_EQ(GlyphText(13, 11, 27), message + " ");
    EXPECT_EQ(GlyphText(3, 11, 10), "Update 1/1");
    EXPECT_EQ(TheScreen().Glyph(40, 11), U'\u2502');
    EXPECT_EQ(machine->Tones.size(), 1u);
    // The typing goes on where it was.
    EXPECT_EQ(CursorColumn(), 5);
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(TextAttribute(), 7);
  }
  EXPECT_EQ(GlyphText(13, 11, 26), message);  // the field is left: still shown
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(TakeCells(), before);  // the next key takes it away
}

TEST_F(RefusalNoteTest, ALaterRefusalReplacesTheMessageAndClearTakesItAway) {
  OpenStatusWindow();
  const CellImage before = TakeCells();
  RefusalNote note(2, 30, 20);  // a span of its own, as the memo editor's
  machine->Refuse(U'\U0001F600');
  machine->Type("a");
  machine->Refuse(U'\u00D8');
  machine->Type("b");
  GetKey();
  EXPECT_EQ(GlyphText(2, 20, 29), " U+1F600 is not in code page ");  // cut to the span
  GetKey();
  EXPECT_EQ(GlyphText(1, 20, 30), "     \u00D8 is not in code page 437");
  note.Clear();
  EXPECT_EQ(TakeCells(), before);
}

TEST_F(RefusalNoteTest, WhatIsDrawnOverTheMessageStays) {
  OpenStatusWindow();
  {
    RefusalNote note;
    machine->Refuse(U'\u00F8');
    machine->Type("ab");
    GetKey();
  }
  MoveCursor(2, 8);
  Write(std::string(37, '='));  // the status line drawn anew
  const CellImage drawn = TakeCells();
  GetKey();
  EXPECT_EQ(TakeCells(), drawn);
}

TEST_F(RefusalNoteTest, WithoutANoteOnlyTheBeep) {
  OpenStatusWindow();
  const CellImage before = TakeCells();
  machine->Refuse(U'\u00F8');
  machine->Type("a");
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(TakeCells(), before);
  EXPECT_EQ(machine->Tones.size(), 1u);
}

}  // namespace

namespace {

TEST_F(RefusalNoteTest, TypingOnTheWindowsLastRowPutsTheMessageOnTheFrameBelow) {
  // A question window of two rows whose answer is typed on its last row.
  ScreenWindow question;
  DefineWindow(20, 8, 60, 11, 7, 0, 7, 0, 7, true, "", true, question);
  OpenWindow(question);
  Write("Enter select criteria:");
  MoveCursor(8, 2);
  RefusalNote note;
  machine->Refuse(U'\u00F8');
  machine->Type("a");
  GetKey();
  // Ending short of the interior's last column, as on a status line.
  EXPECT_EQ(GlyphText(32, 11, 29), "\u2550 \u00F8 is not in code page 437\u2550\u255B");
  EXPECT_EQ(GlyphText(21, 10, 39), std::string(39, ' '));
}

}  // namespace
