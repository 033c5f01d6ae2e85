// The lock on an open table: a second opening (here a second table object,
// which excludes as a second program does) is refused with one clear report
// and changes nothing; the first goes on. The lock goes with the close and
// follows the files a pack puts in place.
#include "support/TableTestBase.h"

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

}  // namespace
