// What the open finds of a header that disagrees with the files, and what it
// leaves alone: the ends sound tables are written with, other writers' ways
// included, never make a table read-only.
#include <sys/stat.h>
#include <unistd.h>

#include "support/TableTestBase.h"
#include "table/TableAgreement.h"
#include "util/Bytes.h"

namespace {

class TableAgreement : public TableTestBase {
 protected:
  std::vector<std::string> Found(const std::string& Bytes) {
    WriteFileBytes(Base() + ".DBF", Bytes);
    auto t = Open();
    EXPECT_EQ(t->ReadOnly, !t->Disagreements.empty());
    records_ = t->RecordCount;
    return t->Disagreements;
  }
  int32_t records_ = 0;
};

TEST_F(TableAgreement, SoundEndsAgreeAndOthersAreNamed) {
  const std::string good = People().Bytes();  // three records of 25 bytes, then 1Ah
  const std::string noMarker = good.substr(0, good.size() - 1);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> found;
    int32_t records;
  } cases[] = {
      {"one 1Ah after the records", good, {}, 3},
      {"no marker at all", noMarker, {}, 3},
      {"two 1Ah", good + "\x1A", {}, 3},
      // Bytes after the end marker are padding, not records, whatever they are.
      {"padded to 512 bytes with 1Ah", good + std::string(512 - good.size(), '\x1A'), {}, 3},
      {"padded with 00h", good + std::string(300, '\0'), {}, 3},
      {"padded with blanks", good + std::string(300, ' '), {}, 3},
      {"200 bytes of AAh after the marker", good + std::string(200, '\xAA'), {}, 3},
      {"a crash-left record past the count, the marker and padding",
       noMarker + std::string(25, 'y') + "\x1A" + std::string(100, '\xAA'),
       {"the header says 3 records, the file holds 4"}, 4},
      {"a blank in place of the marker", noMarker + " ", {"the byte after the last record is not 1Ah"}, 3},
      {"half a record, no marker", noMarker + std::string(12, 'x'), {"a partial record of 12 bytes ends the file"}, 3},
      {"a whole record past the count, then 1Ah", noMarker + std::string(25, 'y') + "\x1A",
       {"the header says 3 records, the file holds 4"}, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Found(c.bytes), c.found) << c.what;
    EXPECT_EQ(records_, c.records) << c.what;  // every whole record the file holds
  }
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(TableAgreement, RecordsOfOneByteTellTheMarkerFromARecord) {
  DbfFixture f;
  f.Fields = {};
  f.Records = {" ", "*", " "};
  EXPECT_EQ(Found(f.Bytes()), std::vector<std::string>{});
  EXPECT_EQ(records_, 3);
  std::string bytes = f.Bytes();
  PutLE32(reinterpret_cast<uint8_t*>(&bytes[4]), 2);
  EXPECT_EQ(Found(bytes), std::vector<std::string>{"the header says 2 records, the file holds 3"});
}

TEST_F(TableAgreement, MemoFilesAreLookedAtOnlyWhereTheyMatter) {
  DbfFixture f = People();
  f.Version = 0x83;  // a memo file by its version byte, but no memo field
  EXPECT_TRUE(Found(f.Bytes()).empty());
  EXPECT_TRUE(errors.Has(2));  // its missing memo file is reported by the open, as ever
  errors.Clear();
  f.Fields.push_back({"NOTES", 'M', 10});
  for (auto& r : f.Records) r += std::string(10, ' ');
  WriteFileBytes(Base() + ".DBT", "");  // shorter than its block 0: nothing to compare
  EXPECT_TRUE(Found(f.Bytes()).empty());
  ::unlink((Base() + ".DBT").c_str());
  EXPECT_EQ(Found(f.Bytes()), std::vector<std::string>{"its memo file people.DBT is missing"});
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

// What stands where the memo file should be, when it is no file: the table
// opens read-only saying what it is, and nothing is reported besides.
TEST_F(TableAgreement, AMemoFileThatIsNoFileIsNamedAsWhatItIs) {
  DbfFixture f = People();
  f.Version = 0x83;
  f.Fields.push_back({"NOTES", 'M', 10});
  for (auto& r : f.Records) r += std::string(10, ' ');
  const std::string memo = Base() + ".DBT";
  const struct {
    const char* what;
    int (*make)(const std::string&);
  } cases[] = {
      {"is a folder, not a file", [](const std::string& P) { return ::mkdir(P.c_str(), 0755); }},
      {"is a device, pipe or socket, not a file", [](const std::string& P) { return ::mkfifo(P.c_str(), 0644); }},
      {"is a link that leads nowhere", [](const std::string& P) { return ::symlink("nowhere", P.c_str()); }},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.make(memo), 0) << c.what;
    EXPECT_EQ(Found(f.Bytes()), std::vector<std::string>{std::string("its memo file people.DBT ") + c.what});
    EXPECT_TRUE(errors.Errors.empty()) << c.what << ": " << errors.Describe();
    ::remove(memo.c_str());
  }
}

}  // namespace
