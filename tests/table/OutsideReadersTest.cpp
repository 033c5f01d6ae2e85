// Interoperability: tables made by python3-dbf read as python3-dbfread reads
// them, and our writes, appends, memo edits and packs read back by both
// outside readers exactly as we stored them.
#include "support/OutsideReaders.h"
#include "support/TableView.h"
#include "support/TableTestBase.h"
#include "files/PlatformFile.h"
#include "util/Strings.h"

namespace {

using OutsideReaders::Contents;

// Puts the same table files before our engine and before two Python readers, and compares what
// each makes of them. The tables come from python3-dbf or from the fixture. A test that changes
// one does so inside a block of its own, so the table is closed before anything reads the files
// afresh. Where whole views are compared, the engine's is taken first, since the reader's view is
// asked of it.
class OutsideReadersTest : public TableTestBase {
 protected:
  // A skip here keeps the test body from running, so the tests need no check of their own.
  void SetUp() override {
    if (!OutsideReaders::Available()) GTEST_SKIP() << "python3-dbf or python3-dbfread is missing";
  }

  // Both readers see what our engine sees, without a warning.
  void ExpectReadersAgree(const TableView& ours, const std::string& Name = "people") {
    for (const char* reader : {"dbfread", "dbf"}) {
      // python3-dbf's table ends in .dbf, so the name on disk has to be found before a reader can
      // open it.
      const TableView theirs = ours.Reader(reader, ResolveExisting(Base(Name) + ".DBF"));
      ASSERT_TRUE(theirs.contents.ok) << reader << ": " << theirs.contents.error;
      EXPECT_TRUE(theirs.contents.warnings.empty()) << reader << ": " << theirs.contents.warnings.front();
      EXPECT_EQ(theirs, ours) << reader << "\nthey:\n" << theirs.Show() << "we:\n" << ours.Show();
    }
  }

  void MakeWithPythonDbf() {
    // The deleted list counts from 0: 1 and 3 are records 2 and 4, which leaves Ann, Cid and Eve
    // live. The literal is split after \x82 because the letter a is a hex digit and would be taken
    // into the escape.
    const std::string request = "{\"path\": " + JsonQuote(Base() + ".dbf") +
                             ", \"fields\": \"NAME C(12); AGE N(5,1); QTY N(4,0); BORN D; OK L; NOTES M\","
                             " \"records\": ["
                             "[\"Ann\", 31.5, 3, \"19900115\", true, \"line one\\r\\nline two\"],"
                             "[" + JsonQuote("B\x82" "a \xE1\xFE") + ", 42, 0, null, false, " +
                             JsonQuote("caf\x82 \xAE\xAF \xB3\xDB") + "],"
                             "[\"Cid\", 7.2, 12, \"20150704\", null, \"\"],"
                             "[\"Dee\", -1.5, 7, \"20000229\", true, \"" + std::string(700, 'y') + "\"],"
                             "[\"Eve\", 0, 1, \"19991231\", false, \"short\"]"
                             "], \"deleted\": [1, 3]}";
    const std::string problem = OutsideReaders::Make(request, dir.Dir());
    ASSERT_TRUE(problem.empty()) << problem;
  }
};

TEST_F(OutsideReadersTest, TablesMadeByPythonDbfReadFieldForFieldAsDbfreadReadsThem) {
  MakeWithPythonDbf();
  const TableView ours = TableView::Engine(Base());
  ASSERT_TRUE(ours.contents.ok) << errors.Describe();
  EXPECT_EQ(ours.contents.live.size(), 3u);
  EXPECT_EQ(ours.contents.deleted.size(), 2u);
  const TableView theirs = ours.Reader("dbfread", Base() + ".dbf");
  ASSERT_TRUE(theirs.contents.ok) << theirs.contents.error;
  EXPECT_EQ(theirs, ours) << "they:\n" << theirs.Show() << "we:\n" << ours.Show();
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(OutsideReadersTest, OurWritesAppendsMemoEditsAndPackReadBackExactly) {
  MakeWithPythonDbf();
  {
    auto t = Open();
    t->SetMemoWidth(252);
    // A rewrite of every kind of field, with bytes from 128 on.
    t->RecordGet(1);
    t->FieldPutN(1, "\x80nn \xFF");
    t->NumberPutN(2, 99.9);
    // Four digits fill QTY, an N(4,0), to its full width.
    t->NumberPutN(3, 1234);
    t->FieldPutN(4, "20240229");
    t->FieldPutN(5, "F");
    // A memo that grows past its block moves to the end.
    t->MemoGet(t->FieldGetN(6));
    t->MemoText.Clear();
    // Each line is 71 or 72 bytes, 854 in all before the line ends.
    for (int i = 0; i < 12; ++i) t->MemoText.NewLine(252)->Text = "paragraph " + std::to_string(i) + std::string(60, '\xB0');
    // MemoPut returns the field text naming the block it stored to. It must go into the record
    // before RecordPut, or the record would keep naming the old block.
    t->FieldPutN(6, t->MemoPut());
    t->RecordPut(1);
    // A memo that shrinks stays in place.
    t->RecordGet(5);
    t->MemoGet(t->FieldGetN(6));
    t->MemoText.FirstLine->Text = "tiny";
    t->FieldPutN(6, t->MemoPut());
    t->RecordPut(5);
    // Appends, one with a new memo, one without.
    t->RecordBlank();
    t->FieldPutN(1, "Fay");
    // AGE holds one decimal, so 12.25 cannot be stored as it is. The readers are compared with the
    // stored value, not with this one.
    t->NumberPutN(2, 12.25);
    t->FieldPutN(4, "        ");
    t->FieldPutN(5, "T");
    // An empty field names no memo, so MemoPut gives the text a new block instead of reusing the
    // one loaded for record 5.
    t->MemoGet("");
    t->MemoText.NewLine(252)->Text = "new memo";
    t->MemoText.NewLine(252)->Text = "second line \xE9";
    t->FieldPutN(6, t->MemoPut());
    t->RecordAppend();
    t->RecordBlank();
    t->FieldPutN(1, "Gus");
    t->RecordAppend();
    // A deletion and an undeletion.
    t->RecordGet(3);
    t->RecordDelete();
    t->RecordGet(2);
    t->RecordUndelete();
  }
  const TableView written = TableView::Engine(Base());
  // Five records and two appended. Records 3 and 4 are now the deleted ones.
  ASSERT_EQ(written.contents.live.size() + written.contents.deleted.size(), 7u);
  // Agreement alone would not show a value that was stored wrongly, so two fields are checked
  // against literals.
  EXPECT_EQ(Bytes(written.contents.live[0][0]), "\x80nn \xFF");
  EXPECT_EQ(Bytes(written.contents.live[0][3]), "20240229");
  ExpectReadersAgree(written);

  {
    auto t = Open();
    t->TablePack();
  }
  const TableView packed = TableView::Engine(Base());
  EXPECT_TRUE(packed.contents.deleted.empty());
  // Memos compare by their text, so the pack may renumber their blocks.
  EXPECT_EQ(packed.contents.live, written.contents.live);
  ExpectReadersAgree(packed);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(OutsideReadersTest, SoftReturnsReachOtherReadersAsTheirBytes) {
  DbfFixture f;
  f.Version = 0x83;
  f.Fields = {{"NOTES", 'M', 10}};
  WriteDbt(Base() + ".DBT", {MemoBytes({"x"})});
  f.Add({"1"});
  f.Write(Base() + ".DBF");
  {
    auto t = Open();
    t->RecordGet(1);
    t->MemoGet(t->FieldGetN(1));
    t->MemoText.FirstLine->Text = "wrapped ";
    // The line end is stored with the text: a soft return becomes 8Dh 0Ah, and the space before it
    // stays.
    t->MemoText.FirstLine->LineEnd = SoftReturn;
    t->MemoText.NewLine(50)->Text = "on";
    t->FieldPutN(1, t->MemoPut());
    t->RecordPut(1);
  }
  for (const char* reader : {"dbfread", "dbf"}) {
    const Contents theirs = OutsideReaders::Read(reader, Base() + ".DBF");  // made by us: the name as given
    ASSERT_TRUE(theirs.ok) << theirs.error;
    ASSERT_EQ(theirs.live.size(), 1u);
    EXPECT_EQ(Bytes(theirs.live[0][0]), "wrapped \x8D\non") << reader;
  }
}

}  // namespace
