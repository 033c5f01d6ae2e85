// Damaged trees: each gives one clear report and stops the operation; the
// index then refuses further work instead of crashing, hanging or writing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "index/NdxIndex.h"
#include "support/NdxImage.h"
#include "support/ErrorCapture.h"
#include "support/TempDir.h"

namespace {

// Builds index files with one deliberate flaw in the page tree, opens them and checks what the
// engine does on reaching the flaw. Each case edits an image in memory; the fixture saves it,
// keeps the file's bytes, opens the index and hands it to the tests through X(). Opening has to
// succeed, because the flaw is meant to surface when pages are visited. Walk or the key updates
// provoke it, and ExpectOneReport then checks the captured report and the Damaged flag.
struct DamageCase {
  const char* Name;
  std::function<void(NdxImage&)> Build;
  const char* Detail;  // part of the report's text
};
// GoogleTest has no printer for a struct that holds a std::function and would dump its raw bytes
// in failure messages; it picks up this overload instead.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.Name; }

// Keys(4, 3) gives K104, K105 and K106 with records 4 to 6. Adding 100 keeps the numbers three
// digits long, so text order equals record order while From + Count stays within 900.
std::vector<std::pair<std::string, int32_t>> Keys(int From, int Count) {
  std::vector<std::pair<std::string, int32_t>> v;
  for (int i = 0; i < Count; ++i) v.push_back({"K" + std::to_string(100 + From + i), From + i});
  return v;
}

const DamageCase Cases[] = {
    {"LeafCountBeyondCapacity",
     [](NdxImage& m) {
       const int32_t a = m.Leaf(Keys(1, 3)), b = m.Leaf(Keys(4, 3));
       m.SetCount(b, 29);
       m.RootPage = m.Branch({a, b}, {"K103"});
     },
     "holds 29 keys where at most 28 fit"},
    {"NegativeCount",
     [](NdxImage& m) {
       const int32_t a = m.Leaf(Keys(1, 3)), b = m.Leaf(Keys(4, 3));
       // 0xFFFF is -1 when read as a signed 16-bit count, so a check against the upper bound alone
       // would let it pass.
       m.SetCount(b, 0xFFFF);
       m.RootPage = m.Branch({a, b}, {"K103"});
     },
     "holds -1 keys"},
    {"BranchCountBeyondCapacity",
     [](NdxImage& m) {
       const int32_t a = m.Leaf(Keys(1, 3)), b = m.Leaf(Keys(4, 3));
       m.RootPage = m.Branch({a, b}, {"K103"});
       m.SetCount(m.RootPage, 28);
     },
     "holds 28 keys where at most 27 fit"},
    {"ChildPastTheEnd",
     [](NdxImage& m) {
       const int32_t a = m.Leaf(Keys(1, 3));
       m.RootPage = m.Branch({a, 99}, {"K103"});
     },
     "page 99"},
    {"ChildPageZero",
     [](NdxImage& m) {
       const int32_t a = m.Leaf(Keys(1, 3));
       m.RootPage = m.Branch({a, 0}, {"K103"});
     },
     "page 0"},
    {"DeeperThanThePath",
     [](NdxImage& m) {
       int32_t below = m.Leaf(Keys(1, 3));
       // One leaf under 26 branches of a single child makes 27 levels, past the limit of 25.
       for (int i = 0; i < 26; ++i) below = m.Branch({below}, {});
       m.RootPage = below;
     },
     "deeper than 25 levels"},
    {"PageIsItsOwnChild",
     [](NdxImage& m) {
       const int32_t a = m.Leaf(Keys(1, 3));
       m.RootPage = m.Branch({a, 2}, {"K103"});  // page 2 is the branch itself
     },
     "its own descendant"},
    {"CycleThroughAnAncestor",
     [](NdxImage& m) {
       const int32_t a = m.Leaf(Keys(1, 3));
       // Pages are numbered in order of creation: leaf 1, this branch 2, root 3. A descent
       // therefore goes 3, 2, 3 and never meets a leaf.
       const int32_t b = m.Branch({3}, {});  // page 3 is the root made next
       m.RootPage = m.Branch({a, b}, {"K103"});
     },
     "its own descendant"},
    {"LeavesAtDifferentDepths",
     [](NdxImage& m) {
       const int32_t a = m.Leaf(Keys(1, 3)), b = m.Leaf(Keys(4, 3));
       const int32_t mid = m.Branch({b}, {});
       m.RootPage = m.Branch({a, mid}, {"K103"});
     },
     "different depths"},
    {"SharedSubtrees",
     [](NdxImage& m) {
       const int32_t leaf = m.Leaf(Keys(1, 1));
       // A branch of 28 children takes 27 keys. With the same done at the root, the single leaf
       // entry can be met along 28 * 28 = 784 paths, which is the bound the walk test puts on
       // seen.
       const int32_t mid = m.Branch(std::vector<int32_t>(28, leaf), std::vector<std::string>(27, "K101"));
       m.RootPage = m.Branch(std::vector<int32_t>(28, mid), std::vector<std::string>(27, "K101"));
     },
     "reached twice"},
    {"SubtreesSharedOnEveryLevel",
     [](NdxImage& m) {
       // 28^6 paths to the one leaf: a walk one step at a time ends too.
       int32_t below = m.Leaf(Keys(1, 1));
       for (int level = 0; level < 6; ++level)
         below = m.Branch(std::vector<int32_t>(28, below), std::vector<std::string>(27, "K101"));
       m.RootPage = below;
     },
     "reached twice"},
};

class NdxDamagedTree : public ::testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override {
    NdxImage image;
    GetParam().Build(image);
    image.Save(dir.Path("I.NDX"));
    before = NdxFileBytes(dir.Path("I.NDX"));
    ASSERT_TRUE(Ndx_Open(X(), dir.Path("I")));
  }
  void TearDown() override { Ndx_Close(X()); }
  // The walk that meets the damage: every record in key order, then a
  // record that is not there.
  void Walk() {
    // AtBoundary ends the loop, whether it was set by the end of the keys or by a stop at the
    // damage.
    for (Ndx_Skip(X(), -3); !X().AtBoundary; Ndx_Skip(X(), -1)) ++seen;
    Ndx_GotoRecord(X(), 12345);
  }
  void ExpectOneReport() {
    // ASSERT leaves this helper when the count is wrong, so Errors[0] is not read from an empty
    // list.
    ASSERT_EQ(reports.Errors.size(), 1u);
    EXPECT_EQ(reports.Errors[0].Code, NdxDamagedCode);
    EXPECT_NE(reports.Errors[0].Text.find("I.NDX damaged: "), std::string::npos) << reports.Errors[0].Text;
    EXPECT_NE(reports.Errors[0].Text.find(GetParam().Detail), std::string::npos) << reports.Errors[0].Text;
    EXPECT_TRUE(X().Damaged);
  }
  NdxIndex& X() { return *ix; }
  TempDir dir;
  ErrorCapture reports;
  std::unique_ptr<NdxIndex> ix = std::make_unique<NdxIndex>();
  std::vector<uint8_t> before;
  int seen = 0;
};

TEST_P(NdxDamagedTree, WalkStopsWithOneReport) {
  Walk();
  ExpectOneReport();
  EXPECT_LE(seen, 28 * 28);  // shared subtrees are walked, but the walk ends
  // From now on every operation returns at once, without another report.
  EXPECT_EQ(Ndx_Skip(X(), -3), 0);
  EXPECT_TRUE(X().AtBoundary);
  EXPECT_EQ(Ndx_Find(X(), "K101"), 0);
  EXPECT_FALSE(Ndx_GotoRecord(X(), 1));
  Ndx_KeyUpdate(X(), "K999", 50, 0);
  EXPECT_EQ(reports.Errors.size(), 1u);
  EXPECT_EQ(NdxFileBytes(dir.Path("I.NDX")), before);
}

TEST_P(NdxDamagedTree, UpdateStopsWithOneReport) {
  // Keys on both sides, so that one of them meets the damaged part.
  Ndx_KeyUpdate(X(), "K000", 60, 0);
  // K000 sorts before K101 and K999 after the other keys. Whichever call meets the flaw first
  // makes the report; the calls after it must add none.
  Ndx_KeyUpdate(X(), "K999", 61, 0);
  Walk();
  ExpectOneReport();
}

INSTANTIATE_TEST_SUITE_P(Trees, NdxDamagedTree, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
