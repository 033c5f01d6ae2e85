// The file access layer: the read buffer, write-through, positions, failure
// reports and the DOS error codes.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/TableTestBase.h"
#include "files/BufferedFile.h"
#include "files/PlatformFile.h"

namespace {

class BufferedFileTest : public TableTestBase {
 protected:
  // A file of Count records of Size bytes, record i filled with 'a' + i.
  std::string MakeFile(const std::string& Name, int Count, int Size) {
    std::string bytes;
    for (int i = 0; i < Count; ++i) bytes += std::string(static_cast<std::size_t>(Size), static_cast<char>('a' + i));
    WriteFileBytes(dir.Path(Name), bytes);
    return dir.Path(Name);
  }
  BufferedFile f;
};

TEST_F(BufferedFileTest, ConsecutiveRecordsComeFromOneTransfer) {
  FileAssign(f, MakeFile("data", 10, 300), 4096);
  FileReset(f, 1);
  char record[300];
  EXPECT_EQ(FileRead(f, 0, record, 300), 300);
  EXPECT_EQ(FileRead(f, 300, record, 300), 300);
  EXPECT_EQ(record[0], 'b');
  EXPECT_EQ(env.Reads, 1);
  // Position -1 continues after the last read.
  EXPECT_EQ(FileRead(f, CurrentPosition, record, 300), 300);
  EXPECT_EQ(record[0], 'c');
  EXPECT_EQ(env.Reads, 1);
  FileClose(f);
}

TEST_F(BufferedFileTest, ReadOnePastTheHeldBytesGoesToTheFile) {
  FileAssign(f, MakeFile("data", 8, 512), 2048);
  FileReset(f, 512);
  char block[512];
  FileRead(f, 0, block, 1);
  EXPECT_EQ(env.Reads, 1);
  FileRead(f, 3, block, 1);  // the last held block
  EXPECT_EQ(env.Reads, 1);
  FileRead(f, 4, block, 1);  // one past
  EXPECT_EQ(env.Reads, 2);
  EXPECT_EQ(block[0], 'e');
  EXPECT_EQ(f.BufferStart, 4 * 512);
  FileClose(f);
}

// A file read in order is fetched in growing transfers; a read elsewhere
// goes back to the assigned size, and the held bytes still follow writes.
TEST_F(BufferedFileTest, ReadingInOrderReadsAheadAndScatteredReadsDoNot) {
  const int count = 26, size = 100;
  FileAssign(f, MakeFile("data", count, size), 256);
  FileReset(f, 1);
  char record[100];
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(FileRead(f, i * size, record, size), size);
    ASSERT_EQ(record[0], 'a' + i);
  }
  EXPECT_EQ(env.Reads, 4);  // 256 bytes, 512, 1024, then the rest
  EXPECT_EQ(f.BufferStart, 1700);
  const std::string x(size, 'X');
  FileWrite(f, 20 * size, x.data(), size);
  FileRead(f, 20 * size, record, size);
  EXPECT_EQ(record[0], 'X');
  EXPECT_EQ(env.Reads, 4);
  FileRead(f, 2 * size, record, size);  // back to the start: the assigned size
  EXPECT_EQ(env.Reads, 5);
  EXPECT_EQ(f.BufferValid, 256u);
  EXPECT_EQ(record[0], 'c');
  FileClose(f);
}

TEST_F(BufferedFileTest, WritesGoThroughAndRefreshTheHeldCopy) {
  FileAssign(f, MakeFile("data", 8, 512), 2048);
  FileReset(f, 512);
  char block[512];
  FileRead(f, 0, block, 1);
  const std::string inside(512, 'X');
  EXPECT_EQ(FileWrite(f, 2, inside.data(), 1), 1);
  EXPECT_EQ(ReadFileBytes(dir.Path("data")).substr(1024, 512), inside);  // on disk at once
  FileRead(f, 2, block, 1);
  EXPECT_EQ(std::string(block, 512), inside);
  EXPECT_EQ(env.Reads, 1);
  // A write that covers held and unheld blocks refreshes the held part too.
  const std::string across(3 * 512, 'Y');
  FileWrite(f, 3, across.data(), 3);
  FileRead(f, 3, block, 1);
  EXPECT_EQ(block[0], 'Y');
  EXPECT_EQ(env.Reads, 1);
  FileClose(f);
}

TEST_F(BufferedFileTest, CurrentPositionWritesAppendAfterTheLastTransfer) {
  FileAssign(f, dir.Path("new"), 2048);
  FileRewrite(f, 512);
  const std::string a(512, 'a'), b(512, 'b'), c(512, 'c');
  FileWrite(f, 0, a.data(), 1);
  FileWrite(f, CurrentPosition, b.data(), 1);
  FileWrite(f, CurrentPosition, c.data(), 1);
  EXPECT_EQ(FileSizeGet(f), 3);
  FileClose(f);
  EXPECT_EQ(ReadFileBytes(dir.Path("new")), a + b + c);
}

TEST_F(BufferedFileTest, ReadingPastTheEndCountsWhatExists) {
  FileAssign(f, MakeFile("data", 2, 512), 2048);
  FileReset(f, 512);
  char blocks[1536];
  EXPECT_EQ(FileRead(f, 1, blocks, 3), 1);
  EXPECT_EQ(f.LastReadBytes, 512u);
  EXPECT_EQ(FileRead(f, 5, blocks, 1), 0);
  EXPECT_TRUE(errors.Errors.empty());
  FileClose(f);
}

TEST_F(BufferedFileTest, TruncateCutsTheFileAndTheHeldCopy) {
  FileAssign(f, MakeFile("data", 4, 100), 4096);
  FileReset(f, 1);
  char record[100];
  FileRead(f, 0, record, 100);
  FileTruncateAt(f, 150);
  EXPECT_EQ(FileSizeGet(f), 150);
  EXPECT_EQ(FileRead(f, 100, record, 100), 50);
  EXPECT_EQ(env.Reads, 2);
  FileClose(f);
}

TEST_F(BufferedFileTest, FailedOpensReportTheCodeAndTheName) {
  struct Case {
    std::string name;
    int16_t code;
    std::string text;  // after the name
  } cases[] = {{dir.Path("missing"), 2, ""}, {dir.Path("nodir/missing"), 3, ""}, {dir.Path("plain/below"), 3, ""},
               {dir.Dir().substr(0, dir.Dir().size() - 1), 5, " is a folder, not a file"},
               {"/dev/null", 5, " is a device, pipe or socket, not a file"},
               {dir.Path("pipe"), 5, " is a device, pipe or socket, not a file"}};  // never waited on
  MakeFile("plain", 1, 1);
  ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
  for (const Case& c : cases) {
    errors.Clear();
    FileAssign(f, c.name, 512);
    FileReset(f, 1);
    ASSERT_EQ(errors.Errors.size(), 1u) << c.name;
    EXPECT_EQ(errors.Errors[0].Code, c.code) << c.name;
    EXPECT_EQ(errors.Errors[0].Text, c.text.empty() ? c.name.substr(0, 64) : c.name + c.text);
    EXPECT_FALSE(f.IsOpen());
    // Reads and writes of the unopened file are reported, nothing else.
    char byte = 0;
    EXPECT_EQ(FileRead(f, 0, &byte, 1), 0);
    EXPECT_EQ(FileWrite(f, 0, &byte, 1), 0);
    EXPECT_EQ(errors.Errors.back().Code, 103);
    FileClose(f);
  }
}

TEST_F(BufferedFileTest, OpenedFilesAreClosedOnExec) {
  FileAssign(f, MakeFile("data", 1, 10), 512);
  FileReset(f, 1);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_TRUE(::fcntl(f.Handle, F_GETFD) & FD_CLOEXEC);
  FileClose(f);
}

TEST_F(BufferedFileTest, FailedWriteIsReportedAndFailedRenameEndsTheProgram) {
  FileAssign(f, MakeFile("data", 1, 10), 512);
  FileReset(f, 1);
  env.FailAt(env.Mutations + 1, 101);
  EXPECT_EQ(FileWrite(f, 0, "zz", 2), 0);
  EXPECT_TRUE(errors.Has(101));
  EXPECT_TRUE(env.Endings.empty());
  FileClose(f);
  env.FailAt(env.Mutations + 1, 5);
  EXPECT_FALSE(FileRename(f, dir.Path("other")));
  EXPECT_EQ(env.Endings, std::vector<int>{5});
  EXPECT_TRUE(FileIsThere(dir.Path("data")));
}

// The transfers a worker thread makes: they report nothing and leave the
// file's buffer and positions alone; their code is reported afterwards.
TEST_F(BufferedFileTest, DetachedTransfersReportNothingAndLeaveTheFileAlone) {
  FileAssign(f, MakeFile("data", 4, 10), 512);
  FileReset(f, 10);
  char record[10];
  ASSERT_EQ(FileRead(f, 0, record, 1), 1);
  const int64_t read = f.ReadPosition, platform = f.PlatformPosition;
  const uint32_t held = f.BufferValid;

  EXPECT_EQ(FileWriteDetached(f, 5, "0123456789abcdefghij", 2), 0);  // past the end: the file grows
  char back[20] = {};
  EXPECT_EQ(FileReadDetached(f, 5, back, 2), 0);
  EXPECT_EQ(std::string(back, 20), "0123456789abcdefghij");
  EXPECT_EQ(FileReadDetached(f, 6, back, 2), DosError::ReadFault);  // one record short
  EXPECT_EQ(f.ReadPosition, read);
  EXPECT_EQ(f.PlatformPosition, platform);
  EXPECT_EQ(f.BufferValid, held);

  env.FailAt(env.Mutations + 1, 29);
  EXPECT_EQ(FileWriteDetached(f, 0, "zzzzzzzzzz", 1), 29);
  EXPECT_TRUE(errors.Errors.empty());
  FileReportFailure(f, 29);
  EXPECT_TRUE(errors.Has(29));
  FileClose(f);
  EXPECT_EQ(FileWriteDetached(f, 0, "zzzzzzzzzz", 1), DosError::FileNotOpen);
  EXPECT_EQ(ReadFileBytes(dir.Path("data")).substr(0, 10), std::string(10, 'a'));
}

TEST_F(BufferedFileTest, ExistsAnswersWithoutReports) {
  BufferedFile scratch;
  MakeFile("Here.Txt", 1, 1);
  EXPECT_FALSE(FileExists(scratch, ""));
  EXPECT_FALSE(FileExists(scratch, dir.Path("nothere")));
  EXPECT_TRUE(FileExists(scratch, dir.Path("HERE.TXT")));
  EXPECT_TRUE(errors.Errors.empty());
}

TEST_F(BufferedFileTest, CreateNewNeverOpensAnExistingFileOrLink) {
  MakeFile("taken", 1, 1);
  ASSERT_EQ(::symlink(dir.Path("target").c_str(), dir.Path("link").c_str()), 0);
  for (const char* name : {"taken", "link"}) {
    errors.Clear();
    FileAssign(f, dir.Path(name), 512);
    EXPECT_FALSE(FileCreateNew(f, 1)) << name;
    EXPECT_TRUE(errors.Has(5)) << name;
  }
  EXPECT_FALSE(FileIsThere(dir.Path("target")));
  FileAssign(f, dir.Path("fresh"), 512);
  EXPECT_TRUE(FileCreateNew(f, 1));
  FileClose(f);
}

}  // namespace

namespace {

// Rewriting an existing file whose name differs only in case empties that
// file: a rebuilt index must replace the old one, not stand beside it.
// Names that match only without regard to case: an exact match wins, then
// the name whose part before the extension is as asked (the engines append
// ".DBF" to the name the user gave), then the first in byte order.
TEST_F(BufferedFileTest, AnExistingNameIsResolvedToTheFileMeant) {
  for (const char* name : {"abc.dbf", "ABC.DBF", "Abc.Dbf", "abc.DBF", "xyz.dbf"}) MakeFile(name, 1, 1);
  const struct {
    const char* asked;
    const char* found;
  } cases[] = {{"abc.dbf", "abc.dbf"}, {"ABC.DBF", "ABC.DBF"}, {"abc.DBF", "abc.DBF"},
               {"ABC.dbf", "ABC.DBF"}, {"Abc.DBF", "Abc.Dbf"}, {"aBC.DBF", "ABC.DBF"},
               {"XYZ.DBF", "xyz.dbf"}, {"none.DBF", "none.DBF"}};
  for (const auto& c : cases) EXPECT_EQ(ResolveExisting(dir.Path(c.asked)), dir.Path(c.found)) << c.asked;
  std::filesystem::remove(dir.Path("abc.DBF"));
  EXPECT_EQ(ResolveExisting(dir.Path("abc.DBF")), dir.Path("abc.dbf"));
}

TEST_F(BufferedFileTest, RewriteEmptiesTheExistingFileWhateverItsCase) {
  MakeFile("people.ndx", 2, 512);
  FileAssign(f, dir.Path("PEOPLE.NDX"), 512);
  FileRewrite(f, 1);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(FileWrite(f, 0, "x", 1), 1);
  FileClose(f);
  EXPECT_FALSE(FileIsThere(dir.Path("PEOPLE.NDX")));
  EXPECT_EQ(ReadFileBytes(dir.Path("people.ndx")), "x");
  // A name that matches nothing is created as given.
  FileAssign(f, dir.Path("New.Ndx"), 512);
  FileRewrite(f, 1);
  FileClose(f);
  EXPECT_TRUE(FileIsThere(dir.Path("New.Ndx")));
}

}  // namespace
