// The writes that replace a table's files (the pack, the structure change)
// together with the indexes that describe them, stopped at every change of
// a file (a crash: that change and all later ones never reach the disk) and
// failed at every change: after the next open the files are byte for byte
// as before, or they are the new table whose indexes agree with it (the
// check finds nothing), with no work file left beside them.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "support/TableTestBase.h"
#include "support/TableView.h"
#include "table/TableCheck.h"
#include "table/TableRestructure.h"
#include "table/TableSwitch.h"

class WholeSwitchBase : public TableTestBase {
 public:
  using TableTestBase::Base;
  using TableTestBase::Open;
  // NAME C10, AGE N5.1, NOTES M10 (with a memo file) or without memo: four
  // records, one deleted; indexes on NAME and AGE.
  void MakeTable(bool Memo) {
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir())) std::filesystem::remove_all(e.path());
    DbfFixture f;
    f.Version = Memo ? 0x83 : 0x03;
    f.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 5, 1}};
    if (Memo) {
      f.Fields.push_back({"NOTES", 'M', 10});
      const auto blocks = WriteDbt(Base() + ".DBT", {MemoBytes({"first memo"}), MemoBytes({std::string(900, 'L')}),
                                                     MemoBytes({"third"})});
      f.Add({"Dan", "31.5", std::to_string(blocks[0])});
      f.Add({"Bob", "42.0", std::to_string(blocks[1])}, true);
      f.Add({"Ann", "7.2", std::to_string(blocks[2])});
      f.Add({"Cid", "1.0", ""});
    } else {
      f.Add({"Dan", "31.5"});
      f.Add({"Bob", "42.0"}, true);
      f.Add({"Ann", "7.2"});
      f.Add({"Cid", "1.0"});
    }
    f.Write(Base() + ".DBF");
    auto t = Open();
    t->IndexOn(Base("byname"), "NAME");
    t->IndexOn(Base("byage"), "AGE");
  }

  std::unique_ptr<dBaseFile> OpenIndexed() {
    auto t = Open();
    t->IndexAttachFiles({Base("byname"), Base("byage")});
    return t;
  }

  // Every file of the folder with its bytes (work files included).
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir()))
      files[e.path().filename()] = ReadFileBytes(e.path());
    return files;
  }

  // The problems the check finds in the table and both indexes.
  std::vector<std::string> Problems() {
    auto t = Open();
    std::vector<std::string> found = TableCheck(*t);
    for (const char* index : {"byname", "byage"})
      for (const std::string& p : IndexCheck(*t, Base(index))) found.push_back(std::string(index) + ": " + p);
    return found;
  }

  static std::string Names(const std::map<std::string, std::string>& Files) {
    std::string names;
    for (const auto& [name, bytes] : Files) names += name + " ";
    return names;
  }

  void Check(bool Memo, const std::function<void(WholeSwitchBase&)>& Op) {
    MakeTable(Memo);
    const std::map<std::string, std::string> before = Files();
    int changes = 0;
    {
      FaultFileEnv counting;
      Op(*this);
      changes = counting.Mutations;
    }
    const TableView after = TableView::Engine(Base());
    const std::map<std::string, std::string> filesAfter = Files();
    ASSERT_TRUE(Problems().empty());
    ASSERT_NE(before, filesAfter);
    for (int k = 1; k <= 2 * changes; ++k) {
      const bool crash = k <= changes;
      const int at = crash ? k : k - changes;
      SCOPED_TRACE((crash ? "crash at change " : "failure of change ") + std::to_string(at) + " of " +
                   std::to_string(changes));
      MakeTable(Memo);
      errors.Clear();
      {
        FaultFileEnv faulty;
        if (crash) faulty.CrashAt(at);
        else faulty.FailAt(at, DosError::WriteFault);
        Op(*this);
      }
      InstallFileEnv(&env);
      Open().reset();  // the open completes what the switch began
      const std::map<std::string, std::string> left = Files();
      if (left == before) continue;
      // Not the old files: the new table, whole.
      EXPECT_EQ(Names(left), Names(filesAfter));
      EXPECT_EQ(Problems(), std::vector<std::string>{});
      EXPECT_TRUE(TableView::Engine(Base()) == after) << TableView::Engine(Base()).Show() << after.Show();
    }
  }
};

namespace {

using Operation = std::function<void(WholeSwitchBase&)>;

class WholeSwitch : public WholeSwitchBase {};

const Operation PackWithIndexes = [](WholeSwitchBase& T) {
  auto t = T.Open();
  t->TablePack({{T.Base("byname"), "NAME"}, {T.Base("byage"), "AGE"}});
};

const Operation WidenWithIndexes = [](WholeSwitchBase& T) {
  auto t = T.OpenIndexed();
  TableStructure s = StructureOf(*t);
  s[0].Length = 12;
  TableRestructure(*t, s);
};

const Operation DropMemoWithIndexes = [](WholeSwitchBase& T) {
  auto t = T.OpenIndexed();
  TableStructure s = StructureOf(*t);
  s.pop_back();
  TableRestructure(*t, s);
};

TEST_F(WholeSwitch, PackOfATableWithMemosAndIndexes) { Check(true, PackWithIndexes); }
TEST_F(WholeSwitch, PackOfATableWithoutMemosWithIndexes) { Check(false, PackWithIndexes); }
TEST_F(WholeSwitch, StructureChangeWithIndexes) { Check(true, WidenWithIndexes); }
TEST_F(WholeSwitch, StructureChangeThatDropsTheMemoFile) { Check(true, DropMemoWithIndexes); }

TEST_F(WholeSwitch, AJournalThatIsNotWholeIsRemovedAndTheOldFilesStand) {
  MakeTable(true);
  const std::map<std::string, std::string> before = Files();
  WriteFileBytes(SwitchJournalOf(Base() + ".DBF"), "rovana switch 1\n2\n9 people.DB");
  WriteFileBytes(Base() + ".DBF.pack-new", "half a table");
  Open().reset();
  EXPECT_EQ(Files(), before);
}

}  // namespace
