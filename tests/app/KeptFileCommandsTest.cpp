// --check and --repair over single index files that hold only some records:
// a unique NTX holding a second record of a key, an IDX with a FOR clause
// lacking a record it should hold. The check names the record; the repair
// builds the file anew with its flags and FOR text, and the check is clean.
#include <gtest/gtest.h>

#include "app/BatchOperations.h"
#include "support/DbfFixture.h"
#include "support/ErrorCapture.h"
#include "support/IdxImage.h"
#include "support/NtxImage.h"
#include "support/TempDir.h"

namespace {

class KeptFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    DbfFixture f;
    f.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 3}};
    for (const auto& [name, age] : std::vector<std::pair<std::string, std::string>>{
             {"Olsen", "30"}, {"Berg", "12"}, {"Olsen", "40"}, {"Aas", "9"}})
      f.Add({name, age});
    f.Write(dir.Path("t.dbf"));
  }
  int Run(int (*Verb)(const std::string&, const std::vector<std::string>&), const std::string& Index,
          std::string& Out) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = Verb(dir.Path("t"), {dir.Path(Index)});
    Out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    return code;
  }
  void Lay(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    WriteFileBytes(dir.Path(Name), std::string(Bytes.begin(), Bytes.end()));
  }
  TempDir dir;
  ErrorCapture errors;
};

TEST_F(KeptFileCommands, RepairBuildsAUniqueNtxAnewKeepingItsFlag) {
  NtxImageShape shape;
  shape.Unique = true;
  Lay("n.ntx", NtxImage(shape, {{"Aas       ", 4}, {"Berg      ", 2}, {"Olsen     ", 1}, {"Olsen     ", 3}}));
  std::string out;
  EXPECT_EQ(Run(CheckCommand, "n.ntx", out), 1);
  EXPECT_NE(out.find("record 3 has an entry, but an earlier record of its key leaves it out"), std::string::npos)
      << out;
  EXPECT_EQ(Run(RepairCommand, "n.ntx", out), 0) << out;
  EXPECT_EQ(Run(CheckCommand, "n.ntx", out), 0) << out;
  const NtxKeys kept = {{"Aas       ", 4}, {"Berg      ", 2}, {"Olsen     ", 1}};
  EXPECT_EQ(NtxWalkFile(dir.Path("n.ntx")).Keys, kept);
  EXPECT_EQ(ReadFileBytes(dir.Path("n.ntx"))[278], 1);
}

TEST_F(KeptFileCommands, RepairBuildsAForIdxAnewKeepingItsCondition) {
  IdxImageShape shape;
  shape.Options = 0x08;
  shape.Condition = "AGE > 10";
  Lay("a.idx", IdxImage(shape, {{"Olsen     ", 1}, {"Olsen     ", 3}}));
  std::string out;
  EXPECT_EQ(Run(CheckCommand, "a.idx", out), 1);
  EXPECT_NE(out.find("record 2 has no entry"), std::string::npos) << out;
  EXPECT_EQ(out.find("record 4"), std::string::npos) << out;
  EXPECT_EQ(Run(RepairCommand, "a.idx", out), 0) << out;
  EXPECT_EQ(Run(CheckCommand, "a.idx", out), 0) << out;
  const IdxKeys kept = {{"Berg      ", 2}, {"Olsen     ", 1}, {"Olsen     ", 3}};
  EXPECT_EQ(IdxWalkFile(dir.Path("a.idx")).Keys, kept);
  const std::string bytes = ReadFileBytes(dir.Path("a.idx"));
  EXPECT_EQ(bytes[14], 0x08);
  EXPECT_EQ(std::string(bytes.c_str() + 236), "AGE > 10");
}

}  // namespace
