// The grid's temporary orders: the keys a column sorts by (numbers by value,
// text without case, equal values in record order both ways), the value
// counts, and a sort too large for the sorter's memory, whose scratch files
// beside the table are gone when it ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "forms/BrowseMatch.h"
#include "forms/BrowseOrder.h"
#include "index/NdxKeySorter.h"
#include "support/DbfFixture.h"
#include "support/TempDir.h"
#include "support/VfpFixture.h"
#include "table/dBaseFile.h"

namespace {

class BrowseOrderTest : public ::testing::Test {
 protected:
  void Make(const std::vector<FieldSpec>& Fields, const std::vector<std::vector<std::string>>& Records) {
    DbfFixture fixture;
    fixture.Fields = Fields;
    for (const auto& r : Records) fixture.Add(r);
    fixture.Write(dir.Path("T.DBF"));
    table = std::make_unique<dBaseFile>(dir.Path("T"));
    table->TableOpen();
  }
  void TearDown() override {
    if (table) table->TableClose();
  }
  std::vector<int32_t> Sorted(int16_t Field, bool Descending) {
    RecordList order;
    EXPECT_TRUE(SortRecords(*table, Field, Descending, order));
    return {order.begin(), order.end()};
  }
  TempDir dir;
  std::unique_ptr<dBaseFile> table;
};

TEST_F(BrowseOrderTest, NumbersByValueBlankFirstTextThatIsNoNumberLast) {
  Make({{"AMOUNT", 'N', 8, 2}},
       {{"   -1.50"}, {"    2.00"}, {"  -10.00"}, {"        "}, {"     abc"}, {"    0.00"}, {"   -0.00"}, {"   10.00"}});
  EXPECT_EQ(Sorted(1, false), (std::vector<int32_t>{4, 3, 1, 6, 7, 2, 8, 5}));
  // Descending: the values reversed; 0 and -0, one value written two ways,
  // stay apart by their text (as the value counts keep them).
  EXPECT_EQ(Sorted(1, true), (std::vector<int32_t>{5, 8, 2, 7, 6, 1, 3, 4}));
}

TEST_F(BrowseOrderTest, TextWithoutCaseAndDatesByDay) {
  Make({{"NAME", 'C', 6}, {"BORN", 'D', 8}},
       {{"bob", "20010101"}, {"Anna", "19991231"}, {"BOB", "        "}, {"al", "20010101"}});
  EXPECT_EQ(Sorted(1, false), (std::vector<int32_t>{4, 2, 1, 3}));
  EXPECT_EQ(Sorted(2, false), (std::vector<int32_t>{3, 2, 1, 4}));
  EXPECT_EQ(Sorted(2, true), (std::vector<int32_t>{1, 4, 2, 3}));
}

TEST_F(BrowseOrderTest, ValueCountsLargestFirstCaseMerged) {
  Make({{"CITY", 'C', 6}}, {{"Oslo"}, {"Rome"}, {"OSLO"}, {""}, {"rome"}, {"oslo"}, {"Bergen"}});
  ValueCounts values;
  ASSERT_TRUE(CountValues(*table, 1, {}, values));
  // In value order: blank, Bergen, Oslo (first held by record 1), Rome.
  EXPECT_EQ(std::vector<int32_t>(values.First.begin(), values.First.end()), (std::vector<int32_t>{4, 7, 1, 2}));
  EXPECT_EQ(std::vector<uint32_t>(values.Count.begin(), values.Count.end()), (std::vector<uint32_t>{1, 1, 3, 2}));
  EXPECT_EQ(std::vector<uint32_t>(values.ByCount.begin(), values.ByCount.end()), (std::vector<uint32_t>{2, 3, 0, 1}));
  // Only the records a test passes.
  ASSERT_TRUE(CountValues(*table, 1, [](const uint8_t* R, int32_t) { return R[1] != 'O'; }, values));
  EXPECT_EQ(std::vector<uint32_t>(values.Count.begin(), values.Count.end()), (std::vector<uint32_t>{1, 1, 1, 2}));
}

TEST_F(BrowseOrderTest, ASortBeyondTheSorterMemoryLeavesNoFileBehind) {
  std::vector<std::vector<std::string>> records;
  for (int i = 0; i < 3000; ++i) records.push_back({std::to_string((i * 7919) % 3000)});
  Make({{"N", 'N', 6}}, records);
  const NdxSortLimits saved = NdxSortBounds();
  NdxSortLimits small;
  small.RunBytes = 4096;
  small.FanIn = 4;
  small.PieceEntries = 64;
  small.SampleEvery = 8;
  small.Workers = 2;
  NdxSortBounds() = small;
  const auto order = Sorted(1, false);
  NdxSortBounds() = saved;
  ASSERT_EQ(order.size(), 3000u);
  for (std::size_t i = 1; i < order.size(); ++i) {
    table->RecordGet(order[i - 1]);
    const double before = table->NumberGetN(1);
    table->RecordGet(order[i]);
    ASSERT_LE(before, table->NumberGetN(1)) << i;
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path("")))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"T.DBF"}));
}

TEST_F(BrowseOrderTest, ValuesKeptInBinarySortAndMatchByTheirValues) {
  // A Visual FoxPro table: ID I and TS T hold their values in binary.
  const auto record = [](int32_t Id, int32_t Day) {
    return " " + LittleEndian(static_cast<uint32_t>(Id), 4) + LittleEndian(static_cast<uint32_t>(Day), 4) + LittleEndian(0, 4);
  };
  const int32_t y2024 = 2460312, y1999 = 2451180;  // 2 January 2024, 1 January 1999
  WriteFileBytes(dir.Path("T.DBF"), VfpTableBytes({{"ID", 'I', 4, 0, 0}, {"TS", 'T', 8, 0, 0}},
                                                  {record(300, y2024), record(-5, y1999), record(2, 0), record(-70000, y2024)}));
  table = std::make_unique<dBaseFile>(dir.Path("T"));
  table->TableOpen();
  EXPECT_EQ(Sorted(1, false), (std::vector<int32_t>{4, 2, 3, 1}));
  EXPECT_EQ(Sorted(2, false), (std::vector<int32_t>{3, 2, 1, 4}));  // blank first, then by day
  FieldMatch match(*table, 2, "2024", MatchRule::StartsWith);
  std::vector<int32_t> passing;
  table->EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
    if (match.Test(Record)) passing.push_back(N);
    return true;
  });
  EXPECT_EQ(passing, (std::vector<int32_t>{1, 4}));
}

}  // namespace
