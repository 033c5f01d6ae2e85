// Dates typed in the record form and the grid: a two-digit year takes the
// century of the date the field held, or the window of the epoch over no
// valid date; --century shows and takes four-digit years; a field that
// holds bytes that are no date keeps them until a date is typed.
#include "BrowseFixture.h"
#include "support/DateRulesInUse.h"

namespace {

// One list of typed dates is run twice, through the record form and through the grid, and the
// stored bytes must come out the same both ways. A test sets its date rules, makes a small table,
// queues keys with checks, and then calls EditRecord, which works through the queue. A check
// attached to a group of keys runs before those keys are taken, so it sees the screen the earlier
// keys left. The last two tests compare the screen text itself, with and without four-digit years.
constexpr int ValueColumn = 13;

struct DateCase {
  const char* What;
  const char* Held;   // the field's bytes before
  const char* Keys;   // typed into the field (then the form is left with ESC)
  DateEntryRules Rules;
  // Compared at the full field width of eight, so a short value needs its trailing blanks here.
  const char* Stored;  // the field's bytes after
};

const DateEntryRules Default{};
// The first value is the year the hundred-year window starts at: with 1950, 50 is 1950 and 49 is
// 2049. The second turns four-digit years on.
const DateEntryRules Epoch1950{1950, false};
const DateEntryRules Century{1930, true};

const DateCase Cases[] = {
    {"this century kept", "20261220", "12/21/26", Default, "20261221"},
    {"this century kept, the day alone changed", "20261220", "{Right}{Right}{Right}{Del}{Del}21{Enter}", Default,
     "20261221"},
    {"the last century kept", "19650704", "07/05/65", Default, "19650705"},
    {"1999 to 2000", "19991231", "01/01/00", Default, "20000101"},
    {"2000 back to 1999", "20000101", "12/31/99", Default, "19991231"},
    {"the nearest year, 49 ahead", "20260101", "01/01/75", Default, "20750101"},
    {"of two equally near, the earlier", "20260101", "01/01/76", Default, "19760101"},
    {"the epoch does not move a held date", "20261220", "12/21/26", Epoch1950, "20261221"},
    {"blank, default window: 29 is 2029", "", "01/01/29", Default, "20290101"},
    {"blank, default window: 30 is 1930", "", "01/01/30", Default, "19300101"},
    {"blank, --epoch 1950: 49 is 2049", "", "01/01/49", Epoch1950, "20490101"},
    {"blank, --epoch 1950: 50 is 1950", "", "01/01/50", Epoch1950, "19500101"},
    {"blank left blank", "", "{Enter}", Default, "        "},
    {"stored form typed", "", "20261221", Default, "20261221"},
    {"six digits: MMDDYY", "", "070499{Enter}", Default, "19990704"},
    {"six digits: the held date's century", "20261220", "122126{Enter}", Default, "20261221"},
    {"eight digits: MMDDYYYY", "", "07041999", Default, "19990704"},
    {"--century: six digits", "", "070499{Enter}", Century, "19990704"},
    {"--century: eight digits", "", "07041999{Enter}", Century, "19990704"},
    {"--century: four digits typed", "20261220", "12/21/1926", Century, "19261221"},
    {"--century: into a blank field", "", "02/29/2000", Century, "20000229"},
    {"--century: two digits typed, nearest", "20261220", "12/21/26{Enter}", Century, "20261221"},
    {"--century: left as shown", "20261220", "{Enter}", Century, "20261220"},
    {"zeros are no date: kept when passed over", "00000000", "{Enter}", Default, "00000000"},
    {"text is no date: kept when the mask is typed over it", "n/a", "  /  /  ", Default, "n/a     "},
    {"no date: a typed date reads in the window", "00000000", "01/02/03", Default, "20030102"},
    {"an impossible date is no date: window", "20260230", "03/01/26", Default, "20260301"},
};

class DateEntryTest : public BrowseTest {
 protected:
  // NAME stands second so that the cursor has a field to move on to once the date is done.
  void MakeWith(const std::string& Held) { Make({{"BORN", 'D', 8}, {"NAME", 'C', 5}}, {{Held, "x"}}); }
};

TEST_F(DateEntryTest, TypedInTheForm) {
  for (const DateCase& c : Cases) {
    DateRulesInUse rules(c.Rules);
    // Without this, beeps from an earlier case would count against this one.
    machine->Tones.clear();
    MakeWith(c.Held);
    keys.Then(c.Keys).Then("{Esc}", [&] { EXPECT_EQ(CurrentField(), "NAME") << c.What; });
    EXPECT_FALSE(EditRecord(1));
    EXPECT_EQ(table->FieldGetN(1), c.Stored) << c.What;
    EXPECT_EQ(Beeps(), 0) << c.What;
    table->TableClose();
    table.reset();
  }
}

// A refused date (the beep) starts the entry again from the date held in
// its shown form: Backspaces there take nothing away, and a date typed then
// replaces the mask and is stored, with or without --century.
TEST_F(DateEntryTest, ARefusedDateStartsAgainFromTheHeldDate) {
  struct Refusal {
    const char* Held;
    const char* Refused;  // with the Enter a shorter entry needs
    DateEntryRules Rules;
    const char* Shown;  // after the refusal
  };
  for (const Refusal& c : {Refusal{"", "133299{Enter}", Default, "  /  /  "},
                           Refusal{"", "13321999{Enter}", Century, "  /  /    "},
                           Refusal{"20261220", "02/30/26", Default, "12/20/26"},
                           Refusal{"", "1x/04/99", Default, "  /  /  "}}) {
    DateRulesInUse rules(c.Rules);
    machine->Tones.clear();
    MakeWith(c.Held);
    const std::string refused = c.Refused;
    keys.Then(refused)
        .Then("{BS}{BS}{BS}{BS}{BS}{BS}07/04/99{Enter}",
              [&] {
                EXPECT_EQ(Beeps(), 1) << refused;
                EXPECT_EQ(FormText(ValueColumn, 1, ShownDateWidth()), c.Shown) << refused;
                EXPECT_EQ(CursorColumn(), ValueColumn) << refused;
                EXPECT_EQ(CurrentField(), "BORN") << refused;
              })
        .Then("{Esc}", [&] { EXPECT_EQ(CurrentField(), "NAME") << refused; });
    EditRecord(1);
    EXPECT_EQ(table->FieldGetN(1), "19990704") << refused;
    EXPECT_EQ(Beeps(), 1) << refused;
    table->TableClose();
    table.reset();
  }
}

TEST_F(DateEntryTest, TypedInTheGrid) {
  for (const DateCase& c : Cases) {
    DateRulesInUse rules(c.Rules);
    MakeWith(c.Held);
    // {F2} goes from the form to the grid and {Enter} opens the date cell, so the same keys can
    // follow.
    keys.Then(std::string("{F2}{Enter}") + c.Keys).Then("{Esc}", [&] {
      // Two leading columns, the date and one blank come before NAME: column 12 for an
      // eight-character date, 14 for ten.
      EXPECT_EQ(CursorColumn(), ShownDateWidth() + 4) << c.What;  // on to NAME
    });
    EXPECT_FALSE(EditRecord(1));
    EXPECT_EQ(table->FieldGetN(1), c.Stored) << c.What;
    table->TableClose();
    table.reset();
  }
}

TEST_F(DateEntryTest, TheFormAndTheGridShowFourDigitYearsWithCentury) {
  DateRulesInUse rules(Century);
  Make({{"BORN", 'D', 8}, {"NAME", 'C', 5}}, {{"20261220", "x"}, {"", "y"}});
  // Eleven characters take in the blank after the ten of the date.
  keys.Then("{Enter}", [] { EXPECT_EQ(FormText(ValueColumn, 1, 11), "12/20/2026 "); })
      .Then("{F2}", [] { EXPECT_EQ(FormText(ValueColumn, 2, 5), "x    "); })
      .Then("{Esc}", [] {
        // The column is as wide as the shown date, not the eight stored bytes: BORN is padded to
        // ten, then one blank.
        EXPECT_EQ(Header().substr(2, 16), "BORN       NAME ");
        EXPECT_EQ(GridRow(1).substr(2, 14), "12/20/2026 x  ");
        EXPECT_EQ(GridRow(2).substr(2, 14), "  /  /     y  ");
      });
  EXPECT_FALSE(EditRecord(1));
}

TEST_F(DateEntryTest, WithoutCenturyTheScreensAreAsBefore) {
  Make({{"BORN", 'D', 8}, {"NAME", 'C', 5}}, {{"20261220", "x"}, {"", "y"}});
  keys.Then("{F2}", [] { EXPECT_EQ(FormText(ValueColumn, 1, 9), "12/20/26 "); }).Then("{Esc}", [] {
    EXPECT_EQ(Header().substr(2, 14), "BORN     NAME ");
    EXPECT_EQ(GridRow(1).substr(2, 12), "12/20/26 x  ");
    EXPECT_EQ(GridRow(2).substr(2, 12), "  /  /   y  ");
  });
  EXPECT_FALSE(EditRecord(1));
}

}  // namespace
