// The index build sorts the keys and writes the tree bottom-up; inserting the
// keys one at a time, every page write going to the file, is the reference.
// The two trees may have other shapes, but they must hold the same keys with
// the same records in the same order (equal keys in record order) and both
// pass the index check. Tables of a few thousand records make trees of
// several levels; small sort bounds make the build spill its runs to disk and
// merge them in several passes.
#include <gtest/gtest.h>

#include <random>

#include "index/NdxBuilder.h"
#include "index/NdxIndex.h"
#include "index/NdxKeySorter.h"
#include "support/NdxCheck.h"
#include "support/TableTestBase.h"
#include "table/KeyExpression.h"

namespace {

// Sort bounds for the length of a test, put back afterwards.
class SortBounds {
 public:
  explicit SortBounds(const NdxSortLimits& Limits) : saved_(NdxSortBounds()) { NdxSortBounds() = Limits; }
  ~SortBounds() { NdxSortBounds() = saved_; }

 private:
  NdxSortLimits saved_;
};

class IndexBuildIdentity : public TableTestBase {
 protected:
  // NAME C30 (few distinct values: long runs of equal keys; some blank), ID
  // N8 (the record number), CODE C1, BORN D8 (some empty), SALARY N10.2 (some
  // blank).
  void MakeTable(int Count, uint32_t Seed) {
    DbfFixture f;
    f.Fields = {{"NAME", 'C', 30}, {"ID", 'N', 8}, {"CODE", 'C', 1}, {"BORN", 'D', 8}, {"SALARY", 'N', 10, 2}};
    std::mt19937 rng(Seed);
    const char* parts[] = {"AN", "BER", "CA", "DO", "EL", "FIN", "gar", "HOL", "\x81S", "JO"};
    for (int i = 1; i <= Count; ++i) {
      std::string name = std::string(parts[rng() % 10]) + parts[rng() % 10] + (rng() % 3 ? "" : parts[rng() % 10]);
      if (rng() % 25 == 0) name.clear();
      const std::string born = rng() % 20 ? std::to_string(1940 + rng() % 60) + "0" + std::to_string(1 + rng() % 9) + "1" +
                                                std::to_string(rng() % 10)
                                          : "";
      const std::string salary = rng() % 50 ? std::to_string(rng() % 100000) + "." + std::to_string(10 + rng() % 90) : "";
      f.Add({name, std::to_string(i), std::string(1, static_cast<char>('A' + rng() % 4)), born, salary}, rng() % 10 == 0);
    }
    f.Write(Base() + ".DBF");
  }

  // The reference: a new file, then one insertion per record in file order,
  // each page write going to the file at once.
  void OneAtATime(const std::string& Name, const std::string& Expression) {
    auto t = Open();
    char letter = ' ';
    const int16_t length = KeyShape(*t, Expression, letter);
    NdxIndex x;
    EXPECT_TRUE(Ndx_Create(x, dir.Path(Name), Expression, length, letter));
    for (t->RecordGet(TopRecord); !t->AtEnd; t->RecordGet(NextRecord))
      Ndx_KeyUpdate(x, t->IndexKey(x), t->RecordNumber, -1);
    Ndx_Close(x);
    t->TableClose();
  }

  void Built(const std::string& Name, const std::string& Expression) {
    auto t = Open();
    t->IndexOn(dir.Path(Name), Expression);
    EXPECT_TRUE(t->IndexActive) << Expression;
    t->TableClose();
  }

  // Same entries in the same order, both files sound, every record once.
  void ExpectSameIndex(const std::string& Context, int32_t Records) {
    const NdxCheckResult reference = NdxCheck(dir.Path("one.NDX"), Records);
    const NdxCheckResult built = NdxCheck(dir.Path("built.NDX"), Records);
    EXPECT_EQ(reference.Problems, "") << Context;
    EXPECT_EQ(built.Problems, "") << Context;
    EXPECT_EQ(built.KeyLength, reference.KeyLength) << Context;
    EXPECT_EQ(built.KeyType, reference.KeyType) << Context;
    EXPECT_EQ(built.Expression, reference.Expression) << Context;
    ASSERT_EQ(built.Entries.size(), reference.Entries.size()) << Context;
    for (std::size_t i = 0; i < built.Entries.size(); ++i) {
      ASSERT_EQ(built.Entries[i].Key, reference.Entries[i].Key) << Context << " entry " << i;
      ASSERT_EQ(built.Entries[i].Record, reference.Entries[i].Record) << Context << " entry " << i;
    }
  }

  void CompareBuilds(int32_t Records, const std::string& Expression, const std::string& Context) {
    errors.Clear();
    OneAtATime("one", Expression);
    const std::size_t reports = errors.Errors.size();  // none: a blank number is the key 0
    errors.Clear();
    Built("built", Expression);
    EXPECT_EQ(errors.Errors.size(), reports) << Context;
    ExpectSameIndex(Context, Records);
    errors.Clear();
  }
};

const char* const Expressions[] = {"NAME", "ID", "CODE", "BORN", "SALARY", "CODE+NAME", "name + born"};

TEST_F(IndexBuildIdentity, TheSortedBuildHoldsTheEntriesOfOneInsertionAtATime) {
  MakeTable(6000, 7);
  for (const std::string expression : Expressions) {
    CompareBuilds(6000, expression, expression);
    EXPECT_GT(NdxCheck(dir.Path("built.NDX")).Depth, 2) << expression;
  }
}

TEST_F(IndexBuildIdentity, RunsSpilledToDiskAndMergedInSeveralPasses) {
  MakeTable(6000, 8);
  // Runs of a few hundred entries, three merged at a time (tens of runs,
  // several merge passes), merged in pieces of about 60 entries, so that
  // most leaves are shared by two pieces; with worker threads and without.
  for (const std::size_t workers : {NdxMachineWorkers, std::size_t{0}}) {
    const SortBounds small({300 * 60, 3, 60, 4, workers});
    for (const std::string expression : Expressions)
      CompareBuilds(6000, expression, expression + " spilled, workers " + std::to_string(workers));
    EXPECT_FALSE(FileIsThere(dir.Path("built.NDX") + NdxSortSuffix));
    EXPECT_FALSE(FileIsThere(dir.Path("built.NDX") + NdxBuildSuffix));
  }
}

TEST_F(IndexBuildIdentity, RunsHeldInMemoryAndMergedInSmallPieces) {
  MakeTable(6000, 9);
  // Every run stays in memory (the last one sorted in several pieces); the
  // merge's pieces are smaller than a leaf, so a leaf takes entries from
  // several of them.
  const SortBounds small({std::size_t{8} << 20, 64, 5, 2, 3});
  for (const std::string expression : Expressions) CompareBuilds(6000, expression, expression + " in memory");
  EXPECT_FALSE(FileIsThere(dir.Path("built.NDX") + NdxSortSuffix));
}

TEST_F(IndexBuildIdentity, SmallAndEmptyTablesToo) {
  for (const int count : {0, 1, 13, 14, 27, 400}) {
    MakeTable(count, static_cast<uint32_t>(count));
    for (const std::string expression : {"NAME", "ID", "BORN"}) {
      CompareBuilds(count, expression, expression + " on " + std::to_string(count) + " records");
      if (count == 0) {
        EXPECT_EQ(ReadFileBytes(dir.Path("built.NDX")).size(), 1024u) << expression;
      }
    }
  }
}

TEST_F(IndexBuildIdentity, PagesAreFilledEvenly) {
  // 14 keys of 13 a page: two leaves of 7, not one of 13 and one of 1.
  MakeTable(14, 3);
  Built("built", "NAME");
  const NdxCheckResult r = NdxCheck(dir.Path("built.NDX"), 14);
  EXPECT_EQ(r.Problems, "");
  EXPECT_EQ(r.Depth, 2);
  EXPECT_EQ(r.FilePages, 4);  // header, two leaves, the root
  const std::string file = ReadFileBytes(dir.Path("built.NDX"));
  EXPECT_EQ(static_cast<uint8_t>(file[512]), 7);
  EXPECT_EQ(static_cast<uint8_t>(file[1024]), 7);
}

TEST_F(IndexBuildIdentity, LaterChangesKeepTheBuiltIndexSound) {
  // The built index and the reference are attached together and follow the
  // same appends and key changes (deletions of entries, insertions, splits).
  MakeTable(3000, 9);
  for (const std::string expression : {"NAME", "SALARY"}) {
    OneAtATime("one", expression);
    Built("built", expression);
    auto t = Open();
    t->IndexAttach(dir.Path("built") + " " + dir.Path("one"));
    ASSERT_TRUE(t->IndexActive);
    std::mt19937 rng(4);
    for (int i = 0; i < 1500; ++i) {
      if (i % 3 == 0) {
        t->RecordBlank();
        t->FieldPutN(1, "AN" + std::to_string(rng() % 50));
        t->FieldPutN(5, std::to_string(rng() % 1000) + ".5");
        t->RecordAppend();
      } else {
        t->RecordGet(1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(t->RecordCount)));
        t->FieldPutN(1, i % 2 ? "" : "DO" + std::to_string(rng() % 30));
        t->FieldPutN(5, std::to_string(rng() % 500));
        t->RecordPut(t->RecordNumber);
      }
    }
    const int32_t records = t->RecordCount;
    t->TableClose();
    ExpectSameIndex(expression + " after changes", records);
  }
  errors.Clear();
}

}  // namespace
