// A tag built again, and updates that take blocks off the free chain,
// stopped or failed at each change they make to the file: the file is left
// with every tag whole (the old tag or the new one, never a mix), no block
// both in a tree and on the free chain, and updates after it keep it so.
#include <gtest/gtest.h>

#include <set>

#include "MdxTestSupport.h"
#include "support/ErrorCapture.h"
#include "support/FaultFileEnv.h"

using namespace mdxtest;

namespace {

MdxKeys Keys(int Count, int Seed) {
  MdxKeys k;
  for (int i = 1; i <= Count; ++i) k.emplace_back(Padded("K" + std::to_string((i * 7919 + Seed) % 10007), 10), i);
  std::sort(k.begin(), k.end());
  return k;
}

class MdxInterruptTest : public ::testing::Test {
 protected:
  std::string Path() { return dir.Path("PEOPLE.MDX"); }
  // Tags A and B from the tests' writer, B then dropped: its blocks on the free chain.
  void Make() {
    MdxImageTag a{"A", "A", 'C', 10, false, false, 6, Keys(150, 1)};
    MdxImageTag b{"B", "B", 'C', 10, false, false, 6, Keys(400, 2)};
    WriteImage(Path(), {a, b});
    MdxFile f;
    ASSERT_TRUE(f.Open(Path()));
    ASSERT_TRUE(f.DropTag("B"));
  }
  // The file as the tests' walker reads it: sound, and A one of Allowed.
  void Sound(const std::vector<MdxKeys>& Allowed, const std::string& When) {
    const MdxFileWalk w = MdxWalkFile(Path());
    for (const std::string& f : w.Faults) ADD_FAILURE() << When << ": " << f;
    ASSERT_EQ(w.Names, std::vector<std::string>{"A"}) << When;
    const MdxTagWalk& a = w.Tags.at("A");
    for (const std::string& f : a.Faults) ADD_FAILURE() << When << ": " << f;
    EXPECT_NE(std::find(Allowed.begin(), Allowed.end(), a.Keys), Allowed.end()) << When;
    // Updates after it take blocks off the chain the stop left.
    MdxFile f;
    ASSERT_TRUE(f.Open(Path())) << When;
    std::unique_ptr<TableIndex> x = f.OpenTag("A");
    ASSERT_TRUE(x) << When;
    for (int i = 0; i < 40; ++i) x->KeyUpdate(Padded("Z" + std::to_string(i), 10), 5000 + i, 0);
    EXPECT_FALSE(x->Damaged) << When;
    for (const std::string& fault : PageFaults(f)) ADD_FAILURE() << When << ": " << fault;
    f.Close();
    const MdxFileWalk after = MdxWalkFile(Path());
    for (const std::string& fault : after.Faults) ADD_FAILURE() << When << " after: " << fault;
    EXPECT_EQ(after.Tags.at("A").Keys.size(), a.Keys.size() + 40) << When;
  }
  TempDir dir;
  ErrorCapture errors;
};

TEST_F(MdxInterruptTest, BuildStoppedAtEachChange) {
  const MdxKeys old = Keys(150, 1), built = Keys(700, 3);
  const auto run = [&] {
    MdxFile f;
    if (!f.Open(Path())) return;
    TagInfo info{"A", "A", "", false, false, false, 'C', 10, ""};
    std::unique_ptr<IndexBuilder> b = f.BuildTag(info, 700);
    if (!b) return;
    MdxKeys shuffled = built;
    std::reverse(shuffled.begin(), shuffled.end());
    for (const auto& [k, r] : shuffled) b->Add(k, r);
    b->Finish();
  };
  Make();
  const int changes = CountChanges(run);
  ASSERT_GT(changes, 3);
  InterruptEachChange(changes, [&] { Make(); }, run, [&](int K, bool Crashed) {
    Sound({old, built}, (Crashed ? "stopped at " : "failed at ") + std::to_string(K));
  });
}

TEST_F(MdxInterruptTest, UpdatesStoppedAtEachChange) {
  const MdxKeys old = Keys(150, 1);
  const auto run = [&] {
    MdxFile f;
    if (!f.Open(Path())) return;
    std::unique_ptr<TableIndex> x = f.OpenTag("A");
    for (int i = 0; i < 30 && x && !x->Damaged; ++i) x->KeyUpdate(Padded("M" + std::to_string(i), 10), 900 + i, 0);
  };
  Make();
  const int changes = CountChanges(run);
  ASSERT_GT(changes, 10);
  // A stop between the blocks of one insert may leave entries twice (the
  // check tells it, a build mends it), never one lost, and never a block
  // both in the tree and on the free chain.
  InterruptEachChange(changes, [&] { Make(); }, run, [&](int K, bool Crashed) {
    const std::string when = (Crashed ? "stopped at " : "failed at ") + std::to_string(K);
    const MdxFileWalk w = MdxWalkFile(Path());
    for (const std::string& f : w.Faults)
      if (f.find("free chain") != std::string::npos) ADD_FAILURE() << when << ": " << f;
    std::set<std::pair<std::string, int32_t>> walked(w.Tags.at("A").Keys.begin(), w.Tags.at("A").Keys.end());
    for (const auto& e : old) EXPECT_TRUE(walked.count(e)) << when << ": " << e.first << " lost";
    for (int i = 0; i < 30; ++i)
      if (!walked.count({Padded("M" + std::to_string(i), 10), 900 + i})) {
        for (int j = i + 1; j < 30; ++j)
          EXPECT_FALSE(walked.count({Padded("M" + std::to_string(j), 10), 900 + j})) << when << ": M" << j << " after a missing M" << i;
        break;
      }
    MdxFile f;
    ASSERT_TRUE(f.Open(Path())) << when;
    std::vector<std::string> faults;
    f.CheckPages(faults);
    if (faults.empty() && w.Tags.at("A").Faults.empty()) {
      f.Close();
      MdxKeys now(walked.begin(), walked.end());
      Sound({now}, when);
    }
  });
}

}  // namespace
