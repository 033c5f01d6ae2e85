// Every crash point of an append, a memo store and a pack: the operation is
// stopped at its k-th change of a file (that change and all later ones never
// reach the disk), and the files left behind must read back, by our engine
// and by python3-dbfread, as the table before the operation or after it.
// The two readers need not agree with each other: between the write of an
// appended record (with its end marker) and the write of the new count, a
// reader that counts (ours) sees the old table and one that reads up to the
// end marker (dbfread) the new one; both are whole.
// A failed change (an error instead of a crash) must keep everything stored
// before the operation; the operation itself may be left half done (an
// appended record whose memo could not be written has no memo).
#include <algorithm>
#include <functional>

#include "support/OutsideReaders.h"
#include "support/TableView.h"
#include "support/TableTestBase.h"
#include "files/PlatformFile.h"

namespace {

using Operation = std::function<void(dBaseFile&)>;

class CrashConsistency : public TableTestBase {
 protected:
  // NAME C10, AGE N5.1, NOTES M10: four records, one deleted, memos of one
  // and of several blocks, one record without a memo.
  void MakeTable() {
    DbfFixture f;
    f.Version = 0x83;
    f.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 5, 1}, {"NOTES", 'M', 10}};
    const auto blocks = WriteDbt(Base() + ".DBT", {MemoBytes({"first memo", "two lines"}),
                                                   MemoBytes({std::string(900, 'L'), "long"}), MemoBytes({"third"})});
    f.Add({"Ann", "31.5", std::to_string(blocks[0])});
    f.Add({"Bob", "42.0", std::to_string(blocks[1])}, true);
    f.Add({"Cid", "7.2", std::to_string(blocks[2])});
    f.Add({"Dee", "1.0", ""});
    f.Write(Base() + ".DBF");
  }

  // Writes the table every run starts from.
  std::function<void()> make = [this] { MakeTable(); };

  // Runs Op on a fresh table under Env, then closes the table.
  void Run(FaultFileEnv& Env, const Operation& Op) {
    auto t = std::make_unique<dBaseFile>(Base());
    t->TableOpen();
    Op(*t);
    t.reset();
    (void)Env;
  }

  // Old state, new state, and the number of changes the operation makes
  // (its close included).
  // Every record stored before is still there, unchanged and in its place.
  static bool KeepsEverything(const TableView& Before, const TableView& Left) {
    const auto& b = Before.contents;
    const auto& l = Left.contents;
    return l.ok && l.fields == b.fields && l.deleted == b.deleted && l.live.size() >= b.live.size() &&
           std::equal(b.live.begin(), b.live.end(), l.live.begin());
  }

  void Check(const Operation& Op, FaultFileEnv::Fault Kind, int FailCode = DosError::WriteFault) {
    make();
    const TableView before = TableView::Engine(Base());
    int changes = 0;
    {
      FaultFileEnv counting;
      Run(counting, Op);
      changes = counting.Mutations;
    }
    const TableView after = TableView::Engine(Base());
    ASSERT_FALSE(before == after) << "the operation changes nothing";
    ASSERT_GT(changes, 0);
    const bool readers = OutsideReaders::Available();
    const std::string dbf = ResolveExisting(Base() + ".DBF");
    if (readers) {
      ASSERT_TRUE(after.Reader("dbfread", dbf) == after);
      make();
      ASSERT_TRUE(before.Reader("dbfread", dbf) == before);
    }
    for (int k = 1; k <= changes; ++k) {
      make();
      errors.Clear();
      {
        FaultFileEnv faulty;
        if (Kind == FaultFileEnv::Fault::Crash) faulty.CrashAt(k);
        else faulty.FailAt(k, FailCode);
        Run(faulty, Op);
      }
      // Our engine opens what is left (undoing or completing an interrupted
      // pack on the way) ...
      const TableView left = TableView::Engine(Base());
      const auto acceptable = [&](const TableView& v) {
        return v == before || v == after || (Kind == FaultFileEnv::Fault::Fail && KeepsEverything(before, v));
      };
      ASSERT_TRUE(acceptable(left)) << "change " << k << " of " << changes << "\nleft:\n" << left.Show()
                                    << "before:\n" << before.Show() << "after:\n" << after.Show()
                                    << errors.Describe();
      // ... and so does an outside reader.
      if (readers) {
        const TableView theirs = left.Reader("dbfread", ResolveExisting(Base() + ".DBF"));
        ASSERT_TRUE(acceptable(theirs)) << "change " << k << "\nthey:\n" << theirs.Show() << "we:\n" << left.Show();
      }
    }
  }
};

const Operation AppendWithMemo = [](dBaseFile& t) {
  t.SetMemoWidth(252);
  t.RecordBlank();
  t.FieldPutN(1, "Eve");
  t.NumberPutN(2, 5.5);
  t.MemoGet("");
  t.MemoText.NewLine(252)->Text = "appended memo";
  t.FieldPutN(3, t.MemoPut());
  t.RecordAppend();
};

const Operation AppendPlain = [](dBaseFile& t) {
  t.RecordBlank();
  t.FieldPutN(1, "Fay");
  t.RecordAppend();
};

const Operation MemoGrows = [](dBaseFile& t) {
  t.SetMemoWidth(252);
  t.RecordGet(1);
  t.MemoGet(t.FieldGetN(3));
  t.MemoText.NewLine(252)->Text = std::string(800, 'G');
  t.FieldPutN(3, t.MemoPut());
  t.RecordPut(1);
};

const Operation MemoShrinksInPlace = [](dBaseFile& t) {
  t.SetMemoWidth(252);
  t.RecordGet(2);
  t.MemoGet(t.FieldGetN(3));
  t.MemoText.Clear();
  t.MemoText.NewLine(252)->Text = std::string(600, 's');
  t.FieldPutN(3, t.MemoPut());
  t.RecordPut(2);
};

const Operation Pack = [](dBaseFile& t) { t.TablePack(); };

TEST_F(CrashConsistency, AppendWithMemo) { Check(AppendWithMemo, FaultFileEnv::Fault::Crash); }
TEST_F(CrashConsistency, AppendWithoutMemo) { Check(AppendPlain, FaultFileEnv::Fault::Crash); }
TEST_F(CrashConsistency, MemoStoreMovedToTheEnd) { Check(MemoGrows, FaultFileEnv::Fault::Crash); }
TEST_F(CrashConsistency, MemoStoreInPlace) { Check(MemoShrinksInPlace, FaultFileEnv::Fault::Crash); }
TEST_F(CrashConsistency, Pack) { Check(Pack, FaultFileEnv::Fault::Crash); }

TEST_F(CrashConsistency, FailedWritesOfAnAppendAndAMemoStore) {
  Check(AppendWithMemo, FaultFileEnv::Fault::Fail);
  Check(MemoGrows, FaultFileEnv::Fault::Fail);
}
TEST_F(CrashConsistency, FailedChangesOfAPack) { Check(Pack, FaultFileEnv::Fault::Fail, DosError::AccessDenied); }

TEST_F(CrashConsistency, PackWithoutMemoFile) {
  // A table without memos replaces its data file with one rename.
  make = [this] { People().Write(Base() + ".DBF"); };
  Check(Pack, FaultFileEnv::Fault::Crash);
}

// A FoxPro table (F5h) of the same records with an FPT of 64-byte blocks:
// its memo store and its pack are as safe, and an interrupted pack is undone
// with the FPT's backup (the memo file's name comes from the version byte).
void MakeFoxProTable(const std::string& Base) {
  auto be32 = [](uint32_t V) { return std::string{char(V >> 24), char(V >> 16), char(V >> 8), char(V)}; };
  std::string fpt(512, '\0');
  fpt[7] = 64;
  std::vector<std::string> blocks;
  for (const std::string& text : {std::string("first memo\r\ntwo lines"), std::string(900, 'L') + "\r\nlong",
                                   std::string("third")}) {
    blocks.push_back(std::to_string(fpt.size() / 64));
    std::string memo = be32(1) + be32(uint32_t(text.size())) + text;
    memo.resize((memo.size() + 63) / 64 * 64, '\0');
    fpt += memo;
  }
  fpt.replace(0, 4, be32(uint32_t(fpt.size() / 64)));
  WriteFileBytes(Base + ".FPT", fpt);
  DbfFixture f;
  f.Version = 0xF5;
  f.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 5, 1}, {"NOTES", 'M', 10}};
  f.Add({"Ann", "31.5", blocks[0]});
  f.Add({"Bob", "42.0", blocks[1]}, true);
  f.Add({"Cid", "7.2", blocks[2]});
  f.Add({"Dee", "1.0", ""});
  f.Write(Base + ".DBF");
}

TEST_F(CrashConsistency, FoxProMemoStoresAndPack) {
  make = [this] { MakeFoxProTable(Base()); };
  Check(AppendWithMemo, FaultFileEnv::Fault::Crash);
  Check(MemoGrows, FaultFileEnv::Fault::Crash);
  Check(MemoShrinksInPlace, FaultFileEnv::Fault::Crash);
  Check(Pack, FaultFileEnv::Fault::Crash);
  Check(Pack, FaultFileEnv::Fault::Fail, DosError::AccessDenied);
  MakeFoxProTable(Base());
  const TableView before = TableView::Engine(Base());
  ASSERT_EQ(::rename((Base() + ".FPT").c_str(), (Base() + ".FPT.pack-backup").c_str()), 0);
  ASSERT_EQ(::rename((Base() + ".DBF").c_str(), (Base() + ".DBF.pack-backup").c_str()), 0);
  EXPECT_TRUE(TableView::Engine(Base()) == before);
  EXPECT_FALSE(FileIsThere(Base() + ".FPT.pack-backup"));
}

TEST_F(CrashConsistency, InterruptedPackIsUndoneWithItsBackups) {
  // The moment between the two renames of the old files: no live table,
  // both backups present.
  MakeTable();
  const TableView before = TableView::Engine(Base());
  ASSERT_EQ(::rename((Base() + ".DBT").c_str(), (Base() + ".DBT.pack-backup").c_str()), 0);
  ASSERT_EQ(::rename((Base() + ".DBF").c_str(), (Base() + ".DBF.pack-backup").c_str()), 0);
  EXPECT_TRUE(TableView::Engine(Base()) == before);
  EXPECT_FALSE(FileIsThere(Base() + ".DBF.pack-backup"));
  EXPECT_FALSE(FileIsThere(Base() + ".DBT.pack-backup"));
}

}  // namespace
