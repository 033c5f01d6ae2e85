// The reading check works through the table a stretch of records at a time
// on worker threads and sorts the memo pointers and an index's entries
// through the key sorter: its lines must not depend on how the work was cut,
// nor on whether the sorts stayed in memory or spilled to files (which go to
// the temporary folder and are removed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "index/NdxKeySorter.h"
#include "support/TableTestBase.h"
#include "table/TableCheck.h"
#include "util/Bytes.h"

namespace {

// Small stretches of records and small sorts that spill and merge in several
// passes, for the length of a test.
class SmallWork {
 public:
  SmallWork() : limits_(NdxSortBounds()), stretch_(TableCheckStretchBytes()) {
    NdxSortLimits small;
    small.RunBytes = 600;  // a few entries per run: many runs
    small.FanIn = 3;
    small.PieceEntries = 5;
    small.SampleEvery = 2;
    small.Workers = 2;
    NdxSortBounds() = small;
    TableCheckStretchBytes() = 100;  // a record or two per stretch
  }
  ~SmallWork() {
    NdxSortBounds() = limits_;
    TableCheckStretchBytes() = stretch_;
  }

 private:
  NdxSortLimits limits_;
  std::size_t stretch_;
};

class TableCheckStream : public TableTestBase {
 protected:
  void SetUp() override {
    scratch_ = dir.Path("scratch");
    std::filesystem::create_directories(scratch_);
    const char* old = std::getenv("TMPDIR");
    saved_ = old != nullptr ? old : "";
    had_ = old != nullptr;
    setenv("TMPDIR", scratch_.c_str(), 1);
  }
  void TearDown() override {
    if (had_) setenv("TMPDIR", saved_.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  bool ScratchEmpty() const { return std::filesystem::is_empty(scratch_); }

  // NAME C10, AGE N5, BORN D8, OK L1, NOTES M10; Count records, with faults
  // of every kind the records can have, spread so that the listed ones and
  // the counted ones cross every stretch.
  void MakeDamaged(int Count) {
    std::vector<std::string> memos;
    for (int i = 0; i < 40; ++i) memos.push_back(MemoBytes({"memo " + std::to_string(i)}));
    const std::vector<int32_t> blocks = WriteDbt(Base() + ".DBT", memos);
    DbfFixture f;
    f.Version = 0x83;
    f.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 5}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"NOTES", 'M', 10}};
    for (int i = 1; i <= Count; ++i) {
      std::string memo;
      if (i % 11 == 0) memo = "x" + std::to_string(i);                        // not a block number
      else if (i % 13 == 0) memo = std::to_string(900 + i);                   // outside the file
      else if (i % 4 == 0) memo = std::to_string(blocks[(i * 7) % 40]);       // some shared, out of order
      f.Add({"N" + std::to_string(i), i % 3 == 0 ? "abc" : std::to_string(i), i % 5 == 0 ? "20231341" : "19991231",
             i % 17 == 0 ? "Q" : "T", memo});
      if (i % 7 == 0) f.Records.back()[0] = 'X';
    }
    f.Write(Base() + ".DBF");
  }

 private:
  std::string scratch_, saved_;
  bool had_ = false;
};

TEST_F(TableCheckStream, LinesAreTheSameHoweverTheWorkIsCut) {
  MakeDamaged(300);
  std::vector<std::string> whole;
  {
    auto t = Open();
    whole = TableCheck(*t);
  }
  ASSERT_FALSE(whole.empty());
  // In record order, each kind cut after twenty lines and counted.
  EXPECT_EQ(whole[0], "record 3 field AGE: \"  abc\" is not a number");
  EXPECT_NE(std::find(whole.begin(), whole.end(), "record 7: deletion flag 58h"), whole.end());
  EXPECT_NE(std::find(whole.begin(), whole.end(), "record 11 field NOTES: \"       x11\" is not a memo block number"),
            whole.end());
  EXPECT_NE(std::find(whole.begin(), whole.end(), "22 more deletion flags not listed"), whole.end());
  EXPECT_NE(std::find(whole.begin(), whole.end(), "record 13: memo block 913 outside the memo file's 41 blocks"),
            whole.end());
  int shared = 0;
  for (const std::string& line : whole) shared += line.find(" lies in the memo of record ") != std::string::npos;
  EXPECT_GT(shared, 0);
  {
    SmallWork small;
    auto t = Open();
    EXPECT_EQ(TableCheck(*t), whole);
  }
  EXPECT_TRUE(ScratchEmpty());
}

TEST_F(TableCheckStream, IndexEntriesAreMatchedWithTheRecordsHoweverTheSortGoes) {
  DbfFixture f;
  f.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 5}};
  for (int i = 1; i <= 150; ++i) f.Add({"N" + std::to_string(i % 37), std::to_string(i % 9)});
  f.Write(Base() + ".DBF");
  {
    auto t = Open();
    t->IndexOn(dir.Path("NAMES"), "NAME");
    t->IndexOn(dir.Path("AGES"), "AGE");
    t->IndexOn(dir.Path("BOTH"), "NAME+AGE");  // keys made record by record
    t->TableClose();
  }
  const auto check = [&](const std::string& Index) {
    auto t = Open();
    std::vector<std::string> normal = IndexCheck(*t, dir.Path(Index));
    SmallWork small;
    EXPECT_EQ(IndexCheck(*t, dir.Path(Index)), normal) << Index;
    return normal;
  };
  EXPECT_TRUE(check("NAMES").empty());
  EXPECT_TRUE(check("AGES").empty());
  EXPECT_TRUE(check("BOTH").empty());

  // 25 names changed in the table: twenty listed in record order, five counted.
  std::string bytes = ReadFileBytes(Base() + ".DBF");
  const std::size_t header = static_cast<std::size_t>(f.HeaderLength()), length = static_cast<std::size_t>(f.RecordLength());
  for (int r = 10; r < 35; ++r) bytes[header + static_cast<std::size_t>(r - 1) * length + 1] = 'Z';
  WriteFileBytes(Base() + ".DBF", bytes);
  std::vector<std::string> lines = check("NAMES");
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], "record 10: the key in the index is not the record's");
  EXPECT_EQ(lines[19], "record 29: the key in the index is not the record's");
  EXPECT_EQ(lines[20], "5 more keys not listed");
  EXPECT_EQ(check("BOTH"), lines);
  EXPECT_TRUE(check("AGES").empty());

  // An entry's record number made that of the entry before it: one record
  // twice, one not at all, and no key compared.
  std::string index = ReadFileBytes(dir.Path("AGES.NDX"));
  const std::size_t entry = GetLE16(reinterpret_cast<const uint8_t*>(index.data()) + 18);
  const uint32_t first = GetLE32(reinterpret_cast<const uint8_t*>(index.data()) + 512 + 4 + 4);
  const uint32_t second = GetLE32(reinterpret_cast<const uint8_t*>(index.data()) + 512 + 4 + entry + 4);
  PutLE32(reinterpret_cast<uint8_t*>(index.data()) + 512 + 4 + entry + 4, first);
  WriteFileBytes(dir.Path("AGES.NDX"), index);
  lines = check("AGES");
  const std::string twice = "record " + std::to_string(first) + " appears 2 times";
  const std::string never = "record " + std::to_string(second) + " appears 0 times";
  const std::vector<std::string> expected =
      first < second ? std::vector<std::string>{twice, never} : std::vector<std::string>{never, twice};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(ScratchEmpty());
}

}  // namespace
