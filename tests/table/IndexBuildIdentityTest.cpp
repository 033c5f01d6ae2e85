// The index build keeps its pages in memory and writes each once; the file
// must be byte for byte the one that inserting the keys one at a time, every
// page write going to the file, gives. Tables of a few thousand records make
// trees of several levels, with splits of leaves, branches and the root.
#include <gtest/gtest.h>

#include <random>

#include "table/KeyExpression.h"
#include "index/NdxIndex.h"
#include "support/NdxCheck.h"
#include "support/TableTestBase.h"

namespace {

class IndexBuildIdentity : public TableTestBase {
 protected:
  // NAME C30 (few distinct values: long runs of equal keys), ID N8 (the
  // record number), CODE C1, BORN D8 (some empty), SALARY N10.2 (some blank).
  void MakeTable(int Count, uint32_t Seed) {
    DbfFixture f;
    f.Fields = {{"NAME", 'C', 30}, {"ID", 'N', 8}, {"CODE", 'C', 1}, {"BORN", 'D', 8}, {"SALARY", 'N', 10, 2}};
    std::mt19937 rng(Seed);
    const char* parts[] = {"AN", "BER", "CA", "DO", "EL", "FIN", "gar", "HOL", "\x81S", "JO"};
    for (int i = 1; i <= Count; ++i) {
      const std::string name = std::string(parts[rng() % 10]) + parts[rng() % 10] + (rng() % 3 ? "" : parts[rng() % 10]);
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
  std::string OneAtATime(const std::string& Name, const std::string& Expression) {
    auto t = Open();
    char letter = ' ';
    const int16_t length = KeyShape(*t, Expression, letter);
    NdxIndex x;
    EXPECT_TRUE(Ndx_Create(x, dir.Path(Name), Expression, length, letter));
    for (t->RecordGet(TopRecord); !t->AtEnd; t->RecordGet(NextRecord))
      Ndx_KeyUpdate(x, t->IndexKey(x), t->RecordNumber, -1);
    Ndx_Close(x);
    t->TableClose();
    return ReadFileBytes(dir.Path(Name + ".NDX"));
  }

  std::string Built(const std::string& Name, const std::string& Expression) {
    auto t = Open();
    t->IndexOn(dir.Path(Name), Expression);
    t->TableClose();
    return ReadFileBytes(dir.Path(Name + ".NDX"));
  }
};

TEST_F(IndexBuildIdentity, TheBuildWritesTheFileOfOneInsertionAtATime) {
  MakeTable(6000, 7);
  for (const std::string expression : {"NAME", "ID", "CODE", "BORN", "SALARY", "CODE+NAME", "name + born"}) {
    errors.Clear();
    const std::string reference = OneAtATime("one", expression);
    const std::size_t reports = errors.Errors.size();  // blank numbers: 501 for each
    errors.Clear();
    const std::string built = Built("built", expression);
    EXPECT_EQ(errors.Errors.size(), reports) << expression;
    ASSERT_GT(reference.size(), 4u * 512) << expression;
    EXPECT_TRUE(built == reference) << expression << ": " << built.size() << " bytes against " << reference.size();
    EXPECT_EQ(NdxCheck(dir.Path("built.NDX"), 6000).Problems, "") << expression;
  }
  errors.Clear();
}

TEST_F(IndexBuildIdentity, SmallAndEmptyTablesToo) {
  for (const int count : {0, 1, 13, 14, 400}) {
    MakeTable(count, static_cast<uint32_t>(count));
    for (const std::string expression : {"NAME", "ID"}) {
      errors.Clear();
      const std::string reference = OneAtATime("one", expression);
      EXPECT_TRUE(Built("built", expression) == reference) << expression << " on " << count << " records";
    }
  }
  errors.Clear();
}

}  // namespace
