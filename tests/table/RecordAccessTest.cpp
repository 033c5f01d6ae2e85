// Records and navigation in physical order, appends, deletion marks and the
// table's key hook.
#include "platform/Keyboard.h"
#include "support/TableTestBase.h"
#include "table/DbfFormat.h"
#include "util/Bytes.h"

namespace {

// Each test starts from a freshly written people table: Ann, Bob and Cid, with Bob marked as
// deleted.
class RecordAccess : public TableTestBase {
 protected:
  void SetUp() override { People().Write(Base() + ".DBF"); }
  // NAME is ten characters wide and padded with blanks, so the first three are enough to tell the
  // records apart.
  std::string Name(dBaseFile& t) { return t.FieldGet("NAME").substr(0, 3); }
};

TEST_F(RecordAccess, NavigationAtBothEnds) {
  auto t = Open();
  EXPECT_EQ(t->RecordNumber, 0);
  t->RecordGet(TopRecord);
  EXPECT_EQ(Name(*t), "Ann");
  t->RecordGet(PrevRecord);  // no beginning-of-file state
  EXPECT_EQ(t->RecordNumber, 1);
  EXPECT_FALSE(t->AtEnd);
  t->RecordGet(NextRecord);
  EXPECT_EQ(Name(*t), "Bob");
  EXPECT_TRUE(t->Deleted);  // deleted records are returned like any other
  t->RecordGet(NextRecord);
  EXPECT_EQ(Name(*t), "Cid");
  EXPECT_FALSE(t->Deleted);
  // Stepping past the last record only raises AtEnd. The number stays 3 and the buffer still holds
  // Cid, so a caller that loops on NextRecord must test AtEnd and not wait for the number to
  // change.
  t->RecordGet(NextRecord);
  EXPECT_TRUE(t->AtEnd);
  EXPECT_EQ(t->RecordNumber, 3);
  EXPECT_EQ(Name(*t), "Cid");
  // BottomRecord reads record 3 again, and that successful read clears AtEnd.
  t->RecordGet(BottomRecord);
  EXPECT_FALSE(t->AtEnd);
  EXPECT_EQ(t->RecordNumber, 3);
  t->RecordGet(PrevRecord);
  EXPECT_EQ(t->RecordNumber, 2);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

// A record put back as the file holds it is not written: no change reaches
// the files, and the close leaves the header's date as it was. A changed
// byte is written, and the close dates the header.
TEST_F(RecordAccess, AnUnchangedRecordIsNotWrittenAgain) {
  const std::string before = ReadFileBytes(Base() + ".DBF");
  {
    auto t = Open();
    const int mutations = env.Mutations;
    for (int32_t n = 1; n <= 3; ++n) {
      t->RecordGet(n);
      t->RecordPut(n);
      EXPECT_EQ(t->RecordNumber, n);
    }
    t->TableClose();
    EXPECT_EQ(env.Mutations, mutations);
  }
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), before);
  auto t = Open();
  t->RecordGet(2);
  t->RecordBuffer[1] = 'X';
  t->RecordPut(2);
  t->TableClose();
  const std::string after = ReadFileBytes(Base() + ".DBF");
  EXPECT_NE(after.substr(1, 3), before.substr(1, 3));  // the fixture's header is not dated today
  EXPECT_EQ(after[static_cast<std::size_t>(t->HeaderLength + t->RecordLength + 1)], 'X');
}

TEST_F(RecordAccess, PrevFromNoRecordReadsRecordOne) {
  auto t = Open();
  // A freshly opened table stands on RecordNumber 0, before any record; a step back from there
  // lands on 1 and is not an error.
  t->RecordGet(PrevRecord);
  EXPECT_EQ(t->RecordNumber, 1);
}

TEST_F(RecordAccess, OutOfRangeTargetsReport100AndKeepTheRecord) {
  auto t = Open();
  t->RecordGet(3);
  // The valid range is 1 to 3: 0 and 4 lie just outside it, and -5 shows that a negative number
  // which is no navigation code is refused like any other.
  for (int32_t n : {0, 4, -5}) {
    errors.Clear();
    t->RecordGet(n);
    ASSERT_EQ(errors.Errors.size(), 1u);
    EXPECT_EQ(errors.Errors[0].Code, 100);
    // The message is cut to 80 characters, so a long path in FileName loses its end; the expected
    // text is cut the same way.
    EXPECT_EQ(errors.Errors[0].Text,
              ("Record " + std::to_string(n) + " Out of Range for File " + t->FileName).substr(0, 80));
    EXPECT_EQ(t->RecordNumber, 3);
    EXPECT_EQ(Name(*t), "Cid");
  }
  // NextRecord on a new record targets record 0.
  errors.Clear();
  // -1 is the number of a new, unwritten record. One step on gives -1 + 1 = 0, which is out of
  // range.
  t->RecordNumber = -1;
  t->RecordGet(NextRecord);
  EXPECT_TRUE(errors.Has(100));
}

TEST_F(RecordAccess, EmptyTableSetsAtEndAndReportsNothing) {
  DbfFixture empty = People();
  empty.Records.clear();
  empty.Write(Base("empty") + ".DBF");
  auto t = Open("empty");
  // With no records even the plain number 1 sets AtEnd, where a table with records would report
  // error 100 for a number past its end.
  for (int32_t code : {TopRecord, BottomRecord, NextRecord, 1}) {
    t->RecordGet(code);
    EXPECT_TRUE(t->AtEnd);
  }
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(RecordAccess, RecordPutOutsideTheTableAppends) {
  auto t = Open();
  // The rounds call RecordPut(0), RecordPut(-1) and, with five records by then, RecordPut(8 + 5 =
  // 13). Each adds one record right after the last, making 4, 5 and 6: the number asked for is not
  // kept and no gap arises.
  for (int32_t n : {0, -1, 5 + 3}) {
    const int32_t before = t->RecordCount;
    t->RecordBlank();
    t->FieldPutN(1, "N" + std::to_string(n));
    t->RecordPut(n + (n > 0 ? before : 0));
    EXPECT_EQ(t->RecordCount, before + 1);
    EXPECT_EQ(t->RecordNumber, before + 1);
    EXPECT_EQ(t->FileState, 2);
  }
  t->RecordGet(4);
  EXPECT_EQ(t->FieldGetN(1), "N0        ");
  t->RecordGet(6);
  EXPECT_EQ(t->FieldGetN(1), "N8        ");
}

TEST_F(RecordAccess, AppendPutsRecordMarkerAndCountOnDiskAtOnce) {
  auto t = Open();
  t->RecordBlank();
  t->FieldPutN(1, "Dee");
  t->RecordAppend();
  // Without a close: the file already is a valid table of 4 records.
  const std::string bytes = ReadFileBytes(Base() + ".DBF");
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4), 4u);
  // The offset just behind record 4, where the end marker belongs; the file is therefore one byte
  // longer than this.
  const std::size_t end = static_cast<std::size_t>(t->HeaderLength + 4 * t->RecordLength);
  ASSERT_EQ(bytes.size(), end + 1);
  // Record 4 begins one record length before the marker, with a blank deletion flag ahead of the
  // name.
  EXPECT_EQ(bytes.substr(end - t->RecordLength, 4), " Dee");
  EXPECT_EQ(bytes[end], '\x1A');
  // The date bytes wait for the close.
  EXPECT_EQ(bytes.substr(1, 3), People().Bytes().substr(1, 3));
}

TEST_F(RecordAccess, FailedAppendAddsNothing) {
  auto t = Open();
  t->RecordGet(3);
  // The environment counts changes to files, so one more than the present count makes the append's
  // first write fail with 101, whatever was counted before.
  env.FailAt(env.Mutations + 1, 101);
  t->RecordAppend();
  EXPECT_TRUE(errors.Has(101));
  EXPECT_EQ(t->RecordCount, 3);
  // The close must not write a raised count or a new date after the failed append, so the whole
  // file is compared, header included.
  t->TableClose();
  const std::string bytes = ReadFileBytes(Base() + ".DBF");
  EXPECT_EQ(bytes, People().Bytes());
}

// A full disk: the write that grows the file stores part of its bytes and
// then fails; bytes within the file can still be written. The file is left
// exactly as it was, without the part written.
class FullDiskFiles : public FaultFileEnv {
 public:
  bool full = false;
  int Write(int Handle, int64_t Offset, const void* Source, std::size_t Count, std::size_t& Done) override {
    int64_t size = 0;
    Size(Handle, size);
    // A write that ends within the present size goes through. One that reaches even a byte past it
    // stores half: 26 bytes at the end of the file leave 13 there before the fault is returned.
    if (!full || Offset + static_cast<int64_t>(Count) <= size) return FaultFileEnv::Write(Handle, Offset, Source, Count, Done);
    FaultFileEnv::Write(Handle, Offset, Source, Count / 2, Done);
    return DosError::WriteFault;
  }
};

TEST_F(RecordAccess, AppendFailingHalfwayLeavesTheFileAsItWas) {
  WriteFileBytes(Base() + ".DBF", People().Bytes());
  const std::string before = ReadFileBytes(Base() + ".DBF");
  // Built before the table is opened, so that the table's file calls go through it, and destroyed
  // after the table.
  FullDiskFiles disk;
  auto t = Open();
  t->RecordBlank();
  t->FieldPutN(1, "Eve");
  disk.full = true;
  t->RecordAppend();
  disk.full = false;
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Code, 101);
  EXPECT_EQ(errors.Errors[0].Text, Base() + ".DBF");
  EXPECT_EQ(t->RecordCount, 3);
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), before);
  // The disk has room again here, so a close that wrote a wrong count or left the partial record
  // in place would show in the bytes.
  t.reset();
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), before);
}

TEST_F(RecordAccess, RewriteChangesOnlyThatRecord) {
  auto t = Open();
  t->RecordGet(2);
  t->FieldPutN(1, "Bea");
  t->RecordPut(2);
  // Reading another record first replaces the buffer, so the name checked next comes from the
  // table and not from the edit.
  t->RecordGet(1);
  t->RecordGet(2);
  EXPECT_EQ(Name(*t), "Bea");
  EXPECT_EQ(t->RecordCount, 3);
  t->TableClose();
  DbfFixture expected = People();
  // Records[1] is record 2. The last argument marks the row as deleted, because rewriting Bob's
  // record must keep the mark it was read with.
  expected.Records[1] = expected.Row({"Bea", "42.0", "19811231", "F"}, true);
  const std::string bytes = ReadFileBytes(Base() + ".DBF");
  // The first 32 bytes hold the date, which the close may change; field descriptions and records
  // must match exactly.
  EXPECT_EQ(bytes.substr(32), expected.Bytes().substr(32));
}

TEST_F(RecordAccess, DeleteAndUndeleteWriteTheFlagAtOnce) {
  auto t = Open();
  t->RecordGet(1);
  t->RecordDelete();
  // The flag is the first byte of a record, so that of record 1 lies directly behind the header.
  const std::size_t flag = static_cast<std::size_t>(t->HeaderLength);
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF")[flag], '*');
  t->RecordUndelete();
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF")[flag], ' ');
  EXPECT_FALSE(t->Deleted);
}

TEST_F(RecordAccess, AnyFlagOtherThanStarIsLive) {
  DbfFixture f = People();
  f.Records[0][0] = 'x';
  f.Write(Base() + ".DBF");
  auto t = Open();
  t->RecordGet(1);
  EXPECT_FALSE(t->Deleted);
}

TEST_F(RecordAccess, BlankFillsEverythingWithSpaces) {
  auto t = Open();
  // Bob is read first because his flag is a star: blanking must clear the flag byte along with the
  // fields.
  t->RecordGet(2);
  t->RecordBlank();
  EXPECT_EQ(std::string(t->RecordBuffer.begin(), t->RecordBuffer.end()), std::string(t->RecordLength, ' '));
}

TEST_F(RecordAccess, F9OnNewRecordFlipsInMemoryOnStoredRecordWrites) {
  auto t = Open();
  t->DeleteKeyActive = true;
  // A new record: nothing reaches the file.
  t->RecordNumber = -1;
  t->RecordBlank();
  const int before = env.Mutations;
  t->KeyCode = Keys::F9;
  t->KeyHook();
  // The hook turns F9 into Enter, which ends the input in progress.
  EXPECT_EQ(t->KeyCode, Keys::Enter);
  EXPECT_TRUE(t->Deleted);
  EXPECT_EQ(t->RecordBuffer[0], '*');
  t->KeyCode = Keys::F9;
  t->KeyHook();
  EXPECT_FALSE(t->Deleted);
  EXPECT_EQ(t->RecordBuffer[0], ' ');
  // Two flips on the new record and still the same count of changes: the mark lived only in the
  // buffer.
  EXPECT_EQ(env.Mutations, before);
  // A stored record: written at once, and back with a second F9.
  t->RecordGet(1);
  t->KeyCode = Keys::F9;
  t->KeyHook();
  const std::size_t flag = static_cast<std::size_t>(t->HeaderLength);
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF")[flag], '*');
  t->KeyCode = Keys::F9;
  t->KeyHook();
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF")[flag], ' ');
  // F10 ends the input and does nothing else.
  t->KeyCode = Keys::F10;
  t->KeyHook();
  EXPECT_EQ(t->KeyCode, Keys::Enter);
}

TEST_F(RecordAccess, F9WithoutDeleteKeyIsAnOrdinaryExtendedKey) {
  auto t = Open();
  t->RecordGet(1);
  t->DeleteKeyActive = false;
  const int before = env.Mutations;
  t->KeyCode = Keys::F9;
  t->KeyHook();
  EXPECT_NE(t->KeyCode, Keys::Enter);
  EXPECT_FALSE(t->Deleted);
  EXPECT_EQ(env.Mutations, before);
}

TEST_F(RecordAccess, RecordNewPreparesAnUnwrittenRecord) {
  auto t = Open();
  t->RecordGet(2);
  machine->Key(27);  // the record form opens on the new record: ESC leaves it
  machine->Key(27);
  t->RecordNew(true);
  EXPECT_EQ(t->RecordNumber, -1);
  EXPECT_FALSE(t->Deleted);
  EXPECT_EQ(std::string(t->RecordBuffer.begin(), t->RecordBuffer.end()), std::string(t->RecordLength, ' '));
  t->RecordGet(2);
  // Without the argument the fields of the record last read stay as a starting point, but the
  // deletion flag is cleared: Bob's star becomes a blank.
  t->RecordNew(false);
  EXPECT_EQ(t->RecordBuffer[0], ' ');
  EXPECT_EQ(Name(*t), "Bob");
}

}  // namespace
