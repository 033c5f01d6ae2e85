// rovana --repair on each damaged table of DamagedTables.h: the report, the
// backup of each file changed, a clean check afterwards, every record read by
// python3-dbfread and GDAL's ogrinfo, and a second repair that changes
// nothing; a stale index built anew; a crash at every change of a repair
// leaves the old table or the mended one, never a mixture.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>

#include "DamagedTables.h"
#include "app/BatchCommands.h"
#include "app/BatchOperations.h"
#include "index/NdxIndex.h"
#include "platform/Headless.h"
#include "platform/StopRequest.h"
#include "support/ErrorCapture.h"
#include "support/FaultFileEnv.h"
#include "support/OutsideReaders.h"
#include "support/TempDir.h"
#include "table/dBaseFile.h"

namespace {

class RepairCommandTest : public ::testing::Test {
 protected:
  // Runs the repair (or the check) in the program's own code; its exit
  // status, with what it wrote on standard output in Out.
  int Repair(std::string& Out, const std::vector<std::string>& Indexes = {}) {
    testing::internal::CaptureStdout();
    const int code = RepairCommand(dir.Path("t"), Indexes);
    Out = testing::internal::GetCapturedStdout();
    return code;
  }
  int Check(std::string& Out, const std::vector<std::string>& Indexes = {}) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = CheckCommand(dir.Path("t"), Indexes);
    Out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return code;
  }
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir()))
      files[e.path().filename()] = ReadFileBytes(e.path());
    return files;
  }
  // Six records of which the header counts four, and NAMES.NDX built on the
  // four: its bytes.
  std::string MakeStaleIndex() {
    std::vector<int32_t> blocks = WriteDbt(dir.Path("t.dbt"), {MemoBytes({"a"}), MemoBytes({"b"}), MemoBytes({"c"})});
    DbfFixture six = Damaged::Sound(blocks), four = six;
    four.Records.resize(4);
    four.Write(dir.Path("t.dbf"));
    {
      dBaseFile t(dir.Path("t"));
      t.TableOpen();
      t.IndexOn(dir.Path("NAMES"), "NAME");
      EXPECT_TRUE(t.IndexActive);
      t.TableClose();
    }
    const std::string index = ReadFileBytes(dir.Path("NAMES.NDX"));
    std::string bytes = six.Bytes();
    Damaged::SetLE32(bytes, 4, 4);
    WriteFileBytes(dir.Path("t.dbf"), bytes);
    return index;
  }
  void Clear() {
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir())) std::filesystem::remove(e.path());
  }

  HeadlessMachine machine;
  TempDir dir;
  FaultFileEnv files;  // no faults: a refused table does not end the test
};

TEST_F(RepairCommandTest, EachDamageIsReportedBackedUpAndMended) {
  const bool readers = OutsideReaders::Available(), gdal = OutsideReaders::GdalAvailable();
  for (const Damaged::Case& c : Damaged::Cases()) {
    SCOPED_TRACE(c.What);
    Clear();
    const Damaged::Files damaged = Damaged::Make(dir, c);
    std::string checked, out;
    ASSERT_EQ(Check(checked), 1);
    testing::internal::CaptureStderr();
    const int code = Repair(out);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.Mendable() ? 0 : 1) << out << err;
    // The report holds every line of the check, before anything is done.
    EXPECT_EQ(out.substr(0, checked.size()), checked) << out;

    // What changed was copied first; what did not change has no copy.
    const std::string dbf = ReadFileBytes(dir.Path("t.dbf"));
    if (dbf != damaged.Dbf) {
      EXPECT_NE(out.find("t.dbf: copied to " + dir.Path("t.dbf.repair-backup")), std::string::npos) << out;
      EXPECT_EQ(ReadFileBytes(dir.Path("t.dbf.repair-backup")), damaged.Dbf);
    } else {
      EXPECT_FALSE(FileIsThere(dir.Path("t.dbf.repair-backup")));
    }
    if (damaged.HasDbt && ReadFileBytes(dir.Path("t.dbt")) != damaged.Dbt)
      EXPECT_EQ(ReadFileBytes(dir.Path("t.dbt.repair-backup")), damaged.Dbt);
    EXPECT_FALSE(FileIsThere(dir.Path("t.dbf.pack-new")) || FileIsThere(dir.Path("t.dbf.pack-backup")));

    std::string after;
    if (c.Mendable()) {
      EXPECT_EQ(Check(after), 0) << after;
      EXPECT_NE(out.find("t.dbf: sound (6 records)"), std::string::npos) << out;
    } else {
      Check(after);
      EXPECT_EQ(after, "t.dbf: memo file t.dbt is missing\n");
      EXPECT_NE(out.find("left as it is: t.dbf: memo file t.dbt is missing"), std::string::npos) << out;
    }
    // The records are the six the file held, read by the outside readers.
    if (readers && damaged.HasDbt) {
      const auto read = OutsideReaders::Read("dbfread", dir.Path("t.dbf"));
      ASSERT_TRUE(read.ok) << read.error;
      EXPECT_EQ(read.live.size() + read.deleted.size(), static_cast<std::size_t>(Damaged::Records));
    }
    if (gdal) {  // GDAL passes over the record marked deleted
      const auto records = OutsideReaders::ReadWithOgrinfo(dir.Path("t.dbf"));
      ASSERT_EQ(records.size(), static_cast<std::size_t>(Damaged::Records - 1));
      EXPECT_EQ(records.back().at("NAME"), "Finn");
    }

    // A second repair finds what the check finds and changes nothing.
    const auto before = Snapshot();
    EXPECT_EQ(Repair(out), c.Mendable() ? 0 : 1) << out;
    EXPECT_EQ(Snapshot(), before);
  }
}

// A table of four records with an index on NAME, then two more records
// written by a program that left the count: the repair counts six, and the
// index, which lacks the two, is copied and built anew.
TEST_F(RepairCommandTest, AStaleIndexNamedIsBuiltAnew) {
  const std::string oldIndex = MakeStaleIndex();

  std::string out;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Repair(out, {dir.Path("NAMES")}), 0) << out;
  testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("NAMES.NDX: built anew on \"NAME\""), std::string::npos) << out;
  EXPECT_EQ(ReadFileBytes(dir.Path("NAMES.NDX.repair-backup")), oldIndex);
  std::string after;
  EXPECT_EQ(Check(after, {dir.Path("NAMES")}), 0) << after;
  const auto before = Snapshot();
  EXPECT_EQ(Repair(out, {dir.Path("NAMES")}), 0) << out;
  EXPECT_EQ(Snapshot(), before);
}

// An index whose header points its root outside the file cannot be opened,
// but still says on what it was built: the repair builds it anew on that
// expression and, the table sound afterwards, succeeds (the damage it met on
// the way is what it mended, no failure).
TEST_F(RepairCommandTest, AnIndexWhoseRootIsOutsideTheFileIsBuiltAnew) {
  struct Format {
    const char* Name;  // as named to the command
    const char* File;
  };
  for (const Format& f : {Format{"NAMES", "NAMES.NDX"}, Format{"NAMES.NTX", "NAMES.NTX"},
                          Format{"NAMES.IDX", "NAMES.IDX"}}) {
    SCOPED_TRACE(f.File);
    Clear();
    std::vector<int32_t> blocks = WriteDbt(dir.Path("t.dbt"), {MemoBytes({"a"}), MemoBytes({"b"}), MemoBytes({"c"})});
    Damaged::Sound(blocks).Write(dir.Path("t.dbf"));
    {
      dBaseFile t(dir.Path("t"));
      t.TableOpen();
      t.IndexOn(dir.Path(f.Name), "UPPER(NAME)");
      ASSERT_TRUE(t.IndexActive);
      t.TableClose();
    }
    std::string bytes = ReadFileBytes(dir.Path(f.File));
    // The root's place: a page number in an NDX, a byte offset in the others.
    Damaged::SetLE32(bytes, std::string(f.File).ends_with(".NTX") ? 4 : 0, 0x7FFFFFF0);
    WriteFileBytes(dir.Path(f.File), bytes);
    std::string out, after;
    ASSERT_EQ(Check(after, {dir.Path(f.Name)}), 1);
    testing::internal::CaptureStderr();
    const int code = Repair(out, {dir.Path(f.Name)});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << out << err;
    EXPECT_NE(out.find(std::string(f.File) + ": built anew on \"UPPER(NAME)\""), std::string::npos) << out;
    EXPECT_EQ(Check(after, {dir.Path(f.Name)}), 0) << after;
  }
}

// Other programs pad a table after its end marker (to a block of 512 bytes):
// the bytes after the marker are no records. Such a table is sound as it
// is, the repair leaves it, and an append writes over the padding.
TEST_F(RepairCommandTest, BytesAfterTheEndMarkerAreNoRecords) {
  const bool readers = OutsideReaders::Available();
  for (const char fill : {'\x1A', '\0', ' ', '\xAA'}) {
    SCOPED_TRACE(static_cast<int>(static_cast<uint8_t>(fill)));
    Clear();
    std::vector<int32_t> blocks = WriteDbt(dir.Path("t.dbt"), {MemoBytes({"a"}), MemoBytes({"b"}), MemoBytes({"c"})});
    std::string bytes = Damaged::Sound(blocks).Bytes();
    bytes.resize((bytes.size() / 512 + 1) * 512, fill);
    WriteFileBytes(dir.Path("t.dbf"), bytes);
    std::string out;
    EXPECT_EQ(Check(out), 0) << out;
    EXPECT_EQ(Repair(out), 0) << out;
    EXPECT_NE(out.find("no problems, nothing changed (6 records)"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(dir.Path("t.dbf")), bytes);
    {
      ErrorCapture reports;
      dBaseFile t(dir.Path("t"));
      t.TableOpen();
      EXPECT_FALSE(t.ReadOnly) << (t.Disagreements.empty() ? "" : t.Disagreements[0]);
      EXPECT_EQ(t.RecordCount, 6);
      t.RecordBlank();
      t.FieldPutN(1, "Gus");
      t.RecordAppend();
      t.TableClose();
      EXPECT_TRUE(reports.Errors.empty()) << reports.Describe();
    }
    EXPECT_EQ(Check(out), 0) << out;
    if (readers) {
      const auto read = OutsideReaders::Read("dbf", dir.Path("t.dbf"));
      ASSERT_TRUE(read.ok) << read.error;
      EXPECT_EQ(read.live.size() + read.deleted.size(), 7u);
    }
  }
}

TEST_F(RepairCommandTest, AMendAndAnIndexBuiltAnewGoInTogether) {
  // The count mended and the stale index built anew: a crash at each change
  // leaves the damaged table with its old index, or the mended table with
  // an index that agrees with it, and no work file.
  const auto make = [this] {
    Clear();
    MakeStaleIndex();
    return Snapshot();
  };
  std::string out;
  int changes = 0;
  make();
  {
    FaultFileEnv counting;
    testing::internal::CaptureStderr();
    ASSERT_EQ(Repair(out, {dir.Path("NAMES")}), 0) << out;
    testing::internal::GetCapturedStderr();
    changes = counting.Mutations;
  }
  InstallFileEnv(&files);
  const std::string mendedDbf = ReadFileBytes(dir.Path("t.dbf"));
  int old = 0, mended = 0;
  for (int k = 1; k <= changes; ++k) {
    const auto damaged = make();
    {
      FaultFileEnv crashing;
      crashing.CrashAt(k);
      testing::internal::CaptureStderr();
      Repair(out, {dir.Path("NAMES")});
      testing::internal::GetCapturedStderr();
    }
    InstallFileEnv(&files);
    { dBaseFile reopened(dir.Path("t")); }  // the next open
    auto left = Snapshot();
    for (auto it = left.begin(); it != left.end();)  // the repair's copies stay, as they are meant to
      it = it->first.find(".repair-backup") != std::string::npos ? left.erase(it) : std::next(it);
    if (left == damaged) {
      ++old;
      continue;
    }
    ++mended;
    EXPECT_EQ(left.size(), damaged.size()) << "change " << k;
    EXPECT_EQ(ReadFileBytes(dir.Path("t.dbf")), mendedDbf) << "change " << k;
    std::string after;
    EXPECT_EQ(Check(after, {dir.Path("NAMES")}), 0) << "change " << k << ": " << after;
  }
  EXPECT_GT(old, 0);
  EXPECT_GT(mended, 0);
}

TEST_F(RepairCommandTest, ASignalAtAnyChangeStopsItWhole) {
  std::string out;
  int changes = 0;
  Clear();
  MakeStaleIndex();
  {
    FaultFileEnv counting;
    testing::internal::CaptureStderr();
    ASSERT_EQ(Repair(out, {dir.Path("NAMES")}), 0) << out;
    testing::internal::GetCapturedStderr();
    changes = counting.Mutations;
  }
  InstallFileEnv(&files);
  const std::string mendedDbf = ReadFileBytes(dir.Path("t.dbf"));
  for (int k = 1; k <= changes; ++k) {
    Clear();
    MakeStaleIndex();
    const auto damaged = Snapshot();
    int code = 0;
    std::string said;
    {
      FaultFileEnv signalling;
      signalling.SignalAt(k, SIGINT);
      CatchStopSignals();
      testing::internal::CaptureStderr();
      code = Repair(out, {dir.Path("NAMES")});
      said = testing::internal::GetCapturedStderr();
      ReleaseStopSignals();
    }
    InstallFileEnv(&files);
    EXPECT_EQ(code, 130) << "change " << k << ": " << said;
    EXPECT_NE(said.find("rovana: stopped by SIGINT: "), std::string::npos) << said;
    auto left = Snapshot();
    for (auto it = left.begin(); it != left.end();)
      it = it->first.find(".repair-backup") != std::string::npos ? left.erase(it) : std::next(it);
    if (left == damaged) continue;
    EXPECT_EQ(ReadFileBytes(dir.Path("t.dbf")), mendedDbf) << "change " << k;
    std::string after;
    EXPECT_EQ(Check(after, {dir.Path("NAMES")}), 0) << "change " << k << ": " << after;
  }
}

TEST_F(RepairCommandTest, BadArgumentsExitWithTwo) {
  for (const std::vector<const char*>& argv : {std::vector<const char*>{"rovana", "--repair"}}) {
    const BatchCommand c = ParseBatchCommand(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(c.What, BatchCommand::Kind::Repair);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunBatchCommand(c), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Usage: rovana --repair TABLE [INDEX ...]"), std::string::npos);
  }
  const std::vector<const char*> help = {"rovana", "--repair", "--help"};
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunBatchCommand(ParseBatchCommand(3, help.data())), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Usage: rovana --repair TABLE [INDEX ...]\n", 0), 0u);
}

// A crash at each change a repair makes (the fault-injecting file
// environment drops that change and every later one), then the next open,
// which puts back what the renames left halfway: the table is the damaged
// one or the mended one, DBF and DBT of the same generation.
TEST_F(RepairCommandTest, ACrashAtAnyChangeLeavesTheOldTableOrTheMendedOne) {
  const auto& kinds = Damaged::Kinds();
  const std::vector<Damaged::Case> cases = {{"count", {&kinds[0]}}, {"next free", {&kinds[5]}},
                                            {"count and next free", {&kinds[0], &kinds[5]}},
                                            {"partial record and terminator", {&kinds[3], &kinds[4]}}};
  for (const Damaged::Case& c : cases) {
    SCOPED_TRACE(c.What);
    Clear();
    Damaged::Make(dir, c);
    int changes = 0;
    std::string out;
    {
      FaultFileEnv counting;
      Repair(out);
      changes = counting.Mutations;
    }
    const std::string mendedDbf = ReadFileBytes(dir.Path("t.dbf")), mendedDbt = ReadFileBytes(dir.Path("t.dbt"));
    ASSERT_GT(changes, 3);
    int old = 0, mended = 0;
    for (int k = 1; k <= changes + 1; ++k) {  // the last without a crash
      Clear();
      const Damaged::Files damaged = Damaged::Make(dir, c);
      {
        FaultFileEnv crashing;
        crashing.CrashAt(k);
        testing::internal::CaptureStderr();
        Repair(out);
        testing::internal::GetCapturedStderr();
      }
      InstallFileEnv(&files);
      {
        ErrorCapture reports;
        dBaseFile reopened(dir.Path("t"));  // the next open
        EXPECT_TRUE(reports.Errors.empty()) << "change " << k << ": " << reports.Describe();
      }
      const std::string dbf = ReadFileBytes(dir.Path("t.dbf")), dbt = ReadFileBytes(dir.Path("t.dbt"));
      if (dbf == damaged.Dbf && dbt == damaged.Dbt) ++old;
      else if (dbf == mendedDbf && dbt == mendedDbt) ++mended;
      else ADD_FAILURE() << "a mixture after a crash at change " << k << " of " << changes;
      EXPECT_FALSE(FileIsThere(dir.Path("t.dbf.pack-new")) || FileIsThere(dir.Path("t.dbt.pack-new")) ||
                   FileIsThere(dir.Path("t.dbf.pack-backup")) || FileIsThere(dir.Path("t.dbt.pack-backup")))
          << "change " << k;
    }
    EXPECT_GT(old, 0);
    EXPECT_GT(mended, 0);
  }
}

}  // namespace
