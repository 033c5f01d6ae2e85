// --import is all or nothing, and --pack too when a signal comes: at every
// change of a file the import makes, a failure (a full disk or a file at its
// size limit: error 101), a crash (that change and all later ones never
// reach the disk) and a SIGINT; afterwards, once the table has been opened
// again, its files (table, memo file, index) are byte for byte as before and
// no work file is left, or (a crash or a signal after the append was made
// whole) the table holds every row and the check finds nothing.
#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>

#include "app/BatchCommands.h"
#include "app/DataCommands.h"
#include "platform/StopRequest.h"
#include "support/TableTestBase.h"
#include "table/TableCheck.h"

namespace {

constexpr int Rows = 24;

class WholeWriteTest : public TableTestBase {
 protected:
  void TearDown() override { ReleaseStopSignals(); }

  // NAME C10, NOTES M10: two records (one deleted), a memo; an index on NAME.
  void MakeTable() {
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir())) std::filesystem::remove_all(e.path());
    DbfFixture f;
    f.Version = 0x83;
    f.Fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
    const auto blocks = WriteDbt(Base() + ".DBT", {MemoBytes({"old memo"}), MemoBytes({"gone"})});
    f.Add({"Old", std::to_string(blocks[0])});
    f.Add({"Del", std::to_string(blocks[1])}, true);
    f.Write(Base() + ".DBF");
    auto t = Open();
    t->IndexOn(Base("byname"), "NAME");
    // Rows with memos of one block and of several, and without.
    std::string csv = "name,notes\r\n";
    for (int i = 1; i <= Rows; ++i)
      csv += "n" + std::to_string(i) + "," + (i % 3 == 0 ? "" : i % 3 == 1 ? "memo " + std::to_string(i)
                                                                            : std::string(700, 'a' + i % 26)) + "\r\n";
    WriteFileBytes(dir.Path("rows.csv"), csv);
  }

  // Every file of the folder with its bytes (work files included).
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir()))
      files[e.path().filename()] = ReadFileBytes(e.path());
    return files;
  }

  static std::string Names(const std::map<std::string, std::string>& Files) {
    std::string names;
    for (const auto& [name, bytes] : Files) names += name + " (" + std::to_string(bytes.size()) + ") ";
    return names + "\n";
  }

  int Import() {
    DataCommand c;
    c.What = DataCommand::Kind::Import;
    c.File = dir.Path("rows.csv");
    c.Table = Base();
    c.Indexes = {Base("byname")};
    return RunDataCommand(c);
  }

  int Pack() {
    BatchCommand c;
    c.What = BatchCommand::Kind::Pack;
    c.Table = Base();
    c.Indexes = {Base("byname")};
    return RunBatchCommand(c);
  }

  // The table holds the rows imported and agrees with its index.
  void ExpectWholeNew(int32_t Records) {
    auto t = Open();
    EXPECT_EQ(t->RecordCount, Records);
    EXPECT_EQ(TableCheck(*t), std::vector<std::string>{});
    EXPECT_EQ(IndexCheck(*t, Base("byname")), std::vector<std::string>{});
  }

  // Runs Op under each fault at each change it makes.
  void EachFault(const std::function<int()>& Op, int32_t NewRecords, int Signal) {
    MakeTable();
    const std::map<std::string, std::string> before = Files();
    int changes = 0;
    {
      FaultFileEnv counting;
      ASSERT_EQ(Op(), 0);
      changes = counting.Mutations;
    }
    ReleaseStopSignals();
    InstallFileEnv(&env);
    ExpectWholeNew(NewRecords);
    ASSERT_GT(changes, 10);
    for (const auto kind : {FaultFileEnv::Fault::Fail, FaultFileEnv::Fault::Crash, FaultFileEnv::Fault::Signal})
      for (int k = 1; k <= changes; ++k) {
        SCOPED_TRACE("fault " + std::to_string(static_cast<int>(kind)) + " at change " + std::to_string(k) + " of " +
                     std::to_string(changes));
        MakeTable();
        errors.Clear();
        int code = 0;
        testing::internal::CaptureStderr();
        {
          FaultFileEnv faulty;
          if (kind == FaultFileEnv::Fault::Fail) faulty.FailAt(k, DosError::WriteFault);
          else if (kind == FaultFileEnv::Fault::Crash) faulty.CrashAt(k);
          else faulty.SignalAt(k, Signal);
          code = Op();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        ReleaseStopSignals();
        InstallFileEnv(&env);
        Open().reset();  // the open takes back or completes what was left
        const std::map<std::string, std::string> left = Files();
        if (kind == FaultFileEnv::Fault::Signal) {
          EXPECT_EQ(code, 128 + Signal) << said;
        }
        const bool saysUnchanged =
            said.find("as it was") != std::string::npos || said.find("as they were") != std::string::npos;
        if (left == before) {
          // A failure or a stop that is said leaves the files as they were, and says so.
          if (code != 0 && kind != FaultFileEnv::Fault::Crash) {
            EXPECT_TRUE(saysUnchanged) << said;
          }
          continue;
        }
        // The new table: never said to be the old one.
        EXPECT_FALSE(saysUnchanged) << said;
        ExpectWholeNew(NewRecords);
        EXPECT_EQ(left.size(), before.size()) << Names(left) << said;  // no work file left
      }
  }
};

TEST_F(WholeWriteTest, AnImportIsAllOrNothing) {
  EachFault([this] { return Import(); }, 2 + Rows, SIGINT);
}

// --check as the first open after a crash: the open takes back or completes
// what was left before the check looks, so the check finds the table sound
// (and does not take its own open's work for a writer's).
TEST_F(WholeWriteTest, ACheckRightAfterACrashedImportFindsTheTableSound) {
  MakeTable();
  int changes = 0;
  {
    FaultFileEnv counting;
    ASSERT_EQ(Import(), 0);
    changes = counting.Mutations;
  }
  InstallFileEnv(&env);
  for (const int k : {changes / 3, changes / 2, changes - 2}) {
    SCOPED_TRACE("crash at change " + std::to_string(k));
    MakeTable();
    testing::internal::CaptureStderr();
    {
      FaultFileEnv faulty;
      faulty.CrashAt(k);
      Import();
    }
    testing::internal::GetCapturedStderr();
    InstallFileEnv(&env);
    BatchCommand c;
    c.What = BatchCommand::Kind::Check;
    c.Table = Base();
    c.Indexes = {Base("byname")};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = RunBatchCommand(c);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << out << err;
    EXPECT_EQ(err.find("changed while it was checked"), std::string::npos) << err;
  }
}

TEST_F(WholeWriteTest, APackStoppedBySigtermLeavesTheOldTable) {
  EachFault([this] { return Pack(); }, 1, SIGTERM);
}

TEST_F(WholeWriteTest, AMemoFileAtItsLimitImportsNothing) {
  MakeTable();
  const std::map<std::string, std::string> before = Files();
  // The memo file takes no more from its second new memo on (EFBIG).
  int second = 0;
  {
    FaultFileEnv counting;
    ASSERT_EQ(Import(), 0);
    int memoWrites = 0;
    for (std::size_t i = 0; i < counting.Log.size() && second == 0; ++i)
      if (counting.Log[i].find(".DBT@") != std::string::npos && counting.Log[i].find("@0+") == std::string::npos &&
          ++memoWrites == 2)
        second = static_cast<int>(i) + 1;
  }
  ASSERT_GT(second, 0);
  MakeTable();
  testing::internal::CaptureStderr();
  int code = 0;
  {
    FaultFileEnv faulty;
    faulty.FailAt(second, DosError::WriteFault);
    code = Import();
  }
  const std::string said = testing::internal::GetCapturedStderr();
  InstallFileEnv(&env);
  EXPECT_EQ(code, 1);
  EXPECT_NE(said.find("nothing imported, people.DBF is as it was"), std::string::npos) << said;
  EXPECT_TRUE(Files() == before) << Names(Files());
}

TEST_F(WholeWriteTest, APackListsTheMemoFieldsThatNameNoMemo) {
  MakeTable();
  {
    auto t = Open();
    t->RecordGet(1);
    t->FieldPutN(2, "99");
    t->RecordPut(1);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(Pack(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "people.DBF: record 1 field NOTES: memo block 99 lies outside the memo file; blanked\n");
  ExpectWholeNew(1);
}

}  // namespace
