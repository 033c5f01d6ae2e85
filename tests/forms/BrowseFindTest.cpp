// The grid's ways to records: go to (Ctrl-G), search (F3, F4, Shift-F4),
// sort (F5), filter (F6, Shift-F6), count values (F7), deleted records
// hidden (F8). Each on a small table with deleted records, blank values and
// a memo column, read from the cells; none of them writes a byte.
#include "BrowseFixture.h"
#include "index/NdxIndex.h"
#include "support/KeyHelpShown.h"
#include "support/CodePageInUse.h"
#include "support/DateRulesInUse.h"

namespace {

// A status line without the structure key at its right end.
std::string WithoutKeyHelp(std::string line) {
  const std::string help = "Ctrl-T Structure";
  const std::size_t key = line.rfind(help);
  if (key != std::string::npos && TrimRight(line.substr(key)) == help) line.erase(key);
  return line;
}

class BrowseFindTest : public BrowseTest {
 protected:
  // NAME C(8), CITY C(6), AGE N(3), BORN D, NOTES M; records 3 and 6 deleted.
  void SetUp() override {
    BrowseTest::SetUp();
    DbfFixture fixture;
    fixture.Version = 0x83;
    fixture.Fields = {{"NAME", 'C', 8}, {"CITY", 'C', 6}, {"AGE", 'N', 3}, {"BORN", 'D', 8}, {"NOTES", 'M', 10}};
    const auto blocks = WriteDbt(dir.Path("T.DBT"), {MemoBytes({"likes apples", "and pears"}), MemoBytes({"Apple pie"}),
                                                     MemoBytes({"no fruit"})});
    auto memo = [&](int I) { return std::string(10 - std::to_string(blocks[I]).size(), ' ') + std::to_string(blocks[I]); };
    fixture.Add({"Bob", "Oslo", " 30", "19900105", memo(0)});
    fixture.Add({"anna", "Bergen", " 25", "        ", ""});
    fixture.Add({"Cid", "Oslo", "   ", "20010203", memo(1)}, true);
    fixture.Add({"Dora", "", " 41", "19851111", ""});
    fixture.Add({"ANNE", "Oslo", " 25", "19900105", memo(2)});
    fixture.Add({"Eve", "Bergen", " 30", "        ", ""}, true);
    fixture.Add({"bob", "Oslo", "  7", "19990909", ""});
    fixture.Add({"Zed", "Hamar", " 25", "        ", ""});
    fixture.Write(dir.Path("T.DBF"));
    table = std::make_unique<dBaseFile>(dir.Path("T"));
    table->TableOpen();
    DefineWindow(1, 1, 80, 24, 14, 1, 7, 1, 7, true, "", true, window);
    OpenWindow(window);
    dbf = ReadFileBytes(dir.Path("T.DBF"));
    dbt = ReadFileBytes(dir.Path("T.DBT"));
  }
  void TearDown() override {
    BrowseTest::TearDown();
    if (!written) {
      EXPECT_EQ(ReadFileBytes(dir.Path("T.DBF")), dbf) << "the table was written";
      EXPECT_EQ(ReadFileBytes(dir.Path("T.DBT")), dbt) << "the memo file was written";
    }
  }

  // The names the grid shows, top to bottom, a deleted one with "*".
  static std::string Names() {
    std::string names;
    for (int r = 1; r <= RecordRows; ++r) {
      const std::string row = GridRow(r);
      if (TrimRight(row).empty()) break;
      if (!names.empty()) names += ' ';
      names += (row[0] == '*' ? "*" : "") + TrimRight(row.substr(2, 8));
    }
    return names;
  }
  // The order and filter text after the record's place.
  static std::string Extra() {
    const std::string line = WithoutKeyHelp(StatusLine());
    const std::size_t at = line.find("  ", 11);
    return at == std::string::npos ? "" : TrimRight(line.substr(at + 2));
  }
  static int Place() { return std::atoi(StatusLine().substr(18).c_str()); }

  std::string dbf, dbt;
  bool written = false;
};

TEST_F(BrowseFindTest, GoToARecordByItsNumber) {
  keys.Then("{F2}").Then("{CtrlG}5{Enter}");
  keys.Then("{CtrlG}99{Enter}", [] {
    EXPECT_EQ(Place(), 5);
    EXPECT_EQ(BarText(4), "ANNE");
  });
  keys.Then("{CtrlG}x{Enter}", [this] {
    EXPECT_EQ(Extra(), "No record 99");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(Place(), 5);
  });
  keys.Then("{CtrlG}{Esc}", [] { EXPECT_EQ(Extra(), "No record x"); });
  keys.Then("{Esc}", [] {
    EXPECT_EQ(Extra(), "File order");
    EXPECT_EQ(Place(), 5);
  });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(table->RecordNumber, 5);
}

TEST_F(BrowseFindTest, SearchFindsTheTextAnywhereWithoutCaseOnAndBack) {
  keys.Then("{F2}").Then("{F3}an{Enter}");
  keys.Then("{F4}", [] { EXPECT_EQ(Place(), 2); });
  keys.Then("{F4}", [] { EXPECT_EQ(Place(), 5); });
  keys.Then("{ShiftF4}", [] {
    EXPECT_EQ(Place(), 5);
    EXPECT_EQ(Extra(), "Nothing more found");
  });
  keys.Then("{ShiftF4}", [] {
    EXPECT_EQ(Place(), 2);
    EXPECT_EQ(Extra(), "File order");
  });
  // The memo column searches the memos' texts (deleted records too); the
  // date column the dates as they show.
  keys.Then("{End}{F3}APPLE{Enter}", [] { EXPECT_EQ(Extra(), "Nothing more found"); });
  keys.Then("{F4}", [] { EXPECT_EQ(Place(), 3); });
  keys.Then("{CtrlHome}{F3}s pe{Enter}", [] { EXPECT_EQ(Extra(), "Nothing more found"); });
  keys.Then("{Left}{F3}01/05/90{Enter}", [] { EXPECT_EQ(Place(), 1); });  // across the memo's line end
  keys.Then("{F4}", [] { EXPECT_EQ(Place(), 5); });
  keys.Then("{Esc}", [] { EXPECT_EQ(Extra(), "Nothing more found"); });
  EXPECT_FALSE(EditRecord(1));
}

// With --century a date column is searched and counted as it then shows,
// MM/DD/YYYY.
TEST_F(BrowseFindTest, DatesAreSearchedAsTheyShowWithFourDigitYears) {
  const DateRulesInUse century({1930, true});
  keys.Then("{F2}").Then("{End}{Left}{F3}/1999{Enter}");
  keys.Then("{F7}", [] { EXPECT_EQ(Place(), 7) << StatusLine(); });
  keys.Then("{Esc}{Esc}", [] {
    std::string shown;
    for (int r = 0; r < 24; ++r) shown += FormRow(r) + "\n";
    EXPECT_NE(shown.find("01/05/1990"), std::string::npos) << shown;
  });
  EXPECT_FALSE(EditRecord(1));
}

TEST_F(BrowseFindTest, SortUpDownAndBackWithoutCaseNumbersByValue) {
  keys.Then("{F2}").Then("{F5}");
  keys.Then("{F5}", [] {
    EXPECT_EQ(Names(), "anna ANNE Bob bob *Cid Dora *Eve Zed");
    EXPECT_EQ(Extra(), "Sort NAME up");
    EXPECT_EQ(Place(), 1);
    EXPECT_EQ(BarText(3), "Bob");
  });
  keys.Then("{F5}", [] {
    // Equal values stay in record order.
    EXPECT_EQ(Names(), "Zed *Eve Dora *Cid Bob bob ANNE anna");
    EXPECT_EQ(Extra(), "Sort NAME down");
  });
  keys.Then("{Tab}{Tab}{F5}", [] {
    EXPECT_EQ(Names(), "Bob anna *Cid Dora ANNE *Eve bob Zed");
    EXPECT_EQ(Extra(), "File order");
  });
  keys.Then("{Down}{Down}{Down}", [] {
    // Blank first, then by value: 7 before 25.
    EXPECT_EQ(Names(), "*Cid bob anna ANNE Zed Bob *Eve Dora");
    EXPECT_EQ(Extra(), "Sort AGE up");
    EXPECT_EQ(BarText(3), "Bob");
  });
  keys.Then("{Esc}", [] {
    EXPECT_EQ(BarText(4), "Dora");
    EXPECT_EQ(Place(), 4);
  });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(table->RecordNumber, 4);
}

TEST_F(BrowseFindTest, FiltersOnSeveralColumnsAndCleared) {
  keys.Then("{F2}{Tab}").Then("{F6}oslo{Enter}E{Enter}");
  keys.Then("{ShiftTab}{F6}b{Enter}s{Enter}", [] {
    EXPECT_EQ(Names(), "Bob *Cid ANNE bob");
    EXPECT_EQ(Extra(), "File order  Filter CITY=oslo: 4");
  });
  keys.Then("{F6}zz{Enter}{Enter}", [] {
    EXPECT_EQ(Names(), "Bob bob");
    EXPECT_EQ(Extra(), "File order  Filter CITY=oslo NAME^b: 2");
  });
  keys.Then("{ShiftF6}", [this] {
    // Nothing passes: the filter stays as it was.
    EXPECT_EQ(Extra(), "No record passes");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(Names(), "Bob bob");
  });
  // Contains on a number: its text without the leading blanks.
  keys.Then("{Tab}{Tab}{F6}5{Enter}{Enter}", [] {
    EXPECT_EQ(Names(), "Bob anna *Cid Dora ANNE *Eve bob Zed");
    EXPECT_EQ(Extra(), "File order");
  });
  keys.Then("{Esc}", [] {
    EXPECT_EQ(Names(), "anna ANNE Zed");
    EXPECT_EQ(Extra(), "File order  Filter AGE~5: 3");
  });
  EXPECT_FALSE(EditRecord(1));
}

// F6's X: the text typed is a condition over the record's fields, held
// with the columns' filters; a bad one is reported and changes nothing.
TEST_F(BrowseFindTest, FilterByExpressionJoinsTheColumnFilters) {
  keys.Then("{F2}").Then("{F6}AGE>20.AND.CITY=\"Oslo\"{Enter}x{Enter}");
  keys.Then("{F6}b{Enter}S{Enter}", [] {
    EXPECT_EQ(Names(), "Bob ANNE");
    EXPECT_EQ(Extra(), "File order  Filter X:AGE>20.AND.CITY=\"Oslo\": 2");
  });
  keys.Then("{F6}AGE > \"x\"{Enter}X{Enter}", [] {
    EXPECT_EQ(Names(), "Bob");
    EXPECT_EQ(Extra(), "File order  Filter NAME^b X:AGE>20.AND.CITY=\"Oslo\": 1");
  });
  keys.Then("{ShiftF6}{F6}RECNO() > 2 .AND. DELETED(){Enter}X{Enter}", [this] {
    // Reported in the error window; the filters stay as they were.
    ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
    EXPECT_EQ(errors.Errors[0].Code, 601);
    EXPECT_EQ(errors.Errors[0].Text, "column 7: a number cannot be compared with a text");
    errors.Clear();
    EXPECT_EQ(Names(), "Bob");
    EXPECT_EQ(Extra(), "File order  Filter NAME^b X:AGE>20.AND.CITY=\"Oslo\": 1");
  });
  // RECNO() and DELETED() are the record's own; a condition no record
  // passes changes nothing.
  keys.Then("{F6}NAME = \"Q\"{Enter}X{Enter}", [] {
    EXPECT_EQ(Names(), "*Cid *Eve");
    EXPECT_EQ(Extra(), "File order  Filter X:RECNO() > 2 .AND. DELETED(): 2");
  });
  keys.Then("{Esc}", [] {
    EXPECT_EQ(Extra(), "No record passes");
    EXPECT_EQ(Names(), "*Cid *Eve");
  });
  EXPECT_FALSE(EditRecord(1));
}

TEST_F(BrowseFindTest, CountValuesLargestFirstThenInValueOrderEnterFilters) {
  keys.Then("{F2}{Tab}").Then("{F7}");
  // Row R of the window's list: the value from screen column 14, the count
  // right-aligned to column 66.
  auto row = [](int R) { return TrimRight(HeadlessMachine::Text(14, R + 3, 53)); };
  auto line = [](const std::string& Value, const std::string& Count) {
    return Value + std::string(53 - Value.size() - Count.size(), ' ') + Count;
  };
  // F1: the window's keys; any key closes it and the list is as it was.
  keys.Then("{F1}").Then("x", [] {
    const HelpWindowShown w = FindHelpWindow("[ Count Keys ]");
    ASSERT_TRUE(w.Found);
    for (const char* key : {"F7", "Enter", "ESC", "F1", "Ctrl-Q"}) EXPECT_TRUE(w.Lists(key)) << key << w.Describe();
  });
  keys.Then("{F7}", [=] {
    EXPECT_EQ(HeadlessMachine::Text(12, 3, 57).find("[ CITY: 4 values ]") != std::string::npos, true)
        << HeadlessMachine::Text(12, 3, 57);
    EXPECT_EQ(row(1), line("Oslo", "4"));
    EXPECT_EQ(row(2), line("Bergen", "2"));
    EXPECT_EQ(row(3), line("", "1"));  // the blank value
    EXPECT_EQ(row(4), line("Hamar", "1"));
    EXPECT_EQ(TrimRight(HeadlessMachine::Text(13, 21, 55)), " Largest first  F7 by value  Enter filter  ESC F1 Help");
  });
  keys.Then("{Down}{Enter}", [=] {
    EXPECT_EQ(TrimLeft(row(1)), "1");
    EXPECT_EQ(row(2), line("Bergen", "2"));
    EXPECT_EQ(row(3), line("Hamar", "1"));
    EXPECT_EQ(row(4), line("Oslo", "4"));
  });
  keys.Then("{F7}{Esc}", [] {
    EXPECT_EQ(Names(), "anna *Eve");
    EXPECT_EQ(Extra(), "File order  Filter CITY=Bergen: 2");
  });
  keys.Then("{Esc}", [] { EXPECT_EQ(Names(), "anna *Eve"); });
  EXPECT_FALSE(EditRecord(1));
}

TEST_F(BrowseFindTest, DeletedRecordsHiddenAndShownAgain) {
  keys.Then("{F2}").Then("{F8}");
  keys.Then("{F5}", [] {
    EXPECT_EQ(Names(), "Bob anna Dora ANNE bob Zed");
    EXPECT_EQ(Extra(), "File order  Filter -Deleted: 6");
  });
  keys.Then("{F6}o{Enter}{Enter}", [] {
    EXPECT_EQ(Names(), "anna ANNE Bob bob Dora Zed");
    EXPECT_EQ(Extra(), "Sort NAME up  Filter -Deleted: 6");
  });
  keys.Then("{ShiftF6}", [] {
    EXPECT_EQ(Names(), "Bob bob Dora");
    EXPECT_EQ(Extra(), "Sort NAME up  Filter NAME~o -Deleted: 3");
  });
  // Shift-F6 clears the columns' filters; the deleted ones stay hidden.
  keys.Then("{F8}", [] { EXPECT_EQ(Extra(), "Sort NAME up  Filter -Deleted: 6"); });
  keys.Then("{Esc}", [] {
    EXPECT_EQ(Names(), "anna ANNE Bob bob *Cid Dora *Eve Zed");
    EXPECT_EQ(Extra(), "Sort NAME up");
  });
  EXPECT_FALSE(EditRecord(1));
}

// Edits in a sorted grid are written as in the table's order and keep the
// attached index current; the sort is never written anywhere.
TEST_F(BrowseFindTest, EditsInASortedGridKeepTheIndexCurrent) {
  written = true;
  table->IndexOn(dir.Path("TNAME"), "NAME");
  const std::string ndxBefore = ReadFileBytes(dir.Path("TNAME.NDX"));
  keys.Then("{F2}{Tab}{Tab}").Then("{F5}");
  keys.Then("{ShiftTab}{ShiftTab}Carl{Enter}{Down}", [] {
    EXPECT_EQ(Names(), "*Cid bob anna ANNE Zed Bob *Eve Dora");
    EXPECT_EQ(BarText(3), "Cid");
  });
  keys.Then("{Esc}", [] {
    EXPECT_EQ(Names(), "*Carl bob anna ANNE Zed Bob *Eve Dora");
    EXPECT_EQ(BarText(3), "bob");
  });
  table->RecordGet(3);
  EXPECT_FALSE(table->RecordEdit());
  EXPECT_NE(ReadFileBytes(dir.Path("TNAME.NDX")), ndxBefore);
  EXPECT_EQ(RawRecord(3).substr(0, 9), "*Carl    ");
  EXPECT_EQ(RawRecord(3).substr(9), dbf.substr(table->HeaderLength + 2 * table->RecordLength + 9, table->RecordLength - 9));
  // The index in NAME order, with Carl's new key.
  std::vector<std::string> order;
  for (table->RecordGet(TopRecord); !table->AtEnd; table->RecordGet(NextRecord)) order.push_back(Field(1));
  EXPECT_EQ(order, (std::vector<std::string>{"ANNE", "Bob", "Carl", "Dora", "Eve", "Zed", "anna", "bob"}));
}

// Letters compare without case in the table's code page.
class BrowseFindPageTest : public BrowseTest {
 protected:
  void Check(const std::string& Capital, const std::vector<std::string>& Names) {
    std::vector<std::vector<std::string>> records;
    for (const auto& n : Names) records.push_back({n});
    Make({{"NAME", 'C', 10}}, records);
    const std::string before = ReadFileBytes(dir.Path("T.DBF"));
    keys.Then("{F2}").Then("{F6}" + Capital + "{Enter}{Enter}");
    // Both spellings pass; the search from record 1 finds the capitals.
    keys.Then("{ShiftF6}{F3}" + Capital + "{Enter}", [] {
      const std::string status = TrimRight(WithoutKeyHelp(StatusLine()));
      EXPECT_EQ(status.substr(status.size() - 3), ": 2");
    });
    keys.Then("{Esc}", [] { EXPECT_EQ(std::atoi(StatusLine().substr(18).c_str()), 3); });
    EXPECT_FALSE(EditRecord(1));
    EXPECT_EQ(ReadFileBytes(dir.Path("T.DBF")), before);
  }
};

TEST_F(BrowseFindPageTest, Cp1252) {
  CodePageInUse page{"CP1252"};
  Check("\xc9", {"\xe9mile", "Ada", "\xc9MILE", "Eve"});  // é and É
}

TEST_F(BrowseFindPageTest, Utf8) {
  CodePageInUse page{"UTF-8"};
  Check("\xc3\x89", {"\xc3\xa9mile", "Ada", "\xc3\x89MILE", "Eve"});
}

}  // namespace
