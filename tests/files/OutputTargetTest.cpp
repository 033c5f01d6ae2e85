// What an output file written by name may be: each kind of thing that can
// stand at the name, made in a temporary folder, with the way it is written
// or the reason it is refused.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "files/OutputTarget.h"
#include "support/TempDir.h"

namespace {

using Way = OutputTarget::Way;

class OutputTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir.Path("T.DBF"), "table");
    WriteFileBytes(dir.Path("T.DBT"), "memo");
    WriteFileBytes(dir.Path("old.csv"), "old");
    keep = {dir.Path("T.DBF"), dir.Path("T.DBT"), dir.Path("T.NDX") /* not there: passed over */};
  }
  TempDir dir;
  std::vector<std::string> keep;
};

TEST_F(OutputTargetTest, EachKindOfNameIsWrittenOrRefusedByItsRule) {
  ASSERT_EQ(::symlink("old.csv", dir.Path("to-old").c_str()), 0);
  ASSERT_EQ(::symlink("T.DBT", dir.Path("to-memo").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.Path("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop", dir.Path("loop").c_str()), 0);
  ASSERT_EQ(::link(dir.Path("T.DBF").c_str(), dir.Path("hard").c_str()), 0);
  WriteFileBytes(dir.Path("ro.csv"), "x");
  ASSERT_EQ(::chmod(dir.Path("ro.csv").c_str(), 0444), 0);
  ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("fifo", dir.Path("to-fifo").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.Path("ro-fifo").c_str(), 0444), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.Path("sock");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const struct {
    const char* name;
    bool stream;
    Way way;
    const char* result;  // the path written (relative to the folder), or the problem
  } cases[] = {
      {"new.csv", true, Way::Replace, "new.csv"},
      {"old.csv", true, Way::Replace, "old.csv"},
      {"to-old", true, Way::Replace, "old.csv"},  // the link stays, its file is replaced
      {"T.DBF", true, Way::Refused, "is T.DBF, a file of the open table"},
      {"t.dbf", true, Way::Refused, "is T.DBF, a file of the open table"},  // as the program resolves names
      {"T.DBT", false, Way::Refused, "is T.DBT, a file of the open table"},
      {"to-memo", true, Way::Refused, "is T.DBT, a file of the open table"},
      {"hard", true, Way::Refused, "is T.DBF, a file of the open table"},
      {"dangling", true, Way::Refused, "is a link that leads nowhere"},
      {"loop", true, Way::Refused, "is a link that loops"},
      {"ro.csv", true, Way::Refused, "is read-only"},
      {"folder", true, Way::Refused, "is a folder"},
      {"fifo", true, Way::WriteInto, "fifo"},
      {"to-fifo", true, Way::WriteInto, "to-fifo"},
      {"fifo", false, Way::Refused, "is a FIFO, and this output needs a regular file"},
      {"ro-fifo", true, Way::Refused, "is read-only"},
      {"sock", true, Way::Refused, "is a socket"},
  };
  for (const auto& c : cases) {
    const OutputTarget t = ChooseOutputTarget(dir.Path(c.name), keep, c.stream);
    EXPECT_EQ(t.How, c.way) << c.name;
    if (c.way == Way::Refused) EXPECT_EQ(t.Problem, c.result) << c.name;
    else EXPECT_EQ(t.Path, dir.Path(c.result)) << c.name;
  }
  ::close(sock);
}

// Character and block devices, made in the temporary folder (as root only).
TEST_F(OutputTargetTest, DevicesAreWrittenIntoOrRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
  ASSERT_EQ(::mknod(dir.Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(::mknod(dir.Path("block").c_str(), S_IFBLK | 0666, makedev(7, 200)), 0);
  EXPECT_EQ(ChooseOutputTarget(dir.Path("null"), keep, true).How, Way::WriteInto);
  EXPECT_EQ(ChooseOutputTarget(dir.Path("null"), keep, false).Problem,
            "is a character device, and this output needs a regular file");
  EXPECT_EQ(ChooseOutputTarget(dir.Path("block"), keep, true).Problem, "is a block device");
  // The node a kept name leads to is the table's too.
  ASSERT_EQ(::symlink("null", dir.Path("T.NDX").c_str()), 0);
  EXPECT_EQ(ChooseOutputTarget(dir.Path("null"), keep, true).Problem, "is T.NDX, a file of the open table");

  const int fd = OpenWriteInto(dir.Path("null"));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "x", 1), 1);
  ::close(fd);
}

// OpenWriteInto opens only a FIFO or a device: a regular file put in the
// name's place after the choice is not written through.
TEST_F(OutputTargetTest, WriteIntoOpensOnlyAFifoOrDevice) {
  EXPECT_EQ(OpenWriteInto(dir.Path("old.csv")), -1);
  EXPECT_EQ(ReadFileBytes(dir.Path("old.csv")), "old");
  // A FIFO whose reader the test holds open: the open does not wait.
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  const int reader = ::open(dir.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int fd = OpenWriteInto(dir.Path("fifo"));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "abc", 3), 3);
  char got[4] = {};
  EXPECT_EQ(::read(reader, got, 3), 3);
  EXPECT_STREQ(got, "abc");
  ::close(fd);
  ::close(reader);
}

}  // namespace
