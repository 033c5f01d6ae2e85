// The command-line verbs over a structural index: --index --tag (with --for)
// makes a tag and the file, --check checks every tag, --repair builds a
// damaged structural index anew, --pack builds every tag anew; --tag on the
// program's command line, read before any screen. The tags are held in the
// test format of support/TestTagFile.h.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/BatchCommands.h"
#include "app/BatchOperations.h"
#include "app/CommandLine.h"
#include "platform/Headless.h"
#include "support/DbfFixture.h"
#include "support/ErrorCapture.h"
#include "support/FaultFileEnv.h"
#include "support/TempDir.h"
#include "support/TestTagFile.h"
#include "table/Dialect.h"

namespace {

class StructuralTagCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    DbfFixture f;
    f.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 3}};
    for (const auto& [name, age] : std::vector<std::pair<std::string, std::string>>{
             {"Olsen", "30"}, {"Berg", "12"}, {"Dahl", "40"}, {"Aas", "9"}})
      f.Add({name, age});
    f.Records[1][0] = '*';  // Berg is deleted
    f.Write(dir.Path("t.dbf"));
  }
  int Run(int (*Verb)(const std::string&, const std::vector<std::string>&), std::string& Out) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = Verb(dir.Path("t"), {});
    Out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    return code;
  }
  int Tag(const std::string& Name, const std::string& Expression, const std::string& Condition = "") {
    testing::internal::CaptureStderr();
    TagInfo tag;
    tag.Name = Name;
    tag.Expression = Expression;
    tag.Condition = Condition;
    const int code = TagCommand(dir.Path("t"), tag);
    said = testing::internal::GetCapturedStderr();
    return code;
  }
  std::vector<testtags::TagEntries> Tags() const {
    bool damaged = false;
    std::vector<testtags::TagEntries> tags;
    EXPECT_TRUE(testtags::ReadTagFile(dir.Path("t.cdx"), damaged, tags));
    return tags;
  }
  static std::vector<int32_t> Records(const testtags::TagEntries& T) {
    std::vector<int32_t> r;
    for (const auto& e : T.Entries) r.push_back(e.second);
    return r;
  }

  TempDir dir;
  HeadlessMachine machine;
  ErrorCapture errors;
  FaultFileEnv env;
  testtags::TestTagFormat format;
  std::string said;
};

TEST_F(StructuralTagCommands, TagsAreMadeCheckedRepairedAndPacked) {
  ASSERT_EQ(Tag("name", "UPPER(NAME)"), 0) << said;
  ASSERT_EQ(Tag("live", "NAME", ".NOT. DELETED()"), 0) << said;
  EXPECT_EQ(static_cast<uint8_t>(ReadFileBytes(dir.Path("t.dbf"))[TableFlags::Offset]), TableFlags::StructuralIndex);
  std::vector<testtags::TagEntries> tags = Tags();
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].Info.Name, "NAME");
  EXPECT_EQ(Records(tags[0]), (std::vector<int32_t>{4, 2, 3, 1}));
  EXPECT_EQ(tags[1].Info.Condition, ".NOT. DELETED()");
  EXPECT_EQ(Records(tags[1]), (std::vector<int32_t>{4, 3, 1}));
  std::string out;
  EXPECT_EQ(Run(CheckCommand, out), 0) << out;

  // A tag's entry lost: the check names the tag; the repair builds the
  // file anew beside itself and the check is clean again.
  tags[0].Entries.pop_back();
  testtags::WriteTagFile(dir.Path("t.cdx"), false, tags);
  EXPECT_EQ(Run(CheckCommand, out), 1);
  EXPECT_NE(out.find("t.cdx: tag NAME: record 1 has no entry"), std::string::npos) << out;
  EXPECT_EQ(Run(RepairCommand, out), 0) << out;
  EXPECT_NE(out.find("t.cdx: built anew, 2 tags"), std::string::npos) << out;
  EXPECT_EQ(Run(CheckCommand, out), 0) << out;
  // A damaged file: read-only at the open, mended the same way.
  testtags::WriteTagFile(dir.Path("t.cdx"), true, Tags());
  EXPECT_EQ(Run(CheckCommand, out), 1);
  EXPECT_NE(out.find("tag NAME is damaged"), std::string::npos) << out;
  EXPECT_EQ(Run(RepairCommand, out), 0) << out;
  EXPECT_EQ(Run(CheckCommand, out), 0) << out;

  // A file that cannot be read at all: its tags are unknown; --check says
  // so, --index --tag makes a new file beside it that takes its place.
  WriteFileBytes(dir.Path("t.cdx"), "no tags here");
  EXPECT_EQ(Run(CheckCommand, out), 1);
  EXPECT_NE(out.find("t.cdx cannot be read; rovana --index with --tag makes a tag anew"), std::string::npos) << out;
  ASSERT_EQ(Tag("name", "UPPER(NAME)"), 0) << said;
  ASSERT_EQ(Tag("live", "NAME", ".NOT. DELETED()"), 0) << said;
  EXPECT_EQ(Run(CheckCommand, out), 0) << out;

  // The pack renumbers the records: every tag is built anew with them.
  EXPECT_EQ(Run(BatchPackCommand, out), 0) << out;
  tags = Tags();
  EXPECT_EQ(Records(tags[0]), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(Records(tags[1]), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(Run(CheckCommand, out), 0) << out;
  for (const auto& e : std::filesystem::directory_iterator(dir.Dir()))
    EXPECT_EQ(e.path().filename().string().find("new"), std::string::npos) << e.path();
}

TEST_F(StructuralTagCommands, ATagOfAnotherCollationIsRebuiltOnlyWhenAskedFor) {
  ASSERT_EQ(Tag("name", "UPPER(NAME)"), 0) << said;
  ASSERT_EQ(Tag("age", "AGE"), 0) << said;
  std::vector<testtags::TagEntries> tags = Tags();
  tags[0].Info.Unusable = "collation GENERAL, whose keys are weights this program cannot make";
  testtags::WriteTagFile(dir.Path("t.cdx"), false, tags);
  const std::string before = ReadFileBytes(dir.Path("t.cdx"));
  std::string out;
  EXPECT_EQ(Run(CheckCommand, out), 1);
  EXPECT_NE(out.find("t.cdx tag NAME cannot be kept: collation GENERAL"), std::string::npos) << out;
  // The repair does not turn it into byte order by itself ...
  EXPECT_EQ(Run(RepairCommand, out), 1);
  EXPECT_NE(out.find("not built anew: tag NAME uses a collation GENERAL"), std::string::npos) << out;
  EXPECT_EQ(ReadFileBytes(dir.Path("t.cdx")), before);
  // ... --index --tag does, when asked.
  ASSERT_EQ(Tag("name", "UPPER(NAME)"), 0) << said;
  EXPECT_EQ(Run(CheckCommand, out), 0) << out;
}

TEST_F(StructuralTagCommands, ArgumentsOfTheTagOptions) {
  struct Case {
    std::vector<const char*> Line;
    std::string Fault, Tag, Condition;
  };
  const std::vector<Case> cases = {
      {{"rovana", "--index", "t", "NAME", "--tag", "N1"}, "", "N1", ""},
      {{"rovana", "--index", "t", "NAME", "--tag", "N1", "--for", "AGE > 1"}, "", "N1", "AGE > 1"},
      {{"rovana", "--index", "t", "NAME", "--for", "AGE > 1"}, "go with --tag", "", ""},
      {{"rovana", "--index", "t", "NAME", "--tag"}, "--tag needs a tag name", "", ""},
      {{"rovana", "--index", "t", "NAME", "IDX", "--tag", "N1"}, "--tag and an index file", "", ""},
  };
  for (const Case& c : cases) {
    const BatchCommand b = ParseBatchCommand(static_cast<int>(c.Line.size()), c.Line.data());
    EXPECT_NE(b.Fault.find(c.Fault), std::string::npos) << b.Fault;
    if (!c.Fault.empty()) continue;
    EXPECT_EQ(b.Tag, c.Tag);
    EXPECT_EQ(b.Condition, c.Condition);
  }
  const std::vector<const char*> tag = {"rovana", "--tag", "NAME", "t"};
  EXPECT_EQ(ParseCommandLine(4, tag.data()).Tag, "NAME");
  const std::vector<const char*> two = {"rovana", "--tag", "NAME", "t", "t.ndx"};
  EXPECT_EQ(ParseCommandLine(5, two.data()).What, CommandLine::Action::Wrong);
  // A FOR that is no condition makes no tag, and no file.
  EXPECT_EQ(Tag("bad", "NAME", "AGE + 1"), 1);
  EXPECT_NE(said.find("not a logical expression"), std::string::npos) << said;
}

}  // namespace
