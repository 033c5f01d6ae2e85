// Tables whose records and memos lie past the 4 GiB offset, made as sparse
// files: only the header, the records and blocks the test looks at and (for
// the pack) the deletion flags take room on disk; the rest reads as zeros.
// Records of 64,791 bytes (F1 C10, 254 fields C255, NOTES M10) put record 66,291 and
// on past 4 GiB; a memo at block 9,000,000 lies at 4.6 GB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>

#include "support/TableTestBase.h"
#include "table/TableCheck.h"
#include "util/Bytes.h"

namespace {

constexpr int64_t FourGiB = int64_t{1} << 32;
constexpr int32_t Records = 66295;  // the last five past 4 GiB
constexpr int32_t FarBlock = 9000000;

class LargeOffset : public TableTestBase {
 protected:
  void SetUp() override {
    struct statvfs fs{};
    // Room for the blocks written (the pack's deletion flags take one
    // block each: about 260 MB) and the pack's new files.
    if (statvfs(dir.Dir().c_str(), &fs) == 0 && static_cast<double>(fs.f_bavail) * fs.f_frsize < 1e9)
      GTEST_SKIP() << "less than 1 GB free in " << dir.Dir();
    f.Version = 0x83;
    f.Fields = {{"F1", 'C', 10}};
    for (int i = 2; i <= 255; ++i) f.Fields.push_back({"F" + std::to_string(i), 'C', 255});
    f.Fields.push_back({"NOTES", 'M', 10});
  }

  int64_t At(int32_t Record) const {
    return f.HeaderLength() + static_cast<int64_t>(Record - 1) * f.RecordLength();
  }
  static void PutAt(int Handle, int64_t Offset, const std::string& Bytes) {
    ASSERT_EQ(pwrite(Handle, Bytes.data(), Bytes.size(), Offset), static_cast<ssize_t>(Bytes.size()));
  }
  static std::string GetAt(const std::string& Path, int64_t Offset, std::size_t Count) {
    std::string bytes(Count, '\0');
    const int h = open(Path.c_str(), O_RDONLY);
    const ssize_t n = pread(h, bytes.data(), Count, Offset);
    close(h);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
  }

  // The table of Records records: the last five named L1 to L5, the last
  // naming a memo at FarBlock; the others all zeros, or marked deleted with
  // Deleted. The DBT holds blocks 0 and FarBlock.
  void Make(bool Deleted) {
    std::string header = f.Bytes();
    header.pop_back();  // the end marker
    PutLE32(reinterpret_cast<uint8_t*>(header.data()) + 4, static_cast<uint32_t>(Records));
    const int h = open((Base() + ".DBF").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(h, 0);
    PutAt(h, 0, header);
    if (Deleted)
      for (int32_t r = 1; r <= Records - 5; ++r) PutAt(h, At(r), "*");
    for (int i = 1; i <= 5; ++i) {
      std::vector<std::string> values(f.Fields.size(), "x");
      values.front() = "L" + std::to_string(i);
      values.back() = i == 5 ? std::to_string(FarBlock) : "";
      PutAt(h, At(Records - 5 + i), f.Row(values));
    }
    PutAt(h, At(Records + 1), "\x1A");
    close(h);
    ASSERT_GT(At(Records - 4), FourGiB);

    const int m = open((Base() + ".DBT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(m, 0);
    std::string head(512, '\0');
    PutLE32(reinterpret_cast<uint8_t*>(head.data()), static_cast<uint32_t>(FarBlock + 1));
    PutAt(m, 0, head);
    std::string memo = MemoBytes({"far away"});
    memo.resize(512, '\0');
    PutAt(m, static_cast<int64_t>(FarBlock) * 512, memo);
    close(m);
  }

  DbfFixture f;
};

TEST_F(LargeOffset, RecordPastFourGiBIsReadEditedAndAppended) {
  Make(false);
  {
    auto t = Open();
    ASSERT_EQ(t->RecordCount, Records);
    t->RecordGet(Records - 1);
    EXPECT_EQ(t->FieldGetN(1), "L4        ");
    t->FieldPutN(1, "EDITED");
    t->RecordPut(Records - 1);
    t->RecordBlank();
    t->FieldPutN(1, "APPENDED");
    t->RecordAppend();
    EXPECT_EQ(t->RecordCount, Records + 1);
    t->TableClose();
  }
  const std::string data = Base() + ".DBF";
  EXPECT_EQ(GetAt(data, At(Records - 1), 11), " EDITED    ");
  EXPECT_EQ(GetAt(data, At(Records), 2), " L");  // the record after it unchanged
  EXPECT_EQ(GetAt(data, At(Records + 1), 11), " APPENDED  ");
  EXPECT_EQ(GetAt(data, At(Records + 2), 2), "\x1A");  // the end marker, then the end of the file
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(GetAt(data, 4, 4).data())), static_cast<uint32_t>(Records + 1));
  auto t = Open();
  t->RecordGet(Records + 1);
  EXPECT_EQ(t->FieldGetN(1), "APPENDED  ");
}

TEST_F(LargeOffset, MemoBlockPastFourGiBIsReadAndWritten) {
  Make(false);
  const std::string memoFile = Base() + ".DBT";
  {
    auto t = Open();
    t->SetMemoWidth(72);
    t->RecordGet(Records);
    t->MemoGet(t->FieldGetN(256));
    ASSERT_EQ(t->MemoText.LineCount, 1);
    EXPECT_EQ(t->MemoText.FirstLine->Text, "far away");
    // Grown past its block: it moves to the end of the file, past 4 GiB.
    t->MemoText.FirstLine->Text = std::string(700, 'w');
    const std::string field = t->MemoPut();
    EXPECT_EQ(field, "   9000001");
    t->FieldPutN(256, field);
    t->RecordPut(Records);
    t->TableClose();
  }
  EXPECT_EQ(GetAt(memoFile, int64_t{FarBlock + 1} * 512, 700), std::string(700, 'w'));
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(GetAt(memoFile, 0, 4).data())), static_cast<uint32_t>(FarBlock + 3));
  auto t = Open();
  t->SetMemoWidth(72);
  t->RecordGet(Records);
  t->MemoGet(t->FieldGetN(256));
  std::string text;
  for (const LineNode* line = t->MemoText.FirstLine; line; line = line->Next) text += line->Text;
  EXPECT_EQ(text, std::string(700, 'w'));
}

TEST_F(LargeOffset, PackOverASparseTable) {
  Make(true);
  auto t = Open();
  // The deleted records hold zeros in their memo fields; the five past 4 GiB
  // are sound.
  const std::vector<std::string> lines = TableCheck(*t);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines.back(), std::to_string(Records - 5 - 20) + " more memo pointers not listed");
  t->TablePack();
  ASSERT_EQ(t->RecordCount, 5);
  t->RecordGet(5);
  EXPECT_EQ(t->FieldGetN(1), "L5        ");
  EXPECT_EQ(t->FieldGetN(256), "         1");
  t->SetMemoWidth(72);
  t->MemoGet(t->FieldGetN(256));
  EXPECT_EQ(t->MemoText.FirstLine->Text, "far away");
  t->TableClose();
  EXPECT_EQ(ReadFileBytes(Base() + ".DBF").size(), static_cast<std::size_t>(At(6) + 1));
  EXPECT_EQ(ReadFileBytes(Base() + ".DBT").size(), 1024u);
}


// The largest tables the format allows: said, never wrapped.
class LargestTables : public TableTestBase {
 protected:
  static void Sparse(const std::string& Path, const std::string& Head, int64_t Size) {
    const int h = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(h, 0);
    ASSERT_EQ(pwrite(h, Head.data(), Head.size(), 0), static_cast<ssize_t>(Head.size()));
    const bool sized = ftruncate(h, Size) == 0;
    close(h);
    if (!sized) GTEST_SKIP() << "no sparse file of " << Size << " bytes here";
  }
};

TEST_F(LargestTables, MoreRecordsThanTheNumbersReachAreRefused) {
  // Records of one byte (the deletion flag alone), 2^31 + 5 of them.
  std::string head(33, '\0');
  head[0] = 0x03;
  const int64_t count = (int64_t{1} << 31) + 5;
  PutLE32(reinterpret_cast<uint8_t*>(head.data()) + 4, static_cast<uint32_t>(count));
  head[8] = 33;
  head[10] = 1;
  head[32] = 0x0D;
  Sparse(Base() + ".DBF", head, 33 + count);
  if (IsSkipped()) return;
  auto t = Open();
  EXPECT_TRUE(t->Refused);
  EXPECT_EQ(t->RecordCount, 0);
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Text, Base() + ".DBF holds 2147483653 records, more than the 2147483647 this program can use");
}

TEST_F(LargestTables, MemoNumbersPastTheLargestBlockNameNoMemoAndAFullMemoFileIsNotWrapped) {
  DbfFixture f;
  f.Version = 0x83;
  f.Fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
  f.Add({"Ann", "9999999999"});
  f.Write(Base() + ".DBF");
  std::string head(512, '\0');
  PutLE32(reinterpret_cast<uint8_t*>(head.data()), 0x7FFFFFFFu);
  // Every block number a memo field may name is taken: 2^31 blocks, 1 TiB.
  const int64_t full = (int64_t{1} << 31) * 512;
  Sparse(Base() + ".DBT", head, full);
  if (IsSkipped()) return;
  auto t = Open();
  t->SetMemoWidth(72);
  t->RecordGet(1);
  // A number past the largest block names no memo (the check says so).
  t->MemoGet(t->FieldGetN(2));
  EXPECT_EQ(t->MemoText.FirstLine, nullptr);
  EXPECT_EQ(TableCheck(*t), std::vector<std::string>{"record 1 field NOTES: \"9999999999\" is not a memo block number"});
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  t->MemoText.NewLine(72)->Text = "no room";
  EXPECT_EQ(t->MemoPut(), "         0");  // the field keeps naming no memo
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Text, "Memo file " + t->MemoFile.Name + " full: no block past 2147483647");
  t->TableClose();
  EXPECT_EQ(std::filesystem::file_size(Base() + ".DBT"), static_cast<uintmax_t>(full));
}

}  // namespace
