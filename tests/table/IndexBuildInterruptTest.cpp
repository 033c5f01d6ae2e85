// An index build, or a pack followed by the index build, stopped at every
// change it makes to a file (a crash: that change and all later ones never
// reach the disk; or a failure of that change): the index file left behind is
// the old one, byte for byte, or a complete new one holding every record of
// the table once, in key order.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "index/NdxBuilder.h"
#include "index/NdxKeySorter.h"
#include "support/NdxCheck.h"
#include "support/TableTestBase.h"

namespace {

using Operation = std::function<void(dBaseFile&)>;

class IndexBuildInterrupt : public TableTestBase {
 protected:
  // NAME C12 and ID N6 on 900 records, every seventh deleted, and an old
  // index on NAME.
  void MakeTable() {
    DbfFixture f;
    f.Fields = {{"NAME", 'C', 12}, {"ID", 'N', 6}};
    std::mt19937 rng(3);
    for (int i = 1; i <= 900; ++i) f.Add({"N" + std::to_string(rng() % 200), std::to_string(901 - i)}, i % 7 == 0);
    f.Write(Base() + ".DBF");
    auto t = Open();
    t->IndexOn(Base("idx"), "NAME");
    t->TableClose();
  }

  std::string Index() const { return Base("idx") + ".NDX"; }

  // The entries of a sound index on ID over the table as it is now.
  std::vector<NdxCheckEntry> Expected() {
    auto t = Open();
    t->IndexOn(Base("expected"), "ID");
    const int32_t records = t->RecordCount;
    t->TableClose();
    return NdxCheck(Base("expected") + ".NDX", records).Entries;
  }

  void Check(const Operation& Op, FaultFileEnv::Fault Kind) {
    // Small runs: the build spills them and merges them in passes.
    const NdxSortLimits saved = NdxSortBounds();
    NdxSortBounds() = {4000, 3, 50, 8};
    MakeTable();
    const std::string old = ReadFileBytes(Index());
    int changes = 0;
    {
      FaultFileEnv counting;
      auto t = Open();
      Op(*t);
      t->TableClose();
      changes = counting.Mutations;
    }
    ASSERT_GT(changes, 10);
    int oldLeft = 0;
    for (int k = 1; k <= changes; ++k) {
      MakeTable();
      errors.Clear();
      {
        FaultFileEnv faulty;
        if (Kind == FaultFileEnv::Fault::Crash) faulty.CrashAt(k);
        else faulty.FailAt(k);
        auto t = Open();
        Op(*t);
        t->TableClose();
      }
      const std::string left = ReadFileBytes(Index());
      if (left == old) {
        ++oldLeft;
        continue;
      }
      // Not the old file: then the new one, whole, for the table left.
      const std::vector<NdxCheckEntry> expected = Expected();
      auto t = Open();
      const int32_t records = t->RecordCount;
      t->TableClose();
      const NdxCheckResult r = NdxCheck(Index(), records);
      ASSERT_EQ(r.Problems, "") << "change " << k << " of " << changes;
      ASSERT_EQ(r.Entries.size(), expected.size()) << "change " << k;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(r.Entries[i].Key, expected[i].Key) << "change " << k << " entry " << i;
        ASSERT_EQ(r.Entries[i].Record, expected[i].Record) << "change " << k << " entry " << i;
      }
    }
    // The rename is the build's last change: a stop at it or before keeps
    // the old file; only changes after it (the pack's header) see the new.
    EXPECT_GT(oldLeft, 0);
    NdxSortBounds() = saved;
    errors.Clear();
  }
};

TEST_F(IndexBuildInterrupt, BuildCrashedAtEveryChange) {
  Check([this](dBaseFile& t) { t.IndexOn(Base("idx"), "ID"); }, FaultFileEnv::Fault::Crash);
}
TEST_F(IndexBuildInterrupt, BuildFailedAtEveryChange) {
  Check([this](dBaseFile& t) { t.IndexOn(Base("idx"), "ID"); }, FaultFileEnv::Fault::Fail);
}
TEST_F(IndexBuildInterrupt, PackAndBuildCrashedAtEveryChange) {
  Check(
      [this](dBaseFile& t) {
        t.TablePack();
        t.IndexOn(Base("idx"), "ID");
      },
      FaultFileEnv::Fault::Crash);
}

// An index that is a symbolic link stays one: the file it leads to gets the
// new index, and the build's work files lie beside that file, named after
// it, so another index's build in the same folder is never touched.
TEST_F(IndexBuildInterrupt, ALinkedIndexStaysALinkAndItsFileIsBuilt) {
  MakeTable();
  ASSERT_EQ(::mkdir(Base("real").c_str(), 0755), 0);
  const std::string real = Base("real") + "/IDX.NDX";
  ASSERT_EQ(::rename(Index().c_str(), real.c_str()), 0);
  ASSERT_EQ(::symlink(real.c_str(), Index().c_str()), 0);
  WriteFileBytes(Base("other.NDX") + NdxBuildSuffix, "another build's file");
  const NdxSortLimits saved = NdxSortBounds();
  NdxSortBounds() = {4000, 3, 50, 8};  // spilled runs: the scratch file is used too
  {
    auto t = Open();
    t->IndexOn(Base("idx"), "ID");
    ASSERT_TRUE(t->IndexActive) << errors.Describe();
    t->TableClose();
  }
  NdxSortBounds() = saved;
  struct stat link {};
  ASSERT_EQ(::lstat(Index().c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(NdxCheck(real, 900).Entries.size(), Expected().size());
  EXPECT_FALSE(FileIsThere(real + NdxBuildSuffix));
  EXPECT_FALSE(FileIsThere(real + NdxSortSuffix));
  EXPECT_EQ(ReadFileBytes(Base("other.NDX") + NdxBuildSuffix), "another build's file");
}

}  // namespace
