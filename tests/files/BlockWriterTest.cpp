// Gathered writes: the file ends with the bytes the single writes give, in
// far fewer transfers; a failed transfer is reported and stops the writer.
#include "support/TableTestBase.h"
#include "files/BlockWriter.h"

namespace {

class BlockWriterTest : public TableTestBase {};

TEST_F(BlockWriterTest, GatheredWritesGiveTheBytesOfTheSingleWrites) {
  BufferedFile f;
  FileAssign(f, dir.Path("new"), 512);
  FileRewrite(f, 1);
  std::string expected(200000, '\0');
  {
    BlockWriter w(f);
    for (int i = 0; i < 2000; ++i) {  // 100-byte records in order, past one transfer's 65535 bytes
      const std::string record(100, static_cast<char>('a' + i % 26));
      ASSERT_TRUE(w.Put(i * 100, record.data(), 100));
      expected.replace(static_cast<std::size_t>(i) * 100, 100, record);
    }
    ASSERT_TRUE(w.Put(4, "HEAD", 4));  // back to the start: what was gathered goes first
    expected.replace(4, 4, "HEAD");
    ASSERT_TRUE(w.Put(200000, "\x1A", 1));
    expected += '\x1A';
  }
  FileClose(f);
  EXPECT_EQ(ReadFileBytes(dir.Path("new")), expected);
  EXPECT_LE(env.Mutations, 10);
}

TEST_F(BlockWriterTest, AFailedTransferIsReportedAndStopsTheWriter) {
  BufferedFile f;
  FileAssign(f, dir.Path("new"), 512);
  FileRewrite(f, 512);
  env.FailAt(env.Mutations + 1);
  const std::string block(512, 'x');
  BlockWriter w(f);
  EXPECT_TRUE(w.Put(0, block.data(), 1));  // only gathered
  EXPECT_FALSE(w.Flush());
  EXPECT_FALSE(w.Put(1, block.data(), 1));
  EXPECT_EQ(errors.Errors.size(), 1u);
  FileClose(f);
}

}  // namespace
