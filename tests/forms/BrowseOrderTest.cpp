// The grid's temporary orders: the keys a column sorts by (numbers by value,
// text without case, equal values in record order both ways), the value
// counts, and a sort too large for the sorter's memory, whose scratch files
// beside the table are gone when it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>

#include "forms/BrowseMatch.h"
#include "forms/BrowseOrder.h"
#include "forms/ColumnKey.h"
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

// The sort and the counts on worker threads against a plain comparison
// sort of the column's keys (equal keys in record order) and a count of
// equal keys, on a table whose values share long prefixes, differ only in
// case, are blank, negative, no numbers, or blank dates; read a few records
// at a time so that many stretches and every pass take part.
class ColumnPassTest : public BrowseOrderTest {
 protected:
  void SetUp() override {
    saved_ = ColumnPassBounds();
    ColumnPassBounds().StretchRecords = 7;
    const std::vector<std::string> names = {"", "  ", "Smith", "SMITH", "smith", "Smithson", "Smithsonian Inst A",
                                            "Smithsonian Inst B", "smithsonian inst a", "SMITHSONIAN INST B", "Smit",
                                            "Zed", "a", "Abcdefgh", "ABCDEFGHijklmnop", "abcdefghIJKLMNOPq", "abcdefghijklmnopQ"};
    const std::vector<std::string> amounts = {"", "-1.50", "-10.00", "0.00", "-0.00", "abc", "12345.67", "-99999.9",
                                              "1.5", "1.50", "0.01", "-0.01", "99999.99", "1e3"};
    const std::vector<std::string> dates = {"", "19991231", "20010101", "19000101", "20010102", "00000000", "2001013"};
    const std::vector<std::string> flags = {"T", "F", "t", "?", ""};
    std::vector<std::vector<std::string>> records;
    uint64_t state = 12345;
    const auto pick = [&](const std::vector<std::string>& From) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return From[(state >> 33) % From.size()];
    };
    for (int i = 0; i < 1500; ++i) records.push_back({pick(names), pick(amounts), pick(dates), pick(flags)});
    Make({{"NAME", 'C', 20}, {"AMOUNT", 'N', 9, 2}, {"BORN", 'D', 8}, {"OK", 'L', 1}}, records);
  }
  void TearDown() override {
    ColumnPassBounds() = saved_;
    BrowseOrderTest::TearDown();
  }
  // Every record's key for Field.
  std::vector<std::string> Keys(int16_t Field, bool Descending) {
    ColumnKey key(*table, Field, Descending);
    std::vector<std::string> keys;
    table->EachRecordInPlace([&](int32_t, const uint8_t* Record) {
      keys.emplace_back(reinterpret_cast<const char*>(key.Of(Record)), key.Length());
      return true;
    });
    return keys;
  }
  std::vector<int32_t> PlainSort(int16_t Field, bool Descending) {
    const std::vector<std::string> keys = Keys(Field, Descending);
    std::vector<int32_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i + 1);
    std::stable_sort(order.begin(), order.end(), [&](int32_t A, int32_t B) {
      const std::string& a = keys[static_cast<std::size_t>(A - 1)];
      const std::string& b = keys[static_cast<std::size_t>(B - 1)];
      return std::memcmp(a.data(), b.data(), a.size()) < 0;
    });
    return order;
  }
  // Value order's first records and counts among the records Passing keeps.
  std::pair<std::vector<int32_t>, std::vector<uint32_t>> PlainCount(int16_t Field, const std::vector<bool>& Passing) {
    const std::vector<std::string> keys = Keys(Field, false);
    std::map<std::string, std::pair<int32_t, uint32_t>> values;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!Passing[i]) continue;
      auto [at, added] = values.try_emplace(keys[i], static_cast<int32_t>(i + 1), 0);
      ++at->second.second;
    }
    std::pair<std::vector<int32_t>, std::vector<uint32_t>> out;
    for (const auto& [key, v] : values) {
      out.first.push_back(v.first);
      out.second.push_back(v.second);
    }
    return out;
  }
  void ExpectCounts(int16_t Field, const RecordTest& Test, const std::string& Way) {
    std::vector<bool> passing;
    table->EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
      passing.push_back(!Test || Test(Record, N));
      return true;
    });
    const auto [first, count] = PlainCount(Field, passing);
    ValueCounts values;
    ASSERT_TRUE(CountValues(*table, Field, Test, values)) << Way;
    EXPECT_EQ(std::vector<int32_t>(values.First.begin(), values.First.end()), first) << Way << " field " << Field;
    EXPECT_EQ(std::vector<uint32_t>(values.Count.begin(), values.Count.end()), count) << Way << " field " << Field;
    // Largest first, equal counts in value order.
    std::vector<uint32_t> byCount(count.size());
    for (std::size_t i = 0; i < byCount.size(); ++i) byCount[i] = static_cast<uint32_t>(i);
    std::stable_sort(byCount.begin(), byCount.end(), [&](uint32_t A, uint32_t B) { return count[A] > count[B]; });
    EXPECT_EQ(std::vector<uint32_t>(values.ByCount.begin(), values.ByCount.end()), byCount) << Way << " field " << Field;
  }
  ColumnPassLimits saved_;
};

TEST_F(ColumnPassTest, SortsAsAPlainComparisonSort) {
  // Records put in place by few top bits (large ranges sorted after), and by many.
  for (const int bits : {2, 11})
    for (int16_t field = 1; field <= 4; ++field)
      for (const bool descending : {false, true}) {
        ColumnPassBounds().TopBits = bits;
        EXPECT_EQ(Sorted(field, descending), PlainSort(field, descending))
            << "field " << field << " descending " << descending << " bits " << bits;
      }
}

TEST_F(ColumnPassTest, SortsAsTheBoundedSortDoes) {
  std::vector<std::vector<int32_t>> inMemory;
  for (int16_t field = 1; field <= 4; ++field) inMemory.push_back(Sorted(field, true));
  // Sorter bounds too small for the table in memory: the sort through scratch files.
  const NdxSortLimits saved = NdxSortBounds();
  NdxSortLimits small;
  small.RunBytes = 4096;
  small.Workers = 2;
  NdxSortBounds() = small;
  for (int16_t field = 1; field <= 4; ++field) EXPECT_EQ(Sorted(field, true), inMemory[static_cast<std::size_t>(field - 1)]) << field;
  NdxSortBounds() = saved;
}

TEST_F(ColumnPassTest, CountsAsAPlainCountEveryWay) {
  // A test by the record's bytes and by its number.
  const RecordTest test = [](const uint8_t* Record, int32_t N) { return Record[1] != 'S' && Record[1] != 's' && N % 7 != 3; };
  for (int16_t field = 1; field <= 4; ++field)
    for (const RecordTest& t : {RecordTest(), test}) {
      ExpectCounts(field, t, "by the workers' tables");
      ColumnPassBounds().MostDistinct = 2;  // too many values: counted through the sort
      ExpectCounts(field, t, "through the sort");
      const NdxSortLimits saved = NdxSortBounds();
      NdxSortLimits small;
      small.RunBytes = 4096;
      small.Workers = 2;
      NdxSortBounds() = small;
      ExpectCounts(field, t, "through the bounded sort");
      NdxSortBounds() = saved;
      ColumnPassBounds().MostDistinct = ColumnPassLimits().MostDistinct;
    }
}

// A large range of one prefix's top bits (all records put in one place,
// most of them blank) is split in place and its parts put back in record
// order: the same order as a plain comparison sort.
TEST(ColumnPassLarge, ALargeSkewedRangeSortsAsAPlainSort) {
  TempDir dir;
  DbfFixture fixture;
  fixture.Fields = {{"CODE", 'C', 6}};
  const int32_t count = 105000;
  for (int32_t i = 0; i < count; ++i) fixture.Add({i % 10 == 0 ? std::to_string((i * 7919) % 997) : ""});
  fixture.Write(dir.Path("L.DBF"));
  dBaseFile table(dir.Path("L"));
  table.TableOpen();
  std::vector<std::string> keys;
  ColumnKey key(table, 1, true);
  table.EachRecordInPlace([&](int32_t, const uint8_t* Record) {
    keys.emplace_back(reinterpret_cast<const char*>(key.Of(Record)), key.Length());
    return true;
  });
  std::vector<int32_t> plain(keys.size());
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<int32_t>(i + 1);
  std::stable_sort(plain.begin(), plain.end(), [&](int32_t A, int32_t B) {
    return keys[static_cast<std::size_t>(A - 1)] < keys[static_cast<std::size_t>(B - 1)];
  });
  const ColumnPassLimits saved = ColumnPassBounds();
  for (const int bits : {0, 11}) {
    ColumnPassBounds().TopBits = bits;
    RecordList order;
    ASSERT_TRUE(SortRecords(table, 1, true, order));
    EXPECT_TRUE(std::vector<int32_t>(order.begin(), order.end()) == plain) << bits;
  }
  ColumnPassBounds() = saved;
  table.TableClose();
}

// Keys whose differing bits run over several words (a text's first ten
// bytes and more in one piece), in upper and lower case and with bytes of
// the page's upper half, whose first two bytes take too many values for
// the first pass's counts (the records then put in place by a pass of
// their own), and numbers written long: the same order as a plain sort.
TEST(ColumnPassLarge, KeysOverSeveralWordsSortAsAPlainSort) {
  TempDir dir;
  DbfFixture fixture;
  fixture.Fields = {{"NAME", 'C', 24}, {"AMOUNT", 'N', 16, 3}};
  const std::string lead = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ,.-\x81\x84\x8E\x94\x99\x9A\xA4\xA5";
  const std::vector<std::string> stems = {"Smithsonian", "SMITHSONIAN", "smithsoniaN", "Smith", ""};
  uint64_t state = 777;
  const auto next = [&](uint64_t Below) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state >> 33) % Below);
  };
  for (int32_t i = 0; i < 30000; ++i) {
    std::string name;
    name += lead[next(lead.size())];
    name += lead[next(lead.size())];
    name += stems[next(stems.size())];
    for (std::size_t k = next(8); k > 0; --k) name += lead[next(lead.size())];
    std::string amount = next(10) == 0 ? "" : std::to_string(static_cast<int64_t>(next(2000000)) - 1000000);
    if (!amount.empty()) amount += "." + std::to_string(next(1000));
    fixture.Add({name, amount});
  }
  fixture.Write(dir.Path("W.DBF"));
  dBaseFile table(dir.Path("W"));
  table.TableOpen();
  const ColumnPassLimits saved = ColumnPassBounds();
  for (int16_t field = 1; field <= 2; ++field)
    for (const bool descending : {false, true}) {
      std::vector<std::string> keys;
      ColumnKey key(table, field, descending);
      table.EachRecordInPlace([&](int32_t, const uint8_t* Record) {
        keys.emplace_back(reinterpret_cast<const char*>(key.Of(Record)), key.Length());
        return true;
      });
      std::vector<int32_t> plain(keys.size());
      for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<int32_t>(i + 1);
      std::stable_sort(plain.begin(), plain.end(), [&](int32_t A, int32_t B) {
        return keys[static_cast<std::size_t>(A - 1)] < keys[static_cast<std::size_t>(B - 1)];
      });
      // Stretches of the table's size (too many values for the counts)
      // and of 50 records (counted).
      for (const int32_t stretch : {0, 50})
        for (const int bits : {0, 11}) {
          ColumnPassBounds().StretchRecords = stretch;
          ColumnPassBounds().TopBits = bits;
          RecordList order;
          ASSERT_TRUE(SortRecords(table, field, descending, order));
          EXPECT_TRUE(std::vector<int32_t>(order.begin(), order.end()) == plain)
              << "field " << field << " descending " << descending << " stretch " << stretch << " bits " << bits;
        }
    }
  ColumnPassBounds() = saved;
  table.TableClose();
}

// A table past the progress window's threshold: the sort and the counts
// open the window (kind 3, the record count), report rising numbers within
// it, and close it.
TEST(ColumnPassProgress, SortAndCountShowTheirProgress) {
  struct Watched : dBaseFile {
    using dBaseFile::dBaseFile;
    void ReportProgress(int32_t Code, int32_t Value, int32_t Total) override { Calls.push_back({Code, Value, Total}); }
    std::vector<std::array<int32_t, 3>> Calls;
  };
  TempDir dir;
  DbfFixture fixture;
  fixture.Fields = {{"CODE", 'C', 3}};
  const int32_t count = BrowseProgress::ProgressFrom + 5000;
  for (int32_t i = 0; i < count; ++i) fixture.Add({std::to_string(i % 997)});
  fixture.Write(dir.Path("P.DBF"));
  Watched table(dir.Path("P"));
  table.TableOpen();
  const auto check = [&](const char* What) {
    ASSERT_GE(table.Calls.size(), 3u) << What;
    EXPECT_EQ(table.Calls.front(), (std::array<int32_t, 3>{-1, BrowseProgress::Kind, count})) << What;
    EXPECT_EQ(table.Calls.back()[0], 0) << What;
    int32_t last = 0;
    for (std::size_t i = 1; i + 1 < table.Calls.size(); ++i) {
      EXPECT_EQ(table.Calls[i][0], 1) << What;
      EXPECT_GE(table.Calls[i][1], last) << What;
      EXPECT_LE(table.Calls[i][1], count) << What;
      last = table.Calls[i][1];
    }
    table.Calls.clear();
  };
  RecordList order;
  ASSERT_TRUE(SortRecords(table, 1, false, order));
  EXPECT_EQ(order.size(), static_cast<std::size_t>(count));
  check("sort");
  ValueCounts values;
  ASSERT_TRUE(CountValues(table, 1, {}, values));
  EXPECT_EQ(values.First.size(), 997u);
  check("count");
  table.TableClose();
}

}  // namespace
