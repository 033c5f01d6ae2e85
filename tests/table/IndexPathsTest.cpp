// The table's side of its indexes: every attached index follows each record
// write, the master alone orders navigation, and a date key of a numeric
// index becomes its day number. Until the index engine is in place the index
// objects are bare (every index call is a stand-in); with it they are real
// files and their contents are checked too.
#include <sys/stat.h>

#include "index/NdxIndex.h"
#include "support/TableTestBase.h"
#include "util/Bytes.h"

namespace {

class KeyRecordingTable : public dBaseFile {
 public:
  using dBaseFile::dBaseFile;
  using dBaseFile::KeyEvaluate;
  void KeyEvaluate(const std::string& Expression, char& KeyType, std::string& Key) override {
    Evaluated.push_back(Expression);
    if (!Override.empty()) {
      KeyType = OverrideType;
      Key = Override;
      return;
    }
    dBaseFile::KeyEvaluate(Expression, KeyType, Key);
  }
  std::vector<std::string> Evaluated;
  std::string Override;
  char OverrideType = 'C';
};

class IndexPaths : public TableTestBase {
 protected:
  void SetUp() override {
    DbfFixture f;
    f.Fields = {{"NAME", 'C', 10}, {"CITY", 'C', 10}};
    f.Add({"Cid", "Rome"});
    f.Add({"Ann", "Oslo"});
    f.Add({"Bob", "Bern"});
    f.Write(Base() + ".DBF");
    t = std::make_unique<KeyRecordingTable>(Base());
    t->TableOpen();
  }
  // Attaches one index per expression; true when they are real index files.
  bool Attach(const std::vector<std::string>& Expressions) {
    bool real = true;
    for (std::size_t i = 0; i < Expressions.size(); ++i) {
      auto index = std::make_unique<NdxIndex>();
      real = Ndx_Create(*index, dir.Path("ix" + std::to_string(i)), Expressions[i], 10, 'C') && real;
      index->KeyExpression = Expressions[i];
      t->IndexList[i] = std::move(index);
    }
    t->IndexActive = true;
    return real;
  }
  // Record numbers in the order of index Slot.
  std::vector<int32_t> Order(std::size_t Slot) {
    std::vector<int32_t> records;
    NdxIndex& x = static_cast<NdxIndex&>(*t->IndexList[Slot]);
    for (int32_t r = Ndx_Skip(x, TopRecord); !x.AtBoundary; r = Ndx_Skip(x, NextRecord)) records.push_back(r);
    return records;
  }
  std::unique_ptr<KeyRecordingTable> t;
};

TEST_F(IndexPaths, EveryAttachedIndexFollowsEachWrite) {
  const bool real = Attach({"NAME", "CITY"});
  t->IndexActive = false;  // the table is read in physical order to fill the indexes
  for (int32_t r = 1; r <= 3; ++r) {
    t->RecordGet(r);
    t->IndexActive = true;
    for (auto& slot : t->IndexList)
      if (slot) slot->KeyUpdate(t->IndexKey(*slot), r, -1);
    t->IndexActive = false;
  }
  t->IndexActive = true;
  t->Evaluated.clear();
  t->RecordBlank();
  t->FieldPutN(1, "Dee");
  t->FieldPutN(2, "Agra");
  t->RecordAppend();
  EXPECT_EQ(t->Evaluated, (std::vector<std::string>{"NAME", "CITY"}));
  t->Evaluated.clear();
  t->RecordGet(1);
  t->FieldPutN(2, "Zug");
  t->RecordPut(1);
  // Reading record 1 positions the master by the record's key; the rewrite
  // positions the other index by the stored (old) key; then both take the
  // new keys.
  EXPECT_EQ(t->Evaluated, (std::vector<std::string>{"NAME", "CITY", "NAME", "CITY"}));
  if (real) {
    EXPECT_EQ(Order(0), (std::vector<int32_t>{2, 3, 1, 4}));  // Ann Bob Cid Dee
    EXPECT_EQ(Order(1), (std::vector<int32_t>{4, 3, 2, 1}));  // Agra Bern Oslo Zug
  }
}

TEST_F(IndexPaths, NavigationRunsThroughTheMasterOnly) {
  const bool real = Attach({"NAME", "CITY"});
  if (!real) {
    // The stand-in index has no entries: every move runs past its end, and a
    // record without an entry is neither read nor reported.
    t->RecordGet(TopRecord);
    EXPECT_TRUE(t->AtEnd);
    EXPECT_EQ(t->RecordNumber, 0);
    t->RecordGet(2);
    EXPECT_EQ(t->RecordNumber, 0);
    EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
    return;
  }
  for (int32_t r = 1; r <= 3; ++r) {
    t->IndexActive = false;
    t->RecordGet(r);
    t->IndexActive = true;
    for (auto& slot : t->IndexList)
      if (slot) slot->KeyUpdate(t->IndexKey(*slot), r, -1);
  }
  std::vector<int32_t> seen;
  for (t->RecordGet(TopRecord); !t->AtEnd; t->RecordGet(NextRecord)) seen.push_back(t->RecordNumber);
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 1}));
  t->RecordGet(PrevRecord);
  t->RecordGet(TopRecord);
  t->RecordGet(PrevRecord);
  EXPECT_TRUE(t->AtEnd);  // unlike physical order, before the first entry is an end
}

TEST_F(IndexPaths, DateKeysOfANumericIndexBecomeDayNumbers) {
  NdxIndex numeric, character;
  PutLE16(numeric.Header + 16, 1);
  t->Override = "20000101";
  t->OverrideType = 'D';
  EXPECT_EQ(t->IndexKey(numeric), "2451545");
  EXPECT_EQ(t->IndexKey(character), "20000101");
  t->Override = "        ";
  EXPECT_EQ(t->IndexKey(numeric), "-1");
  t->OverrideType = 'N';
  EXPECT_EQ(t->IndexKey(numeric), "        ");
}

TEST_F(IndexPaths, CloseAndPackReleaseEveryIndex) {
  Attach({"NAME", "CITY"});
  t->TablePack();
  EXPECT_FALSE(t->IndexActive);
  EXPECT_EQ(t->IndexList[0], nullptr);
  EXPECT_EQ(t->IndexList[1], nullptr);
  Attach({"NAME"});
  t->TableClose();
  EXPECT_FALSE(t->IndexActive);
  EXPECT_EQ(t->IndexList[0], nullptr);
}

// Linux paths are longer than the 64 characters of a DOS path: an index deep
// in folders is the file named, never a cut name beside it.
TEST_F(IndexPaths, AnIndexBehindALongPathIsTheFileNamed) {
  const std::string deep = dir.Path(std::string(70, 'd'));
  ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  const std::string name = deep + "/NAMES";
  t->IndexOn(name, "NAME");
  ASSERT_TRUE(t->IndexActive) << errors.Describe();
  EXPECT_EQ(t->IndexList[0]->FileName(), name + ".NDX");
  t->IndexCloseAll();
  t->IndexAttach(name);
  ASSERT_TRUE(t->IndexActive) << errors.Describe();
  EXPECT_EQ(Order(0), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

}  // namespace
