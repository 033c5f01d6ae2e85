// Pack and index: the progress windows while the engines work, the deleted
// records gone, the memo file compacted, the indexes built anew and attached.
#include <memory>

#include "StartedApp.h"
#include "app/AppTable.h"
#include "app/PackCommand.h"
#include "index/NdxIndex.h"
#include "support/EnvSetting.h"
#include "support/FaultFileEnv.h"
#include "support/TableView.h"
#include "table/dBaseFile.h"

namespace {

// ProgressWindow is 10,10 - 70,15: the title on row 10, interior row 3 is
// screen row 13 (the record text from column 12, the total from column 36).
struct Shot {
  int32_t Code, Value;
  std::string Middle;  // "Packing" / "Indexing" at 37,12 before the report is drawn
  std::string Title, Record, Total;
};

// The application's table, with the screen taken at every progress report.
class WatchedTable : public AppTable {
 public:
  using AppTable::AppTable;
  void ReportProgress(int32_t Code, int32_t Value, int32_t Total) override {
    Shot s{Code, Value, TrimRight(HeadlessMachine::Text(37, 12, 8)), "", "", ""};
    AppTable::ReportProgress(Code, Value, Total);
    s.Title = TrimRight(HeadlessMachine::Text(10, 10, 61));
    s.Record = HeadlessMachine::Text(12, 13, 17);
    s.Total = TrimRight(HeadlessMachine::Text(36, 13, 34));
    Shots.push_back(s);
  }
  std::vector<Shot> Shots;
};

std::string Framed(const std::string& Title) {
  // 61 columns: corner, 59 of frame with the title centred, corner.
  const std::size_t left = (59 - Title.size()) / 2;
  return "\xD5" + std::string(left, '\xCD') + Title + std::string(59 - left - Title.size(), '\xCD') + "\xB8";
}

class PackCommandTest : public StartedAppTest {
 protected:
  void TearDown() override {
    if (table) table->TableClose();
    IndexFileName.clear();
    StartedAppTest::TearDown();
  }
  // The session table T (NAME C(8), AGE N(3)); Deleted marks records.
  void MakeDeleted(const std::vector<std::vector<std::string>>& Records, const std::vector<bool>& Deleted) {
    DbfFixture fixture;
    fixture.Fields = {{"NAME", 'C', 8}, {"AGE", 'N', 3}};
    for (std::size_t i = 0; i < Records.size(); ++i) fixture.Add(Records[i], Deleted[i]);
    fixture.Write(dir.Path("T.DBF"));
  }
  void Index(const std::string& Name, const std::string& Expression) {
    dBaseFile t(dir.Path("T"));
    t.TableOpen();
    t.IndexOn(dir.Path(Name), Expression);
    t.TableClose();
  }
  void Open(const std::string& Indexes) {
    table = std::make_unique<WatchedTable>(dir.Path("T"));
    table->TableOpen();
    IndexFileName = Indexes;
    if (!Indexes.empty()) table->IndexAttach(Indexes);
  }
  // The values of Field in the table's order, each with its record number.
  static std::vector<std::string> Walk(dBaseFile& T, const std::string& Field) {
    std::vector<std::string> seen;
    for (T.RecordGet(TopRecord); !T.AtEnd; T.RecordGet(NextRecord))
      seen.push_back(TrimRight(T.FieldGet(Field)) + "#" + std::to_string(T.RecordNumber));
    return seen;
  }
  // The table closed, then opened again by itself with the one index Name:
  // what another program would see.
  std::vector<std::string> WalkReopened(const std::string& Name) {
    table->TableClose();
    table.reset();
    dBaseFile reopened(dir.Path("T"));
    reopened.TableOpen();
    reopened.IndexAttach(dir.Path(Name));
    std::vector<std::string> seen = Walk(reopened, "NAME");
    reopened.TableClose();
    return seen;
  }
  std::unique_ptr<WatchedTable> table;
};

TEST_F(PackCommandTest, PackProgressShowsTheTotalAndEachRecordThenCloses) {
  MakeDeleted({{"Ann", "1"}, {"Bob", "2"}, {"Cid", "3"}}, {false, true, false});
  Open("");
  PackCommand(*table);
  const auto& shots = table->Shots;
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_EQ(shots[0].Code, -1);
  EXPECT_EQ(shots[0].Middle, "Packing");
  EXPECT_EQ(shots[0].Title, Framed("[ Pack Progress ]"));
  EXPECT_EQ(shots[0].Total, "Total Records to Process = 3");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(shots[i].Code, 2);
    EXPECT_EQ(shots[i].Record, "Record Number " + std::to_string(i) + "  ");
    EXPECT_EQ(shots[i].Total, "Total Records to Process = 3");
  }
  EXPECT_EQ(shots[4].Code, 0);
  EXPECT_EQ(shots[4].Title, "");  // the window is gone, the screen under it back
  EXPECT_EQ(TrimRight(HeadlessMachine::Text(1, 12, 80)), "");  // cleared after the command
  EXPECT_EQ(Walk(*table, "NAME"), (std::vector<std::string>{"Ann#1", "Cid#2"}));
  EXPECT_FALSE(table->IndexActive);
}

TEST_F(PackCommandTest, TheIndexIsBuiltAnewAndAttachedAgain) {
  MakeDeleted({{"Dan", "1"}, {"Bob", "2"}, {"Ann", "3"}, {"Cid", "4"}}, {false, true, false, false});
  Index("NAMES", "NAME");
  Open(dir.Path("NAMES"));
  table->RecordGet(4);
  PackCommand(*table);
  const auto& shots = table->Shots;
  ASSERT_EQ(shots.size(), 6u + 5u);
  EXPECT_EQ(shots[0].Middle, "Packing");
  EXPECT_EQ(shots[6].Code, -1);
  // The index is built from the packed records before they go in place:
  // part of the pack.
  EXPECT_EQ(shots[6].Middle, "Packing");
  EXPECT_EQ(shots[6].Title, Framed("[ Index Progress ]"));
  EXPECT_EQ(shots[6].Total, "Total Records to Process = 3");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(shots[6 + i].Record, "Record Number " + std::to_string(i) + "  ");
  EXPECT_EQ(shots[10].Code, 0);
  EXPECT_EQ(TrimRight(HeadlessMachine::Text(1, 12, 80)), "");
  ASSERT_TRUE(table->IndexActive);
  EXPECT_EQ(table->IndexList[0]->FileName(), dir.Path("NAMES") + ".NDX");
  // On the first record in index order; the new numbers in the index.
  EXPECT_EQ(table->RecordNumber, 2);
  EXPECT_EQ(Walk(*table, "NAME"), (std::vector<std::string>{"Ann#2", "Cid#3", "Dan#1"}));
  EXPECT_EQ(WalkReopened("NAMES"), (std::vector<std::string>{"Ann#2", "Cid#3", "Dan#1"}));
}

TEST_F(PackCommandTest, EveryAttachedIndexIsBuiltAnewNotOnlyTheMaster) {
  MakeDeleted({{"Dan", "40"}, {"Bob", "10"}, {"Ann", "30"}, {"Cid", "20"}}, {true, false, false, false});
  Index("NAMES", "NAME");
  Index("AGES", "AGE");
  Open(dir.Path("NAMES") + " " + dir.Path("AGES"));
  PackCommand(*table);
  EXPECT_EQ(Walk(*table, "NAME"), (std::vector<std::string>{"Ann#2", "Bob#1", "Cid#3"}));
  ASSERT_NE(table->IndexList[1], nullptr);
  EXPECT_EQ(table->IndexList[1]->FileName(), dir.Path("AGES") + ".NDX");
  EXPECT_EQ(WalkReopened("AGES"), (std::vector<std::string>{"Bob#1", "Cid#3", "Ann#2"}));
}

TEST_F(PackCommandTest, AnIndexWhoseNameHoldsABlankIsAttachedAgain) {
  MakeDeleted({{"Dan", "1"}, {"Bob", "2"}, {"Ann", "3"}}, {false, true, false});
  Index("MY NAMES", "NAME");
  table = std::make_unique<WatchedTable>(dir.Path("T"));
  table->TableOpen();
  IndexFileName = dir.Path("MY NAMES");
  table->IndexAttachFile(IndexFileName);
  PackCommand(*table);
  ASSERT_TRUE(table->IndexActive);
  EXPECT_EQ(table->IndexList[0]->FileName(), dir.Path("MY NAMES") + ".NDX");
  EXPECT_EQ(Walk(*table, "NAME"), (std::vector<std::string>{"Ann#2", "Dan#1"}));
}

// An index whose rebuild fails still holds the record numbers of before the
// pack: it must not be attached to the packed table.
TEST_F(PackCommandTest, AnIndexThatCouldNotBeBuiltIsNotAttachedAgain) {
  MakeDeleted({{"Dan", "40"}, {"Bob", "10"}, {"Ann", "30"}}, {true, false, false});
  Index("NAMES", "NAME");
  Open(dir.Path("NAMES"));
  struct RefuseIndexRename : FaultFileEnv {
    int Rename(const std::string& From, const std::string& To) override {
      if (To.size() >= 9 && To.compare(To.size() - 9, 9, "NAMES.NDX") == 0) return DosError::WriteFault;
      return FaultFileEnv::Rename(From, To);
    }
  } env;
  PackCommand(*table);
  EXPECT_TRUE(env.Endings.empty());  // reported, and the program goes on
  EXPECT_TRUE(errors.Has(DosError::WriteFault)) << errors.Describe();
  EXPECT_FALSE(table->IndexActive);
  EXPECT_EQ(table->IndexList[0], nullptr);
  EXPECT_EQ(Walk(*table, "NAME"), (std::vector<std::string>{"Bob#1", "Ann#2"}));
  errors.Errors.clear();
}

TEST_F(PackCommandTest, TheMemoFileIsCompacted) {
  DbfFixture fixture;
  fixture.Fields = {{"NAME", 'C', 8}, {"NOTE", 'M', 10}};
  fixture.Version = 0x83;
  const std::vector<int32_t> blocks = WriteDbt(
      dir.Path("T.DBT"), {MemoBytes({"first memo"}), MemoBytes({std::string(1500, 'b')}), MemoBytes({"third"})});
  fixture.Add({"Ann", std::to_string(blocks[0])});
  fixture.Add({"Bob", std::to_string(blocks[1])}, true);
  fixture.Add({"Cid", std::to_string(blocks[2])});
  fixture.Write(dir.Path("T.DBF"));
  const auto before = FileBytes("T.DBT").size();
  Open("");
  PackCommand(*table);
  table->TableClose();
  table.reset();
  EXPECT_LT(FileBytes("T.DBT").size(), before - 1024);  // the 1500 bytes of Bob's memo are gone
  const TableView view = TableView::Engine(dir.Path("T"));
  ASSERT_EQ(view.contents.live.size(), 2u);
  EXPECT_TRUE(view.contents.deleted.empty());
  EXPECT_EQ(Bytes(view.contents.live[0][1]), "first memo");
  EXPECT_EQ(Bytes(view.contents.live[1][1]), "third");
}

TEST_F(PackCommandTest, AStartOfAnotherKindKeepsTheTitleItHad) {
  MakeDeleted({{"Ann", "1"}}, {false});
  Open("");
  table->ReportProgress(-1, 1, 7);
  table->ReportProgress(0, 0, 0);
  table->ReportProgress(-1, 5, 9);
  EXPECT_EQ(table->Shots.back().Title, Framed("[ Index Progress ]"));
  EXPECT_EQ(table->Shots.back().Total, "Total Records to Process = 9");
  table->ReportProgress(3, 1, 0);  // an unknown code draws nothing
  EXPECT_EQ(table->Shots.back().Record, std::string(17, ' '));
  table->ReportProgress(0, 0, 0);
  // Reports outside a start and its end draw nothing and close nothing.
  table->ReportProgress(1, 5, 0);
  table->ReportProgress(0, 0, 0);
  EXPECT_EQ(table->Shots.back().Title, "");
  EXPECT_EQ(TrimRight(HeadlessMachine::Text(1, 13, 80)), "");
}

// The screen reaches the terminal with the first record of a run and then
// at most once every 40 ms of the clock, each time with the record just
// reported; after the first 100 records only some reports are drawn at all.
TEST_F(PackCommandTest, ALongRunIsShownAtMostEveryFortyMilliseconds) {
  MakeDeleted({{"Ann", "1"}}, {false});
  Open("");
  machine->Clock = 1000;
  const int before = machine->Presents;
  table->ReportProgress(-1, 2, 5000);
  EXPECT_EQ(machine->Presents, before);
  std::vector<std::string> shown;
  int drawn = 0;
  std::string last = table->Shots.back().Record;
  for (int32_t i = 1; i <= 400; ++i) {
    ++machine->Clock;  // a millisecond a record
    const int presents = machine->Presents;
    table->ReportProgress(2, i, 0);
    if (table->Shots.back().Record != last) ++drawn;
    last = table->Shots.back().Record;
    if (machine->Presents != presents) shown.push_back(TrimRight(last));
  }
  std::vector<std::string> every40;
  for (int i = 1; i <= 400; i += 40) every40.push_back("Record Number " + std::to_string(i));
  EXPECT_EQ(shown, every40);
  EXPECT_EQ(drawn, 400);  // a record a millisecond: each one is drawn
  // A clock that stands still: the drawings thin out after the first 100.
  table->ReportProgress(0, 0, 0);
  table->ReportProgress(-1, 2, 100000);
  drawn = 0;
  last = table->Shots.back().Record;
  for (int32_t i = 1; i <= 100000; ++i) {
    table->ReportProgress(2, i, 0);
    if (table->Shots.back().Record != last) ++drawn;
    last = table->Shots.back().Record;
  }
  EXPECT_GT(drawn, 100);
  EXPECT_LT(drawn, 130);
  table->ReportProgress(0, 0, 0);
}

// With ROVANA_PROGRESS_STRIDE the records alone set the pace: the first
// report and every Stride-th after it reach the terminal, whether the clock
// races or stands still. Anything but a count in digits leaves the clock's pace.
TEST_F(PackCommandTest, AFixedStrideShowsEveryStrideThRecordWhateverTheClock) {
  MakeDeleted({{"Ann", "1"}}, {false});
  Open("");
  const auto shownRecords = [&](int64_t Step) {
    std::vector<std::string> shown;
    table->ReportProgress(-1, 2, 1000);
    for (int32_t i = 1; i <= 1000; ++i) {
      machine->Clock += Step;
      const int presents = machine->Presents;
      table->ReportProgress(2, i, 0);
      if (machine->Presents != presents) shown.push_back(TrimRight(table->Shots.back().Record));
    }
    table->ReportProgress(0, 0, 0);
    return shown;
  };
  {
    const EnvSetting stride("ROVANA_PROGRESS_STRIDE", "250");
    const std::vector<std::string> every250 = {"Record Number 1", "Record Number 251", "Record Number 501",
                                               "Record Number 751"};
    for (const int64_t step : {0, 1, 1000}) EXPECT_EQ(shownRecords(step), every250) << step;
  }
  for (const char* setting : {"", "0", "-5", "25x", "1e3", "99999999999"}) {
    const EnvSetting stride("ROVANA_PROGRESS_STRIDE", setting);
    EXPECT_EQ(shownRecords(0), std::vector<std::string>{"Record Number 1"}) << setting;
  }
}

TEST_F(PackCommandTest, PackFromTheMenuKeepsTheIndex) {
  MakeDeleted({{"Dan", "1"}, {"Bob", "2"}, {"Ann", "3"}}, {false, true, false});
  Index("NAMES", "NAME");
  keys.Then("x").Then("{Right}{Right}{Right}{Right}{Enter}");
  // After the pack the table stands on its first record in index order.
  keys.Then("{Home}{Enter}").Then("{Esc}", [] {
    EXPECT_EQ(FormField(1), "Ann");
    EXPECT_EQ(FormStatus(), "Update 2/2");
  });
  keys.Then("{End}{Enter}");
  EXPECT_EQ(Run({dir.Path("T"), dir.Path("NAMES")}), 0);
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], " Dan       1");
  EXPECT_EQ(records[1], " Ann       3");
}

TEST_F(PackCommandTest, MemoFieldsThatNameNoMemoAreListedInAWindow) {
  DbfFixture fixture;
  fixture.Version = 0x83;
  fixture.Fields = {{"NAME", 'C', 8}, {"NOTES", 'M', 10}};
  WriteDbt(dir.Path("T.DBT"), {MemoBytes({"kept"})});
  fixture.Add({"Ann", "1"});
  fixture.Add({"Bob", "abc"});
  fixture.Add({"Cid", "999"}, true);
  fixture.Add({"Dee", "77"});
  fixture.Write(dir.Path("T.DBF"));
  Open("");
  keys.Then(" ", [] {
    EXPECT_NE(HeadlessMachine::Row(3).find("[ PACK ]"), std::string::npos);
    EXPECT_NE(HeadlessMachine::Row(5).find("record 2 field NOTES: \"abc\" is no memo block number; kept as it is"),
              std::string::npos);
    EXPECT_NE(HeadlessMachine::Row(6).find("record 4 field NOTES: memo block 77 lies outside the memo file; blanked"),
              std::string::npos);
  });
  PackCommand(*table);
  EXPECT_TRUE(keys.Done());
  EXPECT_EQ(table->RecordCount, 3);
  table->RecordGet(3);
  EXPECT_EQ(table->FieldGetN(2), "          ");
}

}  // namespace
