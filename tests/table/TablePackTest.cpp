// The pack: live records compacted, memos copied into a fresh DBT, progress
// reported in order, the files replaced as a whole.
#include "support/TableTestBase.h"
#include "table/PackRecovery.h"
#include "util/Bytes.h"

namespace {

// One progress call, comparable and printable so that a whole sequence can be checked at once and
// a mismatch shows its numbers.
struct Progress {
  int32_t code, value, total;
  bool operator==(const Progress& o) const { return code == o.code && value == o.value && total == o.total; }
};
std::ostream& operator<<(std::ostream& os, const Progress& p) {
  return os << "(" << p.code << "," << p.value << "," << p.total << ")";
}

// Catches the progress calls by overriding the virtual ReportProgress, and otherwise behaves as
// the plain table does.
class RecordingTable : public dBaseFile {
 public:
  using dBaseFile::dBaseFile;
  void ReportProgress(int32_t Code, int32_t Value, int32_t Total) override { Calls.push_back({Code, Value, Total}); }
  std::vector<Progress> Calls;
};

class TablePack : public TableTestBase {
 protected:
  std::unique_ptr<RecordingTable> OpenRecording() {
    auto t = std::make_unique<RecordingTable>(Base());
    t->TableOpen();
    return t;
  }
  // NAME C10, NOTES M10, MORE M10; one memo text per non-empty cell.
  void MakeMemoTable(const std::vector<std::array<std::string, 3>>& Rows, const std::vector<bool>& Deleted) {
    // Memo texts are gathered row by row and field by field; the second loop walks the cells in
    // the same order, so the block numbers can be handed out one after another.
    DbfFixture f;
    f.Version = 0x83;
    f.Fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}, {"MORE", 'M', 10}};
    std::vector<std::string> memos;
    for (const auto& r : Rows)
      for (int i = 1; i < 3; ++i)
        if (!r[static_cast<std::size_t>(i)].empty()) memos.push_back(MemoBytes({r[static_cast<std::size_t>(i)]}));
    // A memo nobody names, left behind by an edit.
    memos.insert(memos.begin(), MemoBytes({"orphan"}));
    const auto blocks = WriteDbt(Base() + ".DBT", memos);
    // blocks[0] belongs to the orphan, so the first non-empty cell takes blocks[1].
    std::size_t m = 1;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
      std::vector<std::string> values{Rows[r][0], "", ""};
      for (int i = 1; i < 3; ++i)
        if (!Rows[r][static_cast<std::size_t>(i)].empty()) values[static_cast<std::size_t>(i)] = std::to_string(blocks[m++]);
      f.Add(values, Deleted[r]);
    }
    f.Write(Base() + ".DBF");
  }
  std::string MemoOf(dBaseFile& t, int16_t Field) {
    t.SetMemoWidth(252);
    t.MemoGet(t.FieldGetN(Field));
    return t.MemoText.FirstLine ? t.MemoText.FirstLine->Text : std::string("<none>");
  }
  // Walks the table by physical number, which moves the current record: the table is left on its
  // last one.
  std::vector<std::string> Names(dBaseFile& t) {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= t.RecordCount; ++i) {
      t.RecordGet(i);
      names.push_back(TrimRight(t.FieldGetN(1)));
    }
    return names;
  }
  static std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // True when none of the work or backup names is in the directory. The names are fixed, so this
  // holds only for the table called people.
  bool NoPackLeftovers() {
    for (const char* name : {"DB3$$$.F$$", "DB3$$$.D$$", "people.DBF.pack-new", "people.DBT.pack-new",
                             "people.DBF.pack-backup", "people.DBT.pack-backup"})
      if (FileIsThere(dir.Path(name))) return false;
    return true;
  }
};

TEST_F(TablePack, RemovesDeletedRecordsAndReportsProgressInOrder) {
  People().Write(Base() + ".DBF");
  auto t = OpenRecording();
  t->TablePack();
  // The first call carries the record count before the pack, 3. One call follows for each record,
  // the deleted one included, and (0,0,0) closes the sequence.
  EXPECT_EQ(t->Calls, (std::vector<Progress>{{-1, 2, 3}, {2, 1, 0}, {2, 2, 0}, {2, 3, 0}, {0, 0, 0}}));
  EXPECT_EQ(t->RecordCount, 2);
  // A pack leaves FileState at 2, where a plain open gives 1.
  EXPECT_EQ(t->FileState, 2);
  EXPECT_EQ(Names(*t), (std::vector<std::string>{"Ann", "Cid"}));
  t->TableClose();
  DbfFixture expected = People();
  expected.Records.erase(expected.Records.begin() + 1);
  const std::string bytes = ReadFileBytes(Base() + ".DBF");
  // The first four bytes are left out because the close stamps the date there. The rest, from the
  // record count to the end of the file, must equal a table written without Bob.
  EXPECT_EQ(bytes.substr(4), expected.Bytes().substr(4));  // cut after the end marker
  EXPECT_TRUE(NoPackLeftovers());
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(TablePack, NothingDeletedWithoutMemosLeavesTheFileAlone) {
  DbfFixture f = People();
  // Takes away Bob's deletion mark, so the pack finds nothing to remove.
  f.Records[1][0] = ' ';
  std::string bytes = f.Bytes();
  WriteFileBytes(Base() + ".DBF", bytes);
  auto t = OpenRecording();
  t->TablePack();
  EXPECT_EQ(t->RecordCount, 3);
  // The progress is still complete: the start, three records and the end.
  EXPECT_EQ(t->Calls.size(), 5u);
  t->TableClose();
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF").substr(4), bytes.substr(4));  // not cut; only the date changed
  EXPECT_TRUE(NoPackLeftovers());
}

TEST_F(TablePack, AllDeletedLeavesHeaderAndMarker) {
  DbfFixture f = People();
  for (auto& r : f.Records) r[0] = '*';
  f.Write(Base() + ".DBF");
  auto t = OpenRecording();
  t->TablePack();
  EXPECT_EQ(t->RecordCount, 0);
  t->TableClose();
  const std::string bytes = ReadFileBytes(Base() + ".DBF");
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(f.HeaderLength() + 1));
  EXPECT_EQ(bytes.back(), '\x1A');
  // The count in bytes 4 to 7 must be 0 as well; the file's length alone would not show that.
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4), 0u);
}

TEST_F(TablePack, EmptyTableIsCutAfterItsMarker) {
  DbfFixture f = People();
  f.Records.clear();
  // Only the header is written, without the end marker; the pack has to add it, which makes the
  // file one byte longer than the header.
  WriteFileBytes(Base() + ".DBF", f.Bytes().substr(0, f.HeaderLength()));
  auto t = OpenRecording();
  t->TablePack();
  // With a count of 0 there is no call per record, just the start and the end.
  EXPECT_EQ(t->Calls, (std::vector<Progress>{{-1, 2, 0}, {0, 0, 0}}));
  t->TableClose();
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF").size(), static_cast<std::size_t>(f.HeaderLength() + 1));
}

TEST_F(TablePack, MemosOfLiveRecordsAreCopiedInRecordAndFieldOrder) {
  MakeMemoTable({{"A", "a-notes", ""}, {"B", "b-notes", "b-more"}, {"C", "", "c-more"}, {"D", "d-notes", "d-more"}},
                {false, true, false, false});
  auto t = OpenRecording();
  t->TablePack();
  ASSERT_EQ(t->RecordCount, 3);
  EXPECT_EQ(Names(*t), (std::vector<std::string>{"A", "C", "D"}));
  // The copies are numbered from 1 without gaps: a-notes 1, c-more 2, d-notes 3, d-more 4. B's
  // memos and the orphan take no number. A number stands right-aligned in its ten bytes, and a
  // field without a memo stays ten blanks.
  struct Expect {
    int32_t record;
    std::string notes, notesText, more, moreText;
  } expected[] = {{1, "         1", "a-notes", "          ", "<none>"},
                  {2, "          ", "<none>", "         2", "c-more"},
                  {3, "         3", "d-notes", "         4", "d-more"}};
  for (const Expect& e : expected) {
    t->RecordGet(e.record);
    EXPECT_EQ(t->FieldGetN(2), e.notes);
    EXPECT_EQ(t->FieldGetN(3), e.more);
    t->RecordGet(e.record);
    EXPECT_EQ(MemoOf(*t, 2), e.notesText);
    EXPECT_EQ(MemoOf(*t, 3), e.moreText);
  }
  t->TableClose();
  const std::string dbt = ReadFileBytes(Base() + ".DBT");
  // The header block and four memos of one block each make 5 * 512 = 2560 bytes; the first four
  // bytes name the next free block, 5.
  EXPECT_EQ(dbt.size(), 5u * 512);
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(dbt.data())), 5u);
  EXPECT_EQ(dbt.substr(4, 508), std::string(508, '\0'));
  // The text of 7 bytes and two end marks take 9, and zeros fill the other 503 of the block, so
  // nothing of an older memo can show up there.
  EXPECT_EQ(dbt.substr(512, 9), "a-notes\x1A\x1A");
  EXPECT_EQ(dbt.substr(512 + 9, 503), std::string(503, '\0'));
  EXPECT_TRUE(NoPackLeftovers());
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(TablePack, NothingDeletedStillGivesAGapFreeMemoFile) {
  // Unlike a table without memos, one with memos is rebuilt even when no record is deleted:
  // "first" moves from behind the orphan to block 1.
  MakeMemoTable({{"A", "first", ""}, {"B", "second", ""}}, {false, false});
  const std::size_t before = ReadFileBytes(Base() + ".DBT").size();
  auto t = OpenRecording();
  t->TablePack();
  EXPECT_EQ(t->RecordCount, 2);
  t->RecordGet(1);
  EXPECT_EQ(t->FieldGetN(2), "         1");
  EXPECT_EQ(MemoOf(*t, 2), "first");
  t->TableClose();
  EXPECT_LT(ReadFileBytes(Base() + ".DBT").size(), before);  // the orphan is gone
}

TEST_F(TablePack, AllDeletedWithMemosLeavesOnlyTheMemoHeader) {
  MakeMemoTable({{"A", "first", "x"}, {"B", "second", ""}}, {true, true});
  auto t = OpenRecording();
  t->TablePack();
  t->TableClose();
  const std::string dbt = ReadFileBytes(Base() + ".DBT");
  // Just the header block is left, and it names block 1 as the next free one.
  EXPECT_EQ(dbt.size(), 512u);
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(dbt.data())), 1u);
}

TEST_F(TablePack, CopyAddsTheSecondTerminatorEvenAcrossABlock) {
  // Foreign memos ending in a single 1Ah: one ends on the last byte of its block.
  DbfFixture f;
  f.Version = 0x83;
  f.Fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
  // The second memo fills its block exactly, 511 letters and one end mark. Adding the second mark
  // makes 513 bytes, so the copy needs two blocks.
  const auto blocks = WriteDbt(Base() + ".DBT", {"short\x1Agarbage", std::string(511, 'x') + "\x1A", "tail"});
  f.Add({"A", std::to_string(blocks[0])});
  f.Add({"B", std::to_string(blocks[1])});
  f.Add({"C", std::to_string(blocks[2])});  // runs to the end of the file without 1Ah
  f.Write(Base() + ".DBF");
  // Cuts the file right after the four letters of "tail", so that memo has neither an end mark nor
  // padding, just the end of the file.
  WriteFileBytes(Base() + ".DBT", ReadFileBytes(Base() + ".DBT").substr(0, 3 * 512 + 4));
  auto t = OpenRecording();
  t->TablePack();
  t->TableClose();
  const std::string dbt = ReadFileBytes(Base() + ".DBT");
  // The header, one block for "short", two for the long memo and one for "tail" make five.
  ASSERT_EQ(dbt.size(), 5u * 512);
  // What follows the first end mark is not part of the memo and must not be copied.
  EXPECT_EQ(dbt.substr(512, 512), "short\x1A\x1A" + std::string(505, '\0'));
  EXPECT_EQ(dbt.substr(1024, 512), std::string(511, 'x') + "\x1A");
  EXPECT_EQ(dbt.substr(1536, 512), "\x1A" + std::string(511, '\0'));
  EXPECT_EQ(dbt.substr(2048, 512), "tail\x1A\x1A" + std::string(506, '\0'));
  auto again = Open();
  again->RecordGet(3);
  // The third memo was block 3 and is now 4, because the long one before it grew by a block; the
  // record must carry the new number.
  EXPECT_EQ(again->FieldGetN(2), "         4");
}

TEST_F(TablePack, MemoFieldsNamingNoMemoAreToldNotFailed) {
  // A field past the memo file names no memo: blanked in the packed record
  // (nothing is lost); one that is no block number is kept as it is. Both
  // are told, neither is a failure.
  DbfFixture f;
  f.Version = 0x83;
  f.Fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
  WriteDbt(Base() + ".DBT", {MemoBytes({"kept"})});
  f.Add({"A", "1"});
  f.Add({"B", "12,5"});
  // This deleted record shifts the numbering: the notes count records as they were before the
  // pack, so C is record 4 there but record 3 in the packed table.
  f.Add({"X", ""}, true);
  f.Add({"C", "999"});
  f.Add({"D", "0"});
  f.Write(Base() + ".DBF");
  auto t = OpenRecording();
  EXPECT_TRUE(t->TablePack());
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  EXPECT_EQ(t->PackNotes, (std::vector<std::string>{"record 2 field NOTES: \"12,5\" is no memo block number; kept as it is",
                                                    "record 4 field NOTES: memo block 999 lies outside the memo file; blanked"}));
  ASSERT_EQ(t->RecordCount, 4);
  // The "0" in D is kept and brings no note, unlike 999, which is blanked. "12,5" keeps its text
  // as it stands in the field.
  const char* fields[] = {"         1", "      12,5", "          ", "         0"};
  for (int32_t i = 1; i <= 4; ++i) {
    t->RecordGet(i);
    EXPECT_EQ(t->FieldGetN(2), fields[i - 1]) << i;
  }
}

TEST_F(TablePack, TemporaryFileIsCreatedFreshAndNeverFollowsALink) {
  People().Write(Base() + ".DBF");
  const std::string victim = dir.Path("victim");
  WriteFileBytes(victim, "precious");
  auto t = OpenRecording();
  // The link is laid once the table is open, so the pack itself meets it under the name of its new
  // file. Writing through it would overwrite the victim; instead the link has to be gone
  // afterwards and the victim unchanged.
  ASSERT_EQ(::symlink(victim.c_str(), dir.Path("people.DBF.pack-new").c_str()), 0);
  t->TablePack();
  EXPECT_EQ(ReadFileBytes(victim), "precious");
  EXPECT_EQ(t->RecordCount, 2);
  EXPECT_TRUE(NoPackLeftovers());
}

TEST_F(TablePack, TablePackWithoutMemoFileChangesNothing) {
  MakeMemoTable({{"A", "first", ""}, {"B", "second", ""}}, {true, false});
  ::unlink((Base() + ".DBT").c_str());
  errors.Clear();
  auto t = OpenRecording();
  const std::string before = ReadFileBytes(Base() + ".DBF");
  t->TablePack();
  // Record 1 is marked deleted, so a pack that had run would have left a count of 1.
  EXPECT_EQ(t->RecordCount, 2);
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), before);
  EXPECT_TRUE(errors.Has(5));  // read-only: the pack is refused before it starts
  // No progress call at all, not even the one for the start, shows that the refusal comes before
  // any work.
  EXPECT_TRUE(t->Calls.empty());
}

TEST_F(TablePack, FailedWriteLeavesTheTableAsItWas) {
  MakeMemoTable({{"A", "first", ""}, {"B", "second", ""}}, {true, false});
  const std::string dbf = ReadFileBytes(Base() + ".DBF"), dbt = ReadFileBytes(Base() + ".DBT");
  auto t = OpenRecording();
  // The failure is set relative to the changes made so far, so it falls inside the pack whatever
  // the setup has cost. A pack that makes more or fewer changes before writing may need another
  // number here.
  env.FailAt(env.Mutations + 5, 101);  // a write into one of the new files: the disk is full
  t->TablePack();
  EXPECT_TRUE(errors.Has(101));
  EXPECT_EQ(t->RecordCount, 2);
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), dbf);
  EXPECT_EQ(ReadFileBytes(Base() + ".DBT"), dbt);
  EXPECT_TRUE(NoPackLeftovers());
  // The table must stay usable after the failure: record 2 is still B, and its old block number
  // still leads to its memo in the old file.
  t->RecordGet(2);
  EXPECT_EQ(MemoOf(*t, 2), "second");
}

}  // namespace
