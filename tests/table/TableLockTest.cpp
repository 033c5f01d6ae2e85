// The lock on an open table: a second opening (here a second table object,
// which excludes as a second program does) is refused with one clear report
// and changes nothing; the first goes on. The lock goes with the close and
// follows the files a pack puts in place.
#include "support/TableTestBase.h"
#include "table/TableLock.h"

namespace {

class TableLockTest : public TableTestBase {
 protected:
  void SetUp() override { People().Write(Base() + ".DBF"); }
  void ExpectRefused(const std::string& Name = "people") {
    errors.Clear();
    env.Endings.clear();
    const std::string before = ReadFileBytes(Base(Name) + ".DBF");
    {
      dBaseFile second(Base(Name));
      EXPECT_TRUE(second.Refused);
      second.TableOpen();
      EXPECT_EQ(second.FileState, 0);
    }
    ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
    EXPECT_EQ(errors.Errors[0].Code, 5);
    EXPECT_EQ(errors.Errors[0].Text, Base(Name) + ".DBF is in use by another program");
    EXPECT_EQ(env.Endings, std::vector<int>{1});
    EXPECT_EQ(ReadFileBytes(Base(Name) + ".DBF"), before);
    errors.Clear();
  }
};

TEST_F(TableLockTest, ASecondOpeningIsRefusedAndTheFirstGoesOn) {
  auto first = Open();
  ExpectRefused();
  first->RecordBlank();
  first->FieldPutN(1, "Eve");
  first->RecordAppend();
  EXPECT_EQ(first->RecordCount, 4);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(TableLockTest, TheLockGoesWithTheCloseAndComesBackWithTheOpen) {
  auto first = Open();
  first->TableClose();
  {
    auto other = Open();
    EXPECT_FALSE(other->Refused);
    first->TableOpen();  // the other has it now
    EXPECT_EQ(first->FileState, 0);
    ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
    errors.Clear();
  }
  first->TableOpen();
  EXPECT_EQ(first->FileState, 1);
  ExpectRefused();
}

TEST_F(TableLockTest, ThePackedTableIsStillLocked) {
  auto first = Open();
  first->TablePack();
  EXPECT_EQ(first->RecordCount, 2);
  ExpectRefused();
}

TEST_F(TableLockTest, HalfwayThroughAPackTheBackupIsLocked) {
  // Between the renames of a pack the DBF lies under its backup name; a
  // second program must not take that for a pack to undo.
  auto first = Open();
  ASSERT_EQ(::rename((Base() + ".DBF").c_str(), (Base() + ".DBF.pack-backup").c_str()), 0);
  errors.Clear();
  {
    dBaseFile second(Base());
    EXPECT_TRUE(second.Refused);
  }
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Text, Base() + ".DBF is in use by another program");
  EXPECT_TRUE(FileIsThere(Base() + ".DBF.pack-backup"));
  EXPECT_FALSE(FileIsThere(Base() + ".DBF"));
  errors.Clear();
}

// Readers beside a writer: where reading beside a writer is allowed, a
// second opening reads the table read-only, saying so once, and takes an
// append the writer has not counted yet (the record written, the header's
// count not yet) for what it is, not for damage. A second writer and a reader
// halfway through a pack's renames are still refused.
class ReadBesideWriterTest : public TableLockTest {
 protected:
  void SetUp() override {
    TableLockTest::SetUp();
    SetReadBesideWriter(true);
  }
  void TearDown() override { SetReadBesideWriter(false); }
};

TEST_F(ReadBesideWriterTest, AReaderOpensReadOnlyBesideTheWriter) {
  auto writer = Open();
  const std::string before = ReadFileBytes(Base() + ".DBF");
  errors.Clear();
  {
    dBaseFile reader(Base());
    EXPECT_FALSE(reader.Refused);
    EXPECT_TRUE(reader.BesideWriter);
    EXPECT_EQ(reader.OpenNotice, "people.DBF is open for writing in another program: opened read-only");
    reader.TableOpen();
    EXPECT_TRUE(reader.ReadOnly);
    EXPECT_TRUE(reader.Disagreements.empty());
    reader.RecordGet(TopRecord);
    EXPECT_EQ(reader.RecordNumber, 1);
    reader.FieldPutN(1, "Zed");
    reader.RecordPut(1);  // refused, said once
    EXPECT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  }
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), before);
  errors.Clear();
  // The writer goes on, and a reader opened after the append sees it.
  writer->RecordBlank();
  writer->FieldPutN(1, "Eve");
  writer->RecordAppend();
  dBaseFile reader(Base());
  reader.TableOpen();
  EXPECT_EQ(reader.RecordCount, 4);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(ReadBesideWriterTest, AnAppendNotYetCountedIsNoDamage) {
  auto writer = Open();
  writer->TableClose();
  // The record and its end marker written, the header's count not yet: as
  // the writer leaves the file between its two writes.
  std::string bytes = ReadFileBytes(Base() + ".DBF");
  const std::size_t length = static_cast<std::size_t>(writer->RecordLength);
  bytes.pop_back();  // the end marker
  bytes += " " + std::string(length - 1, 'x') + "\x1a";
  WriteFileBytes(Base() + ".DBF", bytes);
  writer->TableOpen();  // the writer has it again: it reads its own file as it is
  errors.Clear();
  dBaseFile reader(Base());
  reader.TableOpen();
  EXPECT_TRUE(reader.BesideWriter);
  EXPECT_TRUE(reader.Disagreements.empty());
  EXPECT_EQ(reader.RecordCount, 3);
  EXPECT_EQ(errors.Errors.size(), 0u) << errors.Describe();
}

TEST_F(ReadBesideWriterTest, ASecondWriterAndAReaderHalfwayThroughAPackAreRefused) {
  SetReadBesideWriter(false);
  auto first = Open();
  ExpectRefused();
  SetReadBesideWriter(true);
  ASSERT_EQ(::rename((Base() + ".DBF").c_str(), (Base() + ".DBF.pack-backup").c_str()), 0);
  errors.Clear();
  {
    dBaseFile reader(Base());
    EXPECT_TRUE(reader.Refused);
  }
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Text, Base() + ".DBF is in use by another program");
  errors.Clear();
}

}  // namespace
