// The structure screen in whole runs of the program: a new table laid out
// and created (read back by the outside readers), every kind of change made
// with the screen's keys on a table with memos and an index, the list of
// what would not fit with going back, ESC with and without changes, and
// Ctrl-T from the record form and the grid.
#include <filesystem>
#include <functional>

#include "AppSession.h"
#include "support/OutsideReaders.h"
#include "support/TableView.h"
#include "table/TableCreate.h"
#include "table/dBaseFile.h"

namespace {

// The screen's window fills rows 1 to 24: field i (from 0) on screen row
// 5 + i, the counts on row 2, the message on row 23; the key help on row 25.
std::string FieldRow(int I) { return TrimLeft(TrimRight(HeadlessMachine::Text(2, 5 + I, 42))); }
std::string Counts() { return TrimRight(HeadlessMachine::Text(3, 2, 70)); }
std::string Message() { return TrimRight(HeadlessMachine::Text(3, 23, 76)); }

// Dump and Fields open the table afresh from disk, so the tests compare what was stored, not what
// the screen showed.
class StructureScreenTest : public AppSessionTest {
 protected:
  // T: NAME C(8), AGE N(3), NOTES M: Ann 42 (memo "about Ann"), Bob 7
  // (deleted, memo "about Bob"), Cid 19; index TNAME on NAME.
  void MakeMemoTable() {
    DbfFixture f;
    // 0x83 marks a dBase III table that has a memo file.
    f.Version = 0x83;
    f.Fields = {{"NAME", 'C', 8}, {"AGE", 'N', 3}, {"NOTES", 'M', 10}};
    // The memo file is written first because each record stores the number of the block where its
    // memo starts. Cid's field is left empty, which means no memo.
    const auto blocks = WriteDbt(dir.Path("T.DBT"), {MemoBytes({"about Ann"}), MemoBytes({"about Bob"})});
    f.Add({"Ann", "42", std::to_string(blocks[0])});
    f.Add({"Bob", "7", std::to_string(blocks[1])}, true);
    f.Add({"Cid", "19", ""});
    f.Write(dir.Path("T.DBF"));
    // The table object closes at the end of this function, before a run opens the same files.
    dBaseFile t(dir.Path("T"));
    t.TableOpen();
    t.IndexOn(dir.Path("TNAME"), "NAME");
  }

  // Each record: the mark, then NAME=value|... with memo texts.
  std::vector<std::string> Dump(const std::string& Name = "T") {
    dBaseFile t(dir.Path(Name));
    t.TableOpen();
    // Only the first line of a memo is read below, so the width must be large enough that the
    // short test memos are not wrapped.
    t.SetMemoWidth(252);
    std::vector<std::string> rows;
    // No index is opened, so the records come in file order, deleted ones included.
    for (int32_t n = 1; n <= t.RecordCount; ++n) {
      t.RecordGet(n);
      std::string row = t.Deleted ? "*" : " ";
      for (int16_t f = 1; f <= t.FieldCount; ++f) {
        // Only trailing blanks go. The leading ones show how a number is aligned, so AGE= 42 is a
        // numeric field of 3 and AGE=42 a character field.
        std::string value = TrimRight(t.FieldGetN(f));
        if (t.FieldList[static_cast<std::size_t>(f - 1)].FieldType == 'M') {
          // The field's own value is the memo's block number and is replaced by the text; a record
          // without a memo has no first line and gives an empty value.
          t.MemoGet(value);
          value = t.MemoText.FirstLine ? t.MemoText.FirstLine->Text : "";
        }
        // FieldGetN counts fields from 1 while the lists count from 0, hence the f - 1.
        row += (f > 1 ? "|" : " ") + t.FieldNames[static_cast<std::size_t>(f - 1)] + "=" + value;
      }
      rows.push_back(row);
    }
    return rows;
  }

  // The descriptors as "NAME C 8 0".
  std::vector<std::string> Fields(const std::string& Name = "T") {
    // The descriptors are there once the object is constructed, so TableOpen is not needed here.
    dBaseFile t(dir.Path(Name));
    std::vector<std::string> list;
    for (int16_t i = 0; i < t.FieldCount; ++i) {
      const FieldDescriptor& d = t.FieldList[static_cast<std::size_t>(i)];
      list.push_back(t.FieldNames[static_cast<std::size_t>(i)] + " " + d.FieldType + " " +
                     std::to_string(d.FieldLength) + " " + std::to_string(d.FieldDecimals));
    }
    return list;
  }

  void ExitMenu() { keys.Then("{End}{Enter}"); }
};

TEST_F(StructureScreenTest, ANewTableIsLaidOutCreatedAndOpensInAppend) {
  // Character and numeric fields are given a width, and numeric ones decimals as well. Date,
  // logical and memo have fixed widths, so D, L or M completes the row and the next name can be
  // typed at once.
  keys.Then("x")
      .Then("NAME{Enter}", [] {
        EXPECT_EQ(Counts(), "Fields: 0   Record length: 1 bytes");
        EXPECT_EQ(FieldRow(0), "1  (new field)");
        EXPECT_EQ(HeadlessMachine::Row(25).substr(0, 30), " Ctrl-N Insert  Ctrl-U Remove ");
      })
      .Then("C20{Enter}")
      .Then("AGE{Enter}N5{Enter}1{Enter}", [] { EXPECT_EQ(FieldRow(0), "1  NAME        Character    20"); })
      .Then("BORN{Enter}D")
      .Then("MEMBER{Enter}L")
      .Then("NOTES{Enter}M", [] { EXPECT_EQ(Counts(), "Fields: 4   Record length: 35 bytes"); })
      .Then("{CtrlEnd}", [] {
        // The length is one byte for the deletion mark plus the widths: 1 + 20 + 5 + 8 + 1 = 35
        // before NOTES, and the memo's 10 make 45. Without fields it is the 1 seen at the start.
        EXPECT_EQ(Counts(), "Fields: 5   Record length: 45 bytes");
        EXPECT_EQ(FieldRow(1), "2  AGE         Numeric       5      1");
        EXPECT_EQ(FieldRow(2), "3  BORN        Date          8");
        EXPECT_EQ(FieldRow(4), "5  NOTES       Memo         10");
      })
      .Then("Ann{Enter}42.5{Enter}03/15/90T{F10}", [] {
        // The new table opens in Append.
        EXPECT_EQ(FormStatus().substr(0, 12), "Append EOF/0");
      })
      .Then("{Esc}");
  ExitMenu();
  EXPECT_EQ(Run({"--create", dir.Path("N")}), 0);
  EXPECT_TRUE(keys.Done());
  EXPECT_EQ(Fields("N"), (std::vector<std::string>{"NAME C 20 0", "AGE N 5 1", "BORN D 8 0", "MEMBER L 1 0",
                                                   "NOTES M 10 0"}));
  ASSERT_EQ(Dump("N").size(), 1u);
  // The year typed as 90 is stored as 1990. The comparison stops after 30 characters, just behind
  // the year.
  EXPECT_EQ(Dump("N")[0].substr(0, 30), "  NAME=Ann|AGE= 42.5|BORN=1990");
  // The memo field alone decides the version byte and the memo file; the one record was saved
  // without any memo text.
  EXPECT_EQ(static_cast<uint8_t>(FileBytes("N.DBF")[0]), 0x83);
  ASSERT_TRUE(std::filesystem::exists(dir.Path("N.DBT")));
  // The outside readers are optional, so these comparisons are skipped on a machine that lacks
  // them.
  if (OutsideReaders::Available()) {
    const TableView ours = TableView::Engine(dir.Path("N"));
    for (const char* reader : {"dbfread", "dbf"})
      EXPECT_TRUE(ours.Reader(reader, dir.Path("N.DBF")) == ours) << reader << "\n" << ours.Show();
  }
  if (OutsideReaders::GdalAvailable()) {
    const auto records = OutsideReaders::ReadWithOgrinfo(dir.Path("N.DBF"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("NAME"), "Ann");
    EXPECT_EQ(records[0].at("AGE"), "42.5");
  }
}

TEST_F(StructureScreenTest, ACreateTakesTheCodePagesLanguageDriverAndRefusesAnExistingTable) {
  keys.Then("x").Then("NAME{Enter}{CtrlEnd}").Then("{Esc}");
  ExitMenu();
  EXPECT_EQ(Run({"--codepage", "1252", "--create", dir.Path("N")}), 0);
  // Byte 29 of the header holds the language driver, which tells other programs the table's code
  // page.
  EXPECT_EQ(static_cast<uint8_t>(FileBytes("N.DBF")[29]), LanguageDriverFor("1252"));
  // Without this, a page that has no driver would let the comparison above pass with 0 on both
  // sides.
  EXPECT_NE(LanguageDriverFor("1252"), 0);
  // A table of that name is there: reported, and left as it is.
  const std::string before = FileBytes("N.DBF");
  keys.Then("x").Then(" ");
  EXPECT_EQ(Run({"--create", dir.Path("N")}), 1);
  ASSERT_EQ(errors.Errors.size(), 1u);
  EXPECT_EQ(errors.Errors[0].Text, dir.Path("N.DBF") + " exists already");
  errors.Clear();
  EXPECT_EQ(FileBytes("N.DBF"), before);
}

TEST_F(StructureScreenTest, LeavingACreateWithEscMakesNoFile) {
  // Unchanged: ESC leaves at once. Changed: the question, N offered.
  keys.Then("x").Then("{Esc}");
  EXPECT_EQ(Run({"--create", dir.Path("N")}), 0);
  // Enter takes the offered N and returns to the screen with the change intact, so the next ESC
  // asks again; y then leaves. The run ends there without a menu, since there is no table to work
  // on.
  keys.Then("x").Then("NAME{Enter}{Esc}").Then("{Enter}", [] {
    EXPECT_EQ(HeadlessMachine::Text(22, 10, 23), "Leave without saving? N");
  });
  keys.Then("{Esc}").Then("y");
  EXPECT_EQ(Run({"--create", dir.Path("N")}), 0);
  EXPECT_TRUE(keys.Done());
  // Nothing is written before the layout is saved, so neither file may exist, not even an empty
  // one.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("N.DBF")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("N.DBT")));
}

struct ScreenChange {
  const char* What;
  std::string Keys;
  std::vector<std::string> Fields, Records;
  // False when the change takes away a field that the index's key names; the run then shows a
  // message that needs one more key.
  bool IndexKept;
};

TEST_F(StructureScreenTest, EveryChangeMadeWithTheKeysKeepsEveryValue) {
  // Each script starts on the name of the first field. Right moves from name to type to width, so
  // {Right}{Right}12 widens NAME. In the type change, Enter opens the choice on Numeric and Up
  // goes to Character. Only the renaming costs the index, because its key NAME then names no
  // field; moving NAME or changing AGE leaves the key valid.
  const std::vector<ScreenChange> changes = {
      {"inserted", "{Down}{CtrlN}CITY{Enter}C12{Enter}",
       {"NAME C 8 0", "CITY C 12 0", "AGE N 3 0", "NOTES M 10 0"},
       {"  NAME=Ann|CITY=|AGE= 42|NOTES=about Ann", "* NAME=Bob|CITY=|AGE=  7|NOTES=about Bob",
        "  NAME=Cid|CITY=|AGE= 19|NOTES="},
       true},
      {"widened", "{Right}{Right}12{Enter}",
       {"NAME C 12 0", "AGE N 3 0", "NOTES M 10 0"},
       {"  NAME=Ann|AGE= 42|NOTES=about Ann", "* NAME=Bob|AGE=  7|NOTES=about Bob", "  NAME=Cid|AGE= 19|NOTES="},
       true},
      {"renamed", "WHO{Enter}",
       {"WHO C 8 0", "AGE N 3 0", "NOTES M 10 0"},
       {"  WHO=Ann|AGE= 42|NOTES=about Ann", "* WHO=Bob|AGE=  7|NOTES=about Bob", "  WHO=Cid|AGE= 19|NOTES="},
       false},
      {"moved", "{Down}{Down}{CtrlUp}{CtrlUp}",
       {"NOTES M 10 0", "NAME C 8 0", "AGE N 3 0"},
       {"  NOTES=about Ann|NAME=Ann|AGE= 42", "* NOTES=about Bob|NAME=Bob|AGE=  7", "  NOTES=|NAME=Cid|AGE= 19"},
       true},
      {"removed", "{Down}{CtrlU}",
       {"NAME C 8 0", "NOTES M 10 0"},
       {"  NAME=Ann|NOTES=about Ann", "* NAME=Bob|NOTES=about Bob", "  NAME=Cid|NOTES="},
       true},
      {"type changed", "{Down}{Right}{Enter}{Up}{Enter}",
       {"NAME C 8 0", "AGE C 3 0", "NOTES M 10 0"},
       {"  NAME=Ann|AGE=42|NOTES=about Ann", "* NAME=Bob|AGE=7|NOTES=about Bob", "  NAME=Cid|AGE=19|NOTES="},
       true},
  };
  for (const ScreenChange& c : changes) {
    SCOPED_TRACE(c.What);
    // The previous pass left a changed table behind, so all three files are made anew. Removing a
    // file that is not there is no error, which lets the first pass through.
    for (const char* name : {"T.DBF", "T.DBT", "TNAME.NDX"}) std::filesystem::remove(dir.Path(name));
    MakeMemoTable();
    keys.Then("x").Then(c.Keys).Then("{CtrlEnd}");
    // The extra key is scripted only where the message appears; otherwise it would go to the menu.
    if (!c.IndexKept)
      keys.Then(" ", [this] {
        EXPECT_NE(HeadlessMachine::Row(3).find("[ INDEXES DETACHED ]"), std::string::npos);
        EXPECT_NE(HeadlessMachine::Row(6).find(dir.Path("TNAME") + " (NAME)"), std::string::npos);
      });
    ExitMenu();
    EXPECT_EQ(Run({"--structure", dir.Path("T"), dir.Path("TNAME")}), 0);
    EXPECT_TRUE(keys.Done());
    EXPECT_EQ(Fields(), c.Fields);
    EXPECT_EQ(Dump(), c.Records);
  }
}

TEST_F(StructureScreenTest, WhatWouldNotFitIsListedAndGoingBackChangesNothing) {
  MakeMemoTable();
  // Whole files are compared afterwards, so a rewrite that changed even one byte would show, also
  // in the memo file and the index.
  const std::string dbf = FileBytes("T.DBF"), dbt = FileBytes("T.DBT"), ndx = FileBytes("TNAME.NDX");
  keys.Then("x").Then("{Right}{Right}2{Enter}{CtrlEnd}").Then("n", [] {
    EXPECT_NE(HeadlessMachine::Row(3).find("[ VALUES THAT WOULD NOT FIT ]"), std::string::npos);
    // Bob's record is marked as deleted but counts as well: Ann, Bob and Cid make 3. Rows 5 and 7
    // hold records 1 and 3, with record 2 between them.
    EXPECT_EQ(TrimRight(HeadlessMachine::Text(5, 4, 70)), "NAME: 3 values cut");
    EXPECT_EQ(TrimRight(HeadlessMachine::Text(5, 5, 70)), "   record 1: \"Ann\" becomes \"An\"");
    EXPECT_EQ(TrimRight(HeadlessMachine::Text(5, 7, 70)), "   record 3: \"Cid\" becomes \"Ci\"");
    EXPECT_EQ(TrimRight(HeadlessMachine::Text(5, 19, 70)), "Saving changes these values for good.");
    EXPECT_EQ(TrimRight(HeadlessMachine::Text(5, 21, 70)), "Save all the same? N");
  });
  // Back on the screen with the change still there; leaving it asks first.
  keys.Then("{Esc}", [] { EXPECT_EQ(FieldRow(0), "1  NAME        Character     2"); }).Then("y");
  ExitMenu();
  EXPECT_EQ(Run({"--structure", dir.Path("T"), dir.Path("TNAME")}), 0);
  EXPECT_TRUE(keys.Done());
  EXPECT_EQ(FileBytes("T.DBF"), dbf);
  EXPECT_EQ(FileBytes("T.DBT"), dbt);
  EXPECT_EQ(FileBytes("TNAME.NDX"), ndx);

  // Saved all the same, the values are cut as listed.
  keys.Then("x").Then("{Right}{Right}2{Enter}{CtrlEnd}").Then("y");
  ExitMenu();
  EXPECT_EQ(Run({"--structure", dir.Path("T"), dir.Path("TNAME")}), 0);
  EXPECT_EQ(Dump(), (std::vector<std::string>{"  NAME=An|AGE= 42|NOTES=about Ann", "* NAME=Bo|AGE=  7|NOTES=about Bob",
                                              "  NAME=Ci|AGE= 19|NOTES="}));
}

TEST_F(StructureScreenTest, CtrlTFromTheFormAndTheGridComesBackOnTheSameRecord) {
  MakeMemoTable();
  // Edit: from Ann on to Bob, the second in the order of names.
  keys.Then("x").Then("{Enter}").Then("{PgDn}{PgDn}", [] {
    EXPECT_EQ(FormStatus().substr(0, 10), "Update 1/3");
    EXPECT_EQ(HeadlessMachine::Text(63, 23, 16), "Ctrl-T Structure");
  });
  // The 50 typed into AGE is not yet stored, so Ctrl-T has to ask first. Answering y saves it and
  // only then opens the structure screen; the value must survive the rebuilding of the table.
  keys.Then("{Down}50{CtrlT}").Then("y", [] {
    EXPECT_EQ(TrimRight(HeadlessMachine::Text(22, 10, 23)), "Save before exit?  Y");
  });
  keys.Then("{Down}{Right}{Right}5{Enter}{CtrlEnd}", [] {
    EXPECT_NE(HeadlessMachine::Row(1).find("[ STRUCTURE: T.DBF ]"), std::string::npos);
  });
  // The form again, on the record it showed, in the new structure.
  keys.Then("{F2}", [] {
    // The table has been rebuilt in between, yet the form stands on record 2 again instead of the
    // first.
    EXPECT_EQ(FormStatus().substr(0, 10), "Update 2/3");
    EXPECT_EQ(FormField(1), "Bob");
    EXPECT_EQ(TrimLeft(FormField(2)), "50");
  });
  // From the grid: the screen, left unchanged with ESC, then the form.
  keys.Then("{CtrlT}").Then("{Esc}", [] { EXPECT_EQ(Counts(), "Fields: 3   Record length: 24 bytes"); });
  keys.Then("{Esc}", [] { EXPECT_EQ(FormStatus().substr(0, 10), "Update 2/3"); });
  ExitMenu();
  EXPECT_EQ(Run({dir.Path("T"), dir.Path("TNAME")}), 0);
  EXPECT_TRUE(keys.Done());
  EXPECT_EQ(Fields(), (std::vector<std::string>{"NAME C 8 0", "AGE N 5 0", "NOTES M 10 0"}));
  EXPECT_EQ(Dump(), (std::vector<std::string>{"  NAME=Ann|AGE=   42|NOTES=about Ann", "* NAME=Bob|AGE=   50|NOTES=about Bob",
                                              "  NAME=Cid|AGE=   19|NOTES="}));
}

TEST_F(StructureScreenTest, ATableWithoutFieldsGetsItsFirstFromTheForm) {
  // With no fields, each record is only its deletion mark, yet the form opens and counts two of
  // them.
  DbfFixture f;
  f.Add({});
  f.Add({}, true);
  f.Write(dir.Path("T.DBF"));
  keys.Then("x").Then("{Enter}").Then("{CtrlT}", [] { EXPECT_EQ(FormStatus().substr(0, 10), "Update 1/2"); });
  keys.Then("NAME{Enter}C8{Enter}{CtrlEnd}", [] { EXPECT_EQ(FieldRow(0), "1  (new field)"); });
  keys.Then("Ann{F10}", [] { EXPECT_EQ(FormField(1), ""); }).Then("{Esc}");
  ExitMenu();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
  EXPECT_EQ(Fields(), (std::vector<std::string>{"NAME C 8 0"}));
  // Both records outlive the change and the second keeps its mark. The new field starts blank, and
  // only the record edited in the form gets a value.
  EXPECT_EQ(Dump(), (std::vector<std::string>{"  NAME=Ann", "* NAME="}));
}

TEST_F(StructureScreenTest, NamesAnotherWriterGaveStayAsTheyAre) {
  DbfFixture f;
  f.Fields = {{"name", 'C', 8}, {"zip-code", 'N', 5}};
  f.Add({"Ann", "150"});
  f.Write(dir.Path("T.DBF"));
  // Through the name cell unchanged, then the width; saved.
  keys.Then("x").Then("{Enter}{Enter}{Right}10{Enter}{CtrlEnd}");
  ExitMenu();
  EXPECT_EQ(Run({"--structure", dir.Path("T")}), 0);
  EXPECT_TRUE(keys.Done());
  // Passing through the name cell neither raises the small letters nor rejects the hyphen of the
  // other field. The width grows from 8 to 10, so the table really was rewritten with these names.
  EXPECT_EQ(Fields(), (std::vector<std::string>{"name C 10 0", "zip-code N 5 0"}));
  EXPECT_EQ(Dump(), (std::vector<std::string>{"  name=Ann|zip-code=  150"}));
}

}  // namespace
