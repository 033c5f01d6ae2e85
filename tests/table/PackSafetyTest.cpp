// The pack in unfriendly surroundings: files it may not write, names at the
// file-name limit, renames that fail, symbolic links, leftovers of a killed
// pack, and memo fields that are not plain block numbers. Each case checks
// the reports and the files left behind, byte for byte.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/TableTestBase.h"
#include "table/PackRecovery.h"

namespace {

class PackSafety : public TableTestBase {
 protected:
  // NAME C10, NOTES M10: Ann (memo "first"), Bob deleted (memo "gone"),
  // Cid (memo "third").
  void MakeTable(const std::string& Name = "people", const std::string& Directory = "") {
    DbfFixture f;
    f.Version = 0x83;
    f.Fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
    const std::string base = dir.Path(Directory + Name);
    const auto blocks = WriteDbt(base + ".DBT", {MemoBytes({"first"}), MemoBytes({"gone"}), MemoBytes({"third"})});
    f.Add({"Ann", std::to_string(blocks[0])});
    f.Add({"Bob", std::to_string(blocks[1])}, true);
    f.Add({"Cid", std::to_string(blocks[2])});
    f.Write(base + ".DBF");
  }
  std::string Memo(dBaseFile& T, int32_t Record) {
    T.RecordGet(Record);
    T.MemoGet(T.FieldGetN(2));
    return T.MemoText.FirstLine ? T.MemoText.FirstLine->Text : "<none>";
  }
  void ExpectPacked(dBaseFile& T) {
    ASSERT_EQ(T.RecordCount, 2);
    EXPECT_EQ(Memo(T, 1), "first");
    EXPECT_EQ(Memo(T, 2), "third");
  }
};

// The test machine runs as root, for whom every file is writable: the
// environment answers for the files as the system does for other users.
class ReadOnlyFiles : public FaultFileEnv {
 public:
  bool Writable(const std::string&) override { return false; }
};

TEST_F(PackSafety, ATableThatMayNotBeWrittenIsRefusedBeforeAnythingIsWritten) {
  MakeTable();
  const std::string dbf = ReadFileBytes(Base() + ".DBF"), dbt = ReadFileBytes(Base() + ".DBT");
  ReadOnlyFiles readOnly;
  auto t = Open();
  t->TablePack();
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Code, 5);
  EXPECT_EQ(errors.Errors[0].Text, Base() + ".DBF");
  EXPECT_EQ(readOnly.Mutations, 0);
  EXPECT_EQ(t->RecordCount, 3);
  t.reset();
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), dbf);
  EXPECT_EQ(ReadFileBytes(Base() + ".DBT"), dbt);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"people.DBF", "people.DBT"}));
}

TEST_F(PackSafety, ReadOnlyFilesOfAnotherOwnerAreNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write every file";
  MakeTable();
  ::chmod((Base() + ".DBF").c_str(), 0444);
  ::chmod((Base() + ".DBT").c_str(), 0444);
  const std::string dbf = ReadFileBytes(Base() + ".DBF");
  auto t = Open();
  t->TablePack();
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Code, 5);
  t.reset();
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), dbf);
}

TEST_F(PackSafety, ATableNamedToTheFileNameLimitIsPacked) {
  const std::string name(250, 'n');  // NAME.DBT.pack-backup would be 266 bytes
  MakeTable(name);
  auto t = Open(name);
  t->TablePack();
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  EXPECT_TRUE(env.Endings.empty());
  ExpectPacked(*t);
  t.reset();
  EXPECT_EQ(Entries(), (std::vector<std::string>{name + ".DBF", name + ".DBT"}));
  // The side names fit, and differ for names that share their first bytes.
  const std::string side = SideName(dir.Path(name + ".DBT"), PackBackupSuffix);
  EXPECT_EQ(side.size() - dir.Dir().size(), 255u);
  EXPECT_NE(side, SideName(dir.Path(name + "x.DBT"), PackBackupSuffix));
}

TEST_F(PackSafety, AFailedRenameAtAnyStepIsReportedAndUndone) {
  MakeTable();
  const std::string dbf = ReadFileBytes(Base() + ".DBF"), dbt = ReadFileBytes(Base() + ".DBT");
  std::vector<int> renames;
  {
    FaultFileEnv counting;
    Open()->TablePack();
    for (std::size_t i = 0; i < counting.Log.size(); ++i)
      if (counting.Log[i].rfind("rename ", 0) == 0) renames.push_back(static_cast<int>(i) + 1);
  }
  InstallFileEnv(&env);
  ASSERT_EQ(renames.size(), 4u);
  for (std::size_t step = 0; step < renames.size(); ++step) {
    MakeTable();
    errors.Clear();
    {
      FaultFileEnv faulty;
      faulty.FailAt(renames[step], DosError::AccessDenied);
      auto t = Open();
      t->TablePack();
      ASSERT_EQ(errors.Errors.size(), 1u) << "step " << step << "\n" << errors.Describe();
      EXPECT_EQ(errors.Errors[0].Code, 5);
      EXPECT_TRUE(faulty.Endings.empty());
      // The program goes on with the table as it was.
      EXPECT_EQ(t->RecordCount, 3);
      EXPECT_EQ(Memo(*t, 3), "third");
    }
    InstallFileEnv(&env);
    EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), dbf) << "step " << step;
    EXPECT_EQ(ReadFileBytes(Base() + ".DBT"), dbt) << "step " << step;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"people.DBF", "people.DBT"})) << "step " << step;
  }
}

TEST_F(PackSafety, LinksStayLinksAndTheirTargetsArePacked) {
  std::filesystem::create_directory(dir.Path("real"));
  MakeTable("people", "real/");
  ASSERT_EQ(::symlink("real/people.DBF", Base().append(".DBF").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("real/people.DBT").c_str(), Base().append(".DBT").c_str()), 0);
  auto t = Open();
  t->TablePack();
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  ExpectPacked(*t);
  t.reset();
  EXPECT_TRUE(std::filesystem::is_symlink(Base() + ".DBF"));
  EXPECT_TRUE(std::filesystem::is_symlink(Base() + ".DBT"));
  EXPECT_EQ(std::filesystem::read_symlink(Base() + ".DBF"), "real/people.DBF");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"people.DBF", "people.DBT", "real"}));
  EXPECT_EQ(Entries("real"), (std::vector<std::string>{"people.DBF", "people.DBT"}));
  auto packed = Open("real/people");
  ExpectPacked(*packed);
}

TEST_F(PackSafety, LeftoversOfAKilledPackGoWhenTheTableIsOpened) {
  MakeTable();
  MakeTable("other");
  const std::string dbf = ReadFileBytes(Base() + ".DBF");
  for (const char* name : {"people.DBF.pack-new", "people.DBT.pack-new", "other.DBF.pack-new"})
    WriteFileBytes(dir.Path(name), std::string(5000, 'x'));
  auto t = Open();
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  t.reset();
  // Only this table's: another table's pack may be running.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"other.DBF", "other.DBF.pack-new", "other.DBT", "people.DBF",
                                                 "people.DBT"}));
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), dbf);
}

TEST_F(PackSafety, MemoFieldsAreReadAndWrittenAsTheMemoReaderDoes) {
  // NOTES M(10) declared with 2 decimals: "         1" names block 1, and
  // "3.80" names no memo (block 3 holds a deleted record's memo).
  DbfFixture f;
  f.Version = 0x83;
  f.Fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10, 2}};
  const auto blocks = WriteDbt(Base() + ".DBT", {MemoBytes({"one"}), MemoBytes({"two"}), MemoBytes({"deleted"})});
  ASSERT_EQ(blocks, (std::vector<int32_t>{1, 2, 3}));
  f.Add({"Ann", "1"});
  f.Records.push_back(f.Row({"Bob", ""}).replace(11, 10, "3.80      "));
  f.Add({"Cid", "3"}, true);
  f.Add({"Dee", "2"});
  f.Write(Base() + ".DBF");
  auto t = Open();
  const std::string before[] = {Memo(*t, 1), Memo(*t, 2), Memo(*t, 4)};
  EXPECT_EQ(before[1], "<none>");
  // "3.80" names no memo for the reader either: it is kept as it is, and told.
  EXPECT_TRUE(t->TablePack());
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  EXPECT_EQ(t->PackNotes, std::vector<std::string>{"record 2 field NOTES: \"3.80\" is no memo block number; kept as it is"});
  ASSERT_EQ(t->RecordCount, 3);
  const std::string fields[] = {"         1", "3.80      ", "         2"};
  for (int32_t i = 1; i <= 3; ++i) {
    t->RecordGet(i);
    EXPECT_EQ(t->FieldGetN(2), fields[i - 1]) << i;
    EXPECT_EQ(Memo(*t, i), before[i - 1]) << i;
  }
}

}  // namespace
