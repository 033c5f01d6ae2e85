// Records appended many at once and memos appended for them: what lands in
// the files, the indexes kept up to date, and an interruption at any write
// leaving a table whose count names only whole records.
#include "support/TableTestBase.h"
#include "table/RecordBatch.h"
#include "table/TableCheck.h"
#include "util/Bytes.h"

namespace {

class RecordBatchTest : public TableTestBase {
 protected:
  // Count records of the people table (NAME C10, AGE N5.1, BORN D8, OK L1).
  std::string Rows(int From, int Count) const {
    // Row i is named N and its number, and the remainder by 1000 keeps AGE within its five
    // characters: 4999 gives "999.5". Rows 0, 7, 14 and so on are marked as deleted, so live and
    // deleted records are mixed.
    const DbfFixture f = People();
    std::string bytes;
    for (int i = From; i < From + Count; ++i)
      bytes += f.Row({"N" + std::to_string(i), std::to_string(i % 1000) + ".5", "20000101", "T"}, i % 7 == 0);
    return bytes;
  }
  // The people table without its records.
  DbfFixture Empty() const {
    DbfFixture f = People();
    f.Records.clear();
    return f;
  }
  bool Append(dBaseFile& T, const std::string& Bytes) {
    // The count comes from dividing by the record length, so Bytes must hold whole records; a
    // partial one at the end would be left out.
    return RecordsAppend(T, reinterpret_cast<const uint8_t*>(Bytes.data()),
                         static_cast<int32_t>(Bytes.size() / static_cast<std::size_t>(T.RecordLength)));
  }
};

TEST_F(RecordBatchTest, RecordsGoInAfterTheLastWithTheEndMarkerAndCount) {
  DbfFixture f = Empty();
  // One record is there beforehand, so the batch has to start behind it and the count must end at
  // 1 + 5000.
  f.Add({"Ann", "1.0", "", "F"});
  f.Write(Base() + ".DBF");
  // Enough records for several writes.
  const std::string rows = Rows(0, 5000);
  {
    // The table lives only in this block, so the bytes read below are those left after it is
    // closed.
    auto t = Open();
    ASSERT_TRUE(Append(*t, rows));
    EXPECT_EQ(t->RecordCount, 5001);
    EXPECT_EQ(t->FileState, 2);
  }
  const std::string data = ReadFileBytes(Base() + ".DBF");
  const std::size_t start = static_cast<std::size_t>(f.HeaderLength());
  EXPECT_EQ(data.size(), start + f.Records[0].size() + rows.size() + 1);
  EXPECT_EQ(data.substr(start, f.Records[0].size()), f.Records[0]);
  EXPECT_EQ(data.substr(start + f.Records[0].size(), rows.size()), rows);
  EXPECT_EQ(data.back(), '\x1A');
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(data.data()) + 4), 5001u);
  auto t = Open();
  EXPECT_TRUE(TableCheck(*t).empty());
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(RecordBatchTest, AttachedIndexesTakeEveryKey) {
  Empty().Write(Base() + ".DBF");
  {
    auto t = Open();
    t->IndexOn(Base("names"), "NAME");
    // The index is built over the empty table, closed and attached again, so every key in it comes
    // from the batch append.
    t->IndexCloseAll();
    t->IndexAttachFiles({Base("names")});
    ASSERT_TRUE(t->IndexActive);
    ASSERT_TRUE(Append(*t, Rows(0, 2000)));
  }
  auto t = Open();
  EXPECT_TRUE(IndexCheck(*t, Base("names")).empty());
  t->IndexAttachFiles({Base("names")});
  t->RecordGet(TopRecord);
  EXPECT_EQ(t->FieldGet("NAME"), "N0        ");
  t->RecordGet(BottomRecord);
  // Keys sort as text: N999 comes after N1999 because 9 is greater than 1 at the second character.
  EXPECT_EQ(t->FieldGet("NAME"), "N999      ");
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(RecordBatchTest, InterruptionLeavesOnlyWholeRecordsCounted) {
  const std::string rows = Rows(0, 4000);
  const auto size = static_cast<std::size_t>(People().RecordLength());
  // Round k stops the work at the k-th change to the files. The loop ends with the first k that is
  // larger than the number of changes, when the append runs through.
  for (int k = 1;; ++k) {
    // Each round needs the empty table again, since the one before left part of the rows behind.
    Empty().Write(Base() + ".DBF");
    bool done = false;
    {
      FaultFileEnv crash;
      crash.CrashAt(k);
      auto t = Open();
      Append(*t, rows);
      done = !crash.Crashed;
    }
    // Opened after the crashing environment is gone, as a later program run would find the files.
    auto t = Open();
    ASSERT_FALSE(t->Refused) << k;
    EXPECT_TRUE(TableCheck(*t).size() <= 1) << k;  // at most: the file runs on past the count
    const std::string data = ReadFileBytes(Base() + ".DBF");
    const std::size_t start = static_cast<std::size_t>(People().HeaderLength());
    const auto counted = static_cast<std::size_t>(t->RecordCount);
    // Whatever count the open arrives at, that many records must be the first ones of the batch,
    // unbroken: a count of 1000 means the first 25000 bytes agree.
    EXPECT_EQ(data.substr(start, counted * size), rows.substr(0, counted * size)) << k;
    if (done) {
      EXPECT_EQ(t->RecordCount, 4000);
      break;
    }
  }
}

TEST_F(RecordBatchTest, MemosGoAtTheEndOfTheMemoFile) {
  DbfFixture f;
  f.Version = 0x83;
  f.Fields = {{"NOTES", 'M', 10}};
  f.Write(Base() + ".DBF");
  WriteDbt(Base() + ".DBT", {MemoBytes({"old"})});
  auto t = Open();
  // An empty memo gives a blank pointer and takes no block: the next memo still gets block 2,
  // right after the old one in block 1.
  EXPECT_EQ(MemoAppend(*t, ""), "          ");
  const std::string first = MemoAppend(*t, "one\r\ntwo\r\n");
  const std::string second = MemoAppend(*t, std::string(600, 'x'));
  EXPECT_EQ(first, "         2");
  EXPECT_EQ(second, "         3");
  const std::string dbt = ReadFileBytes(Base() + ".DBT");
  // The blocks are the header, the old memo, the first new one, and two for the second, whose 600
  // characters and two end marks exceed 512. That makes five, and 5 is also the next free block in
  // the header.
  ASSERT_EQ(dbt.size(), 5u * 512);
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(dbt.data())), 5u);
  EXPECT_EQ(dbt.substr(1024, 12), std::string("one\r\ntwo\r\n\x1A\x1A"));
  EXPECT_EQ(dbt.substr(1536, 600), std::string(600, 'x'));
  EXPECT_EQ(dbt.substr(2136, 2), "\x1A\x1A");
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

}  // namespace
