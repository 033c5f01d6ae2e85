// The record form's rules for each field type, its status line and the keys
// that end it.
#include "RecordFormFixture.h"
#include "memo/MemoEditor.h"
#include "platform/Cp437.h"
#include "support/CodePageInUse.h"
#include "support/FaultFileEnv.h"

namespace {

// Form column 13 is where every value starts.
constexpr int ValueColumn = 13;

// ---- leaving the form, storing, the status line

class RecordFormTextTest : public RecordFormTest {
 protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    Make({{"NAME", 'C', 5}, {"CITY", 'C', 8}, {"ZIP", 'C', 5}}, {{"Ann", "Oslo", "0150"}, {"Bob", "Rome", "00100"}});
  }
};

TEST_F(RecordFormTextTest, ShowsLabelsValuesAndTheStatusLine) {
  keys.Then("{Esc}", [] {
    EXPECT_EQ(FormRow(1).substr(0, 17), "      NAME: Ann  ");
    EXPECT_EQ(FormRow(2).substr(0, 20), "      CITY: Oslo    ");
    EXPECT_EQ(FormRow(3), "       ZIP: 0150 " + std::string(61, ' '));
    EXPECT_EQ(StatusLine(), std::string(11, ' ') + "Update 1/2" + std::string(40, ' ') + "Ctrl-T Structure ");
    // Blanks from column 2 to the second-last column in the highlight colours (1 on 7).
    EXPECT_EQ(FormAttr(1, 22), 0x1E);
    for (int x = 2; x <= 77; ++x) EXPECT_EQ(FormAttr(x, 22), 0x71) << x;
    EXPECT_EQ(FormAttr(78, 22), 0x1E);
  });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_FALSE(table->RecordChanged);
}

TEST_F(RecordFormTextTest, TypingAFieldFullGoesOnToTheNext) {
  keys.Then("Carla").Then("{Esc}", [this] {
    EXPECT_EQ(CurrentField(), "CITY");
    EXPECT_EQ(Field(1), "Carla");
  });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_TRUE(table->RecordChanged);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(RecordFormTextTest, F10StoresTheFieldBeingEdited) {
  keys.Then("{Enter}Bergen{F10}");
  EXPECT_TRUE(EditRecord(1));
  EXPECT_EQ(LastKey, Keys::F10);
  EXPECT_EQ(Field(2), "Bergen");
  EXPECT_TRUE(table->RecordChanged);
  EXPECT_EQ(RawRecord(1).substr(6, 8), "Oslo    ");  // the form writes nothing itself
}

TEST_F(RecordFormTextTest, EscDropsOnlyTheFieldBeingEdited) {
  keys.Then("Al{Enter}Bergen{Esc}");
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(Field(1), "Al");
  EXPECT_EQ(Field(2), "Oslo");
}

TEST_F(RecordFormTextTest, FieldsLeftUntouchedAreNoChange) {
  keys.Then("{Enter}{Down}{Up}{F10}");
  EXPECT_TRUE(EditRecord(1));
  EXPECT_FALSE(table->RecordChanged);
}

TEST_F(RecordFormTextTest, F9TogglesTheMarkOfAStoredRecordAndWritesItAtOnce) {
  keys.Then("{Enter}X{F9}")
      .Then("{F9}", [this] {
        EXPECT_EQ(StatusLine().substr(2, 7), "Deleted");
        EXPECT_EQ(CurrentField(), "CITY");  // the cursor stays on the field
        EXPECT_EQ(RawRecord(1)[0], '*');
        EXPECT_EQ(Field(2), "X");  // the value typed so far is kept
      })
      .Then("{Esc}", [this] {
        EXPECT_EQ(StatusLine().substr(2, 8), "        ");
        EXPECT_EQ(RawRecord(1)[0], ' ');
      });
  EXPECT_FALSE(EditRecord(1));
}

TEST_F(RecordFormTextTest, F9OnANewRecordMarksItInMemoryOnly) {
  table->RecordGet(1);
  keys.Then("{F9}", [] { EXPECT_EQ(StatusLine().substr(11, 10), "Append EOF"); })
      .Then("{Esc}", [this] {
        EXPECT_EQ(StatusLine().substr(2, 7), "Deleted");
        EXPECT_EQ(table->RecordBuffer[0], '*');
      });
  EXPECT_FALSE(table->RecordNew(true));
  EXPECT_EQ(StatusLine().substr(11, 12), "Append EOF/2");
  EXPECT_EQ(table->RecordCount, 2);
  EXPECT_EQ(RawRecord(1)[0], ' ');
  EXPECT_EQ(RawRecord(2)[0], ' ');
}

TEST_F(RecordFormTextTest, DeletedRecordShowsTheMarkFromTheStart) {
  table->RecordGet(2);
  table->RecordDelete();
  keys.Then("{Esc}", [] { EXPECT_EQ(StatusLine().substr(2, 7), "Deleted"); });
  EXPECT_FALSE(EditRecord(2));
}

// ---- numeric fields

class RecordFormNumberTest : public RecordFormTest {
 protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    Make({{"AMOUNT", 'N', 8, 2}, {"COUNT", 'N', 3}}, {{"", "  7"}});
  }
  static std::string Amount() { return FormText(ValueColumn, 1, 8); }
};

TEST_F(RecordFormNumberTest, BlankShowsZeroAndEntryOffersTheFormattedZero) {
  table->RecordGet(1);
  keys.Then("12.5{Enter}", [] { EXPECT_EQ(Amount(), "    0.00"); })
      .Then("{Esc}", [this] {
        EXPECT_EQ(Field(1), "   12.50");
        EXPECT_EQ(Amount(), "   12.50");
        EXPECT_EQ(FormText(ValueColumn, 2, 3), "  7");
      });
  // FieldShow alone: "0" at the right of the 8 columns.
  table->FieldShow("AMOUNT", "", ValueColumn, 1);
  EXPECT_EQ(Amount(), "       0");
  EXPECT_FALSE(table->RecordEdit());
  EXPECT_EQ(Beeps(), 0);
  EXPECT_TRUE(table->RecordChanged);
}

TEST_F(RecordFormNumberTest, RefusedNumbersBeepAndStartAgainFromZero) {
  struct Case {
    const char* Typed;
    const char* Why;
  };
  for (const Case& c : {Case{"123456.7", "needs 9 columns"}, Case{"12,5{Enter}", "a comma"},
                        Case{"{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Enter}", "empty"},
                        Case{"1e{Enter}", "half an exponent"}, Case{"abc{Enter}", "letters"}}) {
    machine->Tones.clear();
    keys.Then(c.Typed).Then("{Esc}", [&] {
      EXPECT_EQ(Beeps(), 1) << c.Why;
      if (Beeps() == 1) {
        EXPECT_EQ(machine->Tones[0].Frequency, 600);
      }
      EXPECT_EQ(Amount(), "    0.00") << c.Why;
    });
    EXPECT_FALSE(EditRecord(1));
    EXPECT_EQ(Field(1), "") << c.Why;
  }
}

TEST_F(RecordFormNumberTest, AcceptedNumbersAreStoredFormatted) {
  struct Case {
    const char* Typed;
    const char* Stored;
  };
  for (const Case& c : {Case{"-3{Enter}", "   -3.00"}, Case{"  42{Enter}", "   42.00"}, Case{"1.005e2{Enter}", "  100.50"},
                        Case{"99999.99", "99999.99"}, Case{"0.125{Enter}", "    0.13"}, Case{".5{Enter}", "    0.50"}}) {
    keys.Then(c.Typed).Then("{Esc}");
    EXPECT_FALSE(EditRecord(1));
    EXPECT_EQ(table->FieldGetN(1), c.Stored) << c.Typed;
  }
  keys.Then("{Enter}12{Enter}").Then("{Esc}");
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(table->FieldGetN(2), " 12");  // no decimals: no point
  EXPECT_EQ(Beeps(), 0);
}

// ---- date fields

class RecordFormDateTest : public RecordFormTest {
 protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    Make({{"BORN", 'D', 8}, {"NAME", 'C', 5}}, {{"", "x"}, {"19910305", "y"}});
  }
  static std::string Born() { return FormText(ValueColumn, 1, 8); }
};

TEST_F(RecordFormDateTest, BlankDateOffersTheMaskAndEnterKeepsTheBlanks) {
  keys.Then("{Enter}", [] { EXPECT_EQ(Born(), "  /  /  "); })
      .Then("{Esc}", [] { EXPECT_EQ(CurrentField(), "NAME"); });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(table->FieldGetN(1), "        ");
  EXPECT_FALSE(table->RecordChanged);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(RecordFormDateTest, InvalidDateBeepsAndIsAskedAgain) {
  keys.Then("02/30/91")
      .Then("12/31/91", [this] {
        EXPECT_EQ(Beeps(), 1);
        EXPECT_EQ(CurrentField(), "BORN");
        EXPECT_EQ(Born(), "  /  /  ");  // the entry again from the date held: none
      })
      .Then("{Esc}", [this] {
        EXPECT_EQ(CurrentField(), "NAME");
        EXPECT_EQ(Born(), "12/31/91");
      });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(table->FieldGetN(1), "19911231");
}

TEST_F(RecordFormDateTest, StoredDateIsShownAndOfferedInDisplayForm) {
  keys.Then("{Enter}", [] { EXPECT_EQ(Born(), "03/05/91"); }).Then("{Esc}");
  EXPECT_FALSE(EditRecord(2));
  EXPECT_EQ(table->FieldGetN(1), "19910305");
  EXPECT_FALSE(table->RecordChanged);
}

// ---- logical fields

class RecordFormLogicalTest : public RecordFormTest {
 protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    Make({{"PAID", 'L', 1}, {"NAME", 'C', 5}}, {{"T", "x"}, {"", "y"}});
  }
};

TEST_F(RecordFormLogicalTest, LettersAreNormalisedToTOrF) {
  struct Case {
    const char* Typed;
    const char* Stored;
    bool Changed;
  };
  for (const Case& c : {Case{"n", "F", true}, Case{"y", "T", true}, Case{"T", "T", false}, Case{"{Enter}", "T", false},
                        Case{"f", "F", true}}) {
    table->RecordGet(1);
    table->FieldPutN(1, "T");
    keys.Then(c.Typed).Then("{Esc}", [&] { EXPECT_EQ(CurrentField(), "NAME") << c.Typed; });
    EXPECT_FALSE(table->RecordEdit());
    EXPECT_EQ(Field(1), c.Stored) << c.Typed;
    EXPECT_EQ(table->RecordChanged, c.Changed) << c.Typed;
  }
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(RecordFormLogicalTest, OtherLettersAndEmptyEntriesBeep) {
  keys.Then("x")
      .Then("{Del}{Enter}", [this] {
        EXPECT_EQ(Beeps(), 1);
        EXPECT_EQ(CurrentField(), "PAID");
      })
      .Then("{Esc}", [this] {
        EXPECT_EQ(Beeps(), 2);
        EXPECT_EQ(FormText(ValueColumn, 1, 1), "F");  // offered again as F
      });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(Field(1), "T");
}

TEST_F(RecordFormLogicalTest, BlankLogicalShowsBlankOffersFAndStaysBlankWhenPassedOver) {
  keys.Then("{Enter}", [] { EXPECT_EQ(FormText(ValueColumn, 1, 1), "F"); }).Then("{Esc}");
  table->RecordGet(2);
  table->FieldShow("PAID", "", ValueColumn, 1);
  EXPECT_EQ(FormText(ValueColumn, 1, 1), " ");
  EXPECT_FALSE(table->RecordEdit());
  EXPECT_EQ(Field(1), "");
  EXPECT_EQ(Beeps(), 0);
  // Typed over, the offered F is stored.
  keys.Then("f{Esc}");
  EXPECT_FALSE(EditRecord(2));
  EXPECT_EQ(Field(1), "F");
}

// ---- memo fields

class RecordFormMemoTest : public RecordFormTest {
 protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    MemoEditorStart();
    table_memo_ = MemoBytes({"Hello there"});
    Make({{"NAME", 'C', 5}, {"NOTES", 'M', 10}, {"CITY", 'C', 5}}, {{"Ann", "1", "Oslo"}}, {table_memo_});
  }
  std::string Dbt() { return ReadFileBytes(dir.Path("T.DBT")); }
  void Reopen(const std::string& NewDbt) {
    WriteFileBytes(dir.Path("T.DBT"), NewDbt);
    table->TableClose();
    table->TableOpen();
  }
  std::string table_memo_;
};

TEST_F(RecordFormMemoTest, QuestionIsAskedWithNOffered) {
  const std::string before = Dbt();
  keys.Then("{Enter}", [] { EXPECT_EQ(FormText(ValueColumn, 2, 10), "---memo---"); })
      .Then("{Enter}", [] {
        EXPECT_EQ(FormText(ValueColumn, 2, 10), "  Edit ? N");
        EXPECT_EQ(FormAttr(ValueColumn, 2), 0x71);
      })
      .Then("{Esc}", [] {
        EXPECT_EQ(CurrentField(), "CITY");
        EXPECT_EQ(FormText(ValueColumn, 2, 10), "---memo---");
      });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(table->FieldGetN(2), "         1");
  EXPECT_FALSE(table->RecordChanged);
  EXPECT_EQ(Dbt(), before);
}

TEST_F(RecordFormMemoTest, AnswersOtherThanTheLettersBeep) {
  keys.Then("{Enter}x").Then("n", [this] { EXPECT_EQ(Beeps(), 1); }).Then("{Esc}", [] {
    EXPECT_EQ(CurrentField(), "CITY");
  });
  EXPECT_FALSE(EditRecord(1));
}

TEST_F(RecordFormMemoTest, YesOpensTheEditorAndCtrlEndStoresTheMemoInPlace) {
  keys.Then("{Enter}y")
      .Then("{End} again{CtrlEnd}", [] {
        EXPECT_EQ(HeadlessMachine::Text(1, 1, 11), "Hello there");
        EXPECT_NE(HeadlessMachine::Row(24).find("CTRL-END to Quit"), std::string::npos);
      })
      .Then("{Esc}", [] {
        EXPECT_EQ(CurrentField(), "CITY");
        EXPECT_EQ(FormText(ValueColumn, 2, 10), "---memo---");
        EXPECT_EQ(LabelAt(1), "NAME");  // the form is back
      });
  EXPECT_FALSE(EditRecord(1));
  // Still one block: written over the old one, the field's text is the same.
  EXPECT_EQ(table->FieldGetN(2), "         1");
  EXPECT_FALSE(table->RecordChanged);
  EXPECT_EQ(Dbt().substr(512, 19), "Hello there again\x1A\x1A");
}

// A table that opens read-only (its memo file's next free block lies in the
// memo): a memo is read and left without a word; a changed one is refused
// with the reason and the memo file stays as it was.
TEST_F(RecordFormMemoTest, AMemoOfAReadOnlyTableIsReadAndOnlyAChangeIsRefused) {
  std::string dbt = Dbt();
  dbt[0] = 1;
  WriteFileBytes(dir.Path("T.DBT"), dbt);
  table->TableClose();
  table->TableOpen();
  ASSERT_TRUE(table->ReadOnly);
  keys.Then("{Enter}y").Then("{CtrlEnd}").Then("{Esc}");
  EXPECT_FALSE(EditRecord(1));
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  keys.Then("{Enter}y").Then("{End} again{CtrlEnd}").Then("{Esc}");
  EXPECT_FALSE(EditRecord(1));
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Code, 5);
  errors.Clear();
  EXPECT_EQ(table->FieldGetN(2), "         1");
  EXPECT_FALSE(table->RecordChanged);
  EXPECT_EQ(Dbt(), dbt);
}

// Another program's memo: one line longer than the editor's margin (shown
// wrapped, with a soft return the file does not hold) and a memo file that
// ends inside its last block. Read and left with Ctrl-End, even after the
// cursor went through it and a letter was typed and taken back, it is not
// written again: the memo file stays byte for byte.
TEST_F(RecordFormMemoTest, AMemoLeftAsItWasReadIsNotWrittenAgain) {
  std::string line;
  for (int i = 0; i < 12; ++i) line += "memo text " + std::to_string(i) + " ";
  table->TableClose();
  Make({{"NAME", 'C', 5}, {"NOTES", 'M', 10}, {"CITY", 'C', 5}}, {{"Ann", "1", "Oslo"}},
       {MemoBytes({line, "second line"})});
  std::string dbt = Dbt();
  dbt.resize(512 + line.size() + 15);  // no padding after the memo's end
  Reopen(dbt);
  for (const std::string& walk : {std::string("{CtrlEnd}"), std::string("{Down}{Down}{End}x{BS}{CtrlEnd}")}) {
    keys.Then("{Enter}y").Then(walk).Then("{Esc}");
    EXPECT_FALSE(EditRecord(1));
    EXPECT_EQ(table->FieldGetN(2), "         1");
    EXPECT_FALSE(table->RecordChanged);
    EXPECT_EQ(Dbt(), dbt);
  }
  // So in a read-only table it is read and left without a word.
  std::string readOnly = dbt;
  readOnly[0] = 1;
  Reopen(readOnly);
  ASSERT_TRUE(table->ReadOnly);
  keys.Then("{Enter}y").Then("{Down}{CtrlEnd}").Then("{Esc}");
  EXPECT_FALSE(EditRecord(1));
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  EXPECT_EQ(Dbt(), readOnly);
  Reopen(dbt);
  // A changed memo is still written.
  keys.Then("{Enter}y").Then("New {CtrlEnd}").Then("{Esc}");
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(Dbt().substr(512, 4), "New ");
}

// A table whose memo file is missing opens read-only; Y on its memo field
// says the memo file is missing instead of opening an empty editor (or
// reporting "Error 103" with the bare file name), and the form goes on.
// A memo that cannot be stored (the disk full when its blocks are written,
// or when the header's next free block is): the error is shown, the field
// keeps the text it had, also where it named no memo, and the memo file is
// as it was, what the memo added at its end taken back.
TEST_F(RecordFormMemoTest, AMemoThatCannotBeStoredLeavesTheFieldAndTheMemoFileAsTheyWere) {
  table->TableClose();
  Make({{"NAME", 'C', 5}, {"NOTES", 'M', 10}, {"CITY", 'C', 5}}, {{"Ann", "1", "Oslo"}, {"Bob", "", "Rome"}},
       {table_memo_});
  const std::string longer(600, 'a');  // no longer fits its one block: goes to the end
  struct Case {
    int32_t Record;
    std::string Typed;
    int FailAt;  // 1 the memo's blocks, 2 the header
  };
  for (const Case& c : {Case{2, "New memo", 1}, Case{2, "New memo", 2}, Case{1, longer, 1}, Case{1, longer, 2}}) {
    const std::string dbt = Dbt(), record = RawRecord(c.Record);
    {
      FaultFileEnv files;
      files.FailAt(c.FailAt);
      keys.Then("{Enter}y").Then(c.Typed + "{CtrlEnd}").Then("{Esc}");
      EXPECT_FALSE(EditRecord(c.Record)) << c.Record << " " << c.FailAt;
      EXPECT_GE(files.Mutations, c.FailAt);
    }
    EXPECT_TRUE(errors.Has(101)) << errors.Describe();
    errors.Clear();
    EXPECT_EQ(RawRecord(c.Record), record) << c.Record << " " << c.FailAt;
    EXPECT_EQ(Dbt(), dbt) << c.Record << " " << c.FailAt;
    EXPECT_FALSE(table->RecordChanged);
  }
  // With room again the same memo is stored at the end and named.
  keys.Then("{Enter}y").Then("New memo{CtrlEnd}").Then("{Esc}");
  EditRecord(2);
  EXPECT_EQ(RawRecord(2).substr(6, 10), "         2");
  EXPECT_EQ(Dbt().substr(1024, 10), "New memo\x1A\x1A");
}

TEST_F(RecordFormMemoTest, AMissingMemoFileIsNamedWhenAMemoIsAskedFor) {
  table->TableClose();
  ::unlink(dir.Path("T.DBT").c_str());
  table->TableOpen();
  ASSERT_TRUE(table->ReadOnly);
  keys.Then("{Enter}y").Then("{Esc}", [] { EXPECT_EQ(CurrentField(), "CITY"); });
  EXPECT_FALSE(EditRecord(1));
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Code, 2);
  EXPECT_EQ(errors.Errors[0].Text, "T.DBT is missing: its memos cannot be shown");
  errors.Clear();
  EXPECT_EQ(table->FieldGetN(2), "         1");
  EXPECT_FALSE(table->RecordChanged);
}

TEST_F(RecordFormMemoTest, AMemoThatMovesChangesTheField) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "walking ";
  keys.Then("{Enter}y").Then("{End}" + words + "{CtrlEnd}").Then("{Esc}");
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(table->FieldGetN(2), "         2");  // the old end of the file
  EXPECT_TRUE(table->RecordChanged);
}

TEST_F(RecordFormMemoTest, EscInTheEditorDropsTheEdits) {
  const std::string before = Dbt();
  keys.Then("{Enter}y").Then("abc{Esc}").Then("{Esc}", [] { EXPECT_EQ(CurrentField(), "CITY"); });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(table->FieldGetN(2), "         1");
  EXPECT_FALSE(table->RecordChanged);
  EXPECT_EQ(Dbt(), before);
  EXPECT_EQ(table->MemoText.FirstLine->Text, "Hello there");  // read again
}

TEST_F(RecordFormMemoTest, NewRecordHasItsMemoBlankedAndGetsItsOwn) {
  table->RecordGet(1);
  keys.Then("{Enter}y", [] { EXPECT_EQ(StatusLine().substr(11, 12), "Append EOF/1"); })
      .Then("Fresh note{CtrlEnd}")
      .Then("{Esc}");
  EXPECT_FALSE(table->RecordNew(false));  // the values of record 1 are carried over
  EXPECT_EQ(Field(1), "Ann");
  EXPECT_EQ(table->FieldGetN(2), "         2");  // not record 1's memo
  EXPECT_TRUE(table->RecordChanged);
  EXPECT_EQ(Dbt().substr(512, 13), "Hello there\x1A\x1A");
}

// ---- a field wider than the room right of the label

class RecordFormWideTest : public RecordFormTest {
 protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    std::string digits;
    for (int i = 0; i < 20; ++i) digits += "0123456789";
    Make({{"CODE", 'C', 5}, {"REMARK", 'C', 200}, {"LAST", 'C', 5}}, {{"c", digits, "z"}, {"d", std::string(100, 'a'), "w"}});
  }
  // The room: form columns 13 to 78, 66 columns.
  static std::string Remark() { return FormText(ValueColumn, 2, 66); }
};

TEST_F(RecordFormWideTest, ShowsTheFirstColumnsWithinTheWindow) {
  keys.Then("{Esc}", [] {
    EXPECT_EQ(Remark(), std::string("0123456789").append("0123456789").append("0123456789")
                            .append("0123456789").append("0123456789").append("0123456789").append("012345"));
    EXPECT_EQ(HeadlessMachine::Text(80, 3, 1), "\xB3");  // the frame is whole
    EXPECT_EQ(FormRow(3).substr(0, 13), "      LAST: z");
  });
  EXPECT_FALSE(EditRecord(1));
}

TEST_F(RecordFormWideTest, ScrollsSidewaysWhileEdited) {
  keys.Then("{Enter}{End}XYZ")
      .Then("{Enter}", [] {
        // 103 characters, the cursor behind them: the last 65 and the cursor's cell.
        EXPECT_EQ(Remark(), std::string(62, 'a') + "XYZ ");
        EXPECT_EQ(TheScreen().CursorX, 79);
        EXPECT_EQ(HeadlessMachine::Text(80, 3, 1), "\xB3");
        EXPECT_EQ(FormRow(3).substr(0, 13), "      LAST: w");
        EXPECT_EQ(FormRow(1).substr(0, 13), "      CODE: d");
      })
      .Then("{Esc}", [] {
        EXPECT_EQ(CurrentField(), "LAST");
        EXPECT_EQ(Remark(), std::string(66, 'a'));  // drawn again from its start
      });
  EXPECT_FALSE(EditRecord(2));
  EXPECT_EQ(Field(2), std::string(100, 'a') + "XYZ");
}

TEST_F(RecordFormWideTest, HomeScrollsBack) {
  keys.Then("{Enter}{End}")
      .Then("{Home}", [] { EXPECT_EQ(Remark().substr(0, 10), "4567890123"); })
      .Then("{Esc}", [] { EXPECT_EQ(Remark().substr(0, 10), "0123456789"); });
  EXPECT_FALSE(EditRecord(1));
}

// ---- fields the form does not edit

class RecordFormOtherTypeTest : public RecordFormTest {};

TEST_F(RecordFormOtherTypeTest, FieldOfAnotherTypeShowsItsTextAndIsPassedOverWithOneKey) {
  Make({{"NAME", 'C', 5}, {"RATE", 'B', 6}, {"CITY", 'C', 5}}, {{"Ann", "  1.25", "Oslo"}});
  keys.Then("{Enter}", [] { EXPECT_EQ(FormText(ValueColumn, 2, 6), "  1.25"); })
      .Then("{Up}", [] { EXPECT_EQ(CurrentField(), "RATE"); })
      .Then("{Enter}{Enter}", [] { EXPECT_EQ(CurrentField(), "NAME"); })
      .Then("{Esc}", [] { EXPECT_EQ(CurrentField(), "CITY"); });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(table->FieldGetN(2), "  1.25");
}

TEST_F(RecordFormOtherTypeTest, NamesThatDifferOnlyInCaseEachShowAndStoreTheirOwnField) {
  Make({{"Name", 'C', 5}, {"city", 'C', 5}, {"NAME", 'C', 5}}, {{"Ann", "Oslo", "ANN"}});
  keys.Then("{Enter}{Enter}", [] {
        EXPECT_EQ(FormRow(1).substr(0, 17), "      Name: Ann  ");
        EXPECT_EQ(FormRow(2).substr(0, 17), "      city: Oslo ");
        EXPECT_EQ(FormRow(3).substr(0, 17), "      NAME: ANN  ");
      })
      .Then("BOB{F10}");
  EXPECT_TRUE(EditRecord(1));
  EXPECT_EQ(Field(1), "Ann");
  EXPECT_EQ(Field(3), "BOB");
}

TEST_F(RecordFormOtherTypeTest, FieldsOfTheSameNameEachShowAndStoreTheirOwnBytes) {
  // Two stored names that are the same byte for byte, as other programs
  // write them: each row is its own field, by its place in the table.
  Make({{"Point_ID", 'C', 12}, {"NAME", 'C', 5}, {"Point_ID", 'N', 9}}, {{"PT-0001", "Ann", "17"}});
  keys.Then("{Enter}{Enter}", [] {
        EXPECT_EQ(FormRow(1).substr(0, 25), "  Point_ID: PT-0001      ");
        EXPECT_EQ(FormRow(3).substr(0, 21), "  Point_ID:        17");
      })
      .Then("999{Enter}", [] { EXPECT_EQ(FormText(ValueColumn, 3, 9), "       17"); })
      .Then("{Up}{Up}PT-0002{F10}", [] { EXPECT_EQ(FormText(ValueColumn, 3, 9), "      999"); });
  EXPECT_TRUE(EditRecord(1));
  EXPECT_EQ(table->FieldGetN(1), "PT-0002     ");
  EXPECT_EQ(table->FieldGetN(3), "      999");
}

}  // namespace

// ---- a UTF-8 table: the form shows characters, widths count bytes

namespace {
std::string Zhe(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xd0\x96";  // Ж
  return s;
}
// Form columns X.. of form row R as the characters shown, in UTF-8.
std::string ShownAt(int X, int R, int Count) {
  std::string s;
  for (int x = X + 1; x < X + 1 + Count; ++x) AppendUtf8(s, TheScreen().Glyph(x, R + 1));
  return s;
}
}  // namespace

class RecordFormUtf8Test : public RecordFormTest {
 protected:
  CodePageInUse page{"UTF-8"};
};

TEST_F(RecordFormUtf8Test, WideFieldScrollsByCharacters) {
  Make({{"CODE", 'C', 5}, {"REMARK", 'C', 200}, {"LAST", 'C', 5}}, {{"c", Zhe(70), "z"}});
  keys.Then("{Enter}", [] { EXPECT_EQ(ShownAt(ValueColumn, 2, 66), Zhe(66)); })
      .Then("{End}\xc3\xa9")
      .Then("{Enter}", [] {
        // 71 characters in 142 bytes, the cursor behind them: the last 65 and its cell.
        EXPECT_EQ(ShownAt(ValueColumn, 2, 66), Zhe(64) + "é ");
        EXPECT_EQ(TheScreen().CursorX, 79);
      })
      .Then("{Esc}", [] { EXPECT_EQ(ShownAt(ValueColumn, 2, 66), Zhe(66)); });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(Field(2), Zhe(70) + "\xc3\xa9");
}
