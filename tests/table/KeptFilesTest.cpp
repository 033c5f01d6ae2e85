// Single index files that hold only some records (a unique NTX or IDX, an
// IDX with a FOR clause, of both forms) and descending NTX files, laid out by
// the tests' own writers and attached: every write keeps them by their rules
// (FOR in and out, the unique holder changed and leaving, appends, deletion
// marks), Pack and a structure change build them anew keeping their flags,
// and each time the file holds what a fresh build with those flags holds
// (Perl's XBase::Index reads the same, where it reads the format). The check
// finds an entry the rules leave out; a FOR condition the table cannot
// compute leaves the table read-only.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "IndexTestTable.h"
#include "support/CdxImage.h"
#include "support/IdxImage.h"
#include "support/IndexOutsideReader.h"
#include "support/NtxImage.h"
#include "table/RecordBatch.h"
#include "table/TableCheck.h"
#include "table/TableRestructure.h"

namespace {

using Keys = std::vector<std::pair<std::string, int32_t>>;  // (key, record), ascending

enum class Form { Ntx, Idx, CompactIdx };

struct Case {
  const char* What;
  Form Format;
  std::string Condition;  // FOR
  bool Unique = false;
  bool Descending = false;
};

const Case Cases[] = {
    {"unique NTX", Form::Ntx, "", true, false},
    {"descending NTX", Form::Ntx, "", false, true},
    {"unique descending NTX", Form::Ntx, "", true, true},
    {"unique IDX", Form::Idx, "", true},
    {"FOR IDX", Form::Idx, "SALARY > 0 .AND. .NOT. DELETED()", false},
    {"unique FOR IDX", Form::Idx, "SALARY > 0", true},
    {"unique compact IDX", Form::CompactIdx, "", true},
    {"FOR compact IDX", Form::CompactIdx, "SALARY > 0 .AND. .NOT. DELETED()", false},
    {"unique FOR compact IDX", Form::CompactIdx, "SALARY > 0", true},
};

std::string Padded(const std::string& Name) { return (Name + std::string(10, ' ')).substr(0, 10); }

class KeptFiles : public IndexTableTest {
 protected:
  std::string Extension(const Case& C) const { return C.Format == Form::Ntx ? ".NTX" : ".IDX"; }

  // The keys of NAME the rules keep, from the rows made (the deletion marks
  // of MakeRows with DeletedEvery 5).
  Keys Model(const Case& C) const {
    Keys keys;
    std::map<std::string, bool> seen;
    for (std::size_t i = 0; i < RowsMade.size(); ++i) {
      const int n = static_cast<int>(i + 1);
      const bool live = n % 5 != 3 || C.Condition.find("DELETED") == std::string::npos;
      if (!C.Condition.empty() && !(std::stod(RowsMade[i].Salary) > 0 && live)) continue;
      if (C.Unique && seen[RowsMade[i].Name]) continue;
      seen[RowsMade[i].Name] = true;
      keys.emplace_back(Padded(RowsMade[i].Name), n);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  // File of C holding Entries, laid out by the format's test writer.
  void Lay(const Case& C, const std::string& File, const Keys& Entries) {
    std::vector<uint8_t> bytes;
    if (C.Format == Form::Ntx) {
      NtxImageShape shape;
      shape.MaxItem = 10;  // two levels
      shape.Unique = C.Unique;
      shape.Descending = C.Descending;
      bytes = NtxImage(shape, Entries);
    } else if (C.Format == Form::Idx) {
      IdxImageShape shape;
      shape.MostEntries = 4;
      shape.Options = static_cast<uint8_t>((C.Unique ? 0x01 : 0) | (C.Condition.empty() ? 0 : 0x08));
      shape.Condition = C.Condition;
      bytes = IdxImage(shape, Entries);
    } else {
      CdxImageTag tag;
      tag.Condition = C.Condition;
      tag.Options = C.Unique ? 0x01 : 0;
      tag.LeafKeys = 5;
      tag.Keys = Entries;
      bytes = IdxImage(tag);
    }
    WriteFileBytes(File, std::string(bytes.begin(), bytes.end()));
  }

  // The entries of File as the test's walker reads them, its faults failed.
  Keys Walk(const Case& C, const std::string& File, const std::string& Step) {
    std::vector<std::string> faults;
    Keys keys;
    if (C.Format == Form::Ntx) {
      const NtxWalk w = NtxWalkFile(File);
      keys = w.Keys;
      faults = w.Faults;
    } else if (C.Format == Form::Idx) {
      const IdxWalk w = IdxWalkFile(File);
      keys = w.Keys;
      faults = w.Faults;
    } else {
      const CdxWalk w = CdxWalkTag(ReadFileBytes(File), 0, false);
      keys = w.Keys;
      faults = w.Faults;
    }
    for (const std::string& f : faults) ADD_FAILURE() << Step << ": " << f;
    return keys;
  }

  // The flags and the FOR text File's header holds are C's.
  void ExpectRules(const Case& C, const std::string& File, const std::string& Step) {
    const std::string b = ReadFileBytes(File);
    ASSERT_GE(b.size(), 1024u) << Step;
    const auto at = [&](std::size_t I) { return static_cast<uint8_t>(b[I]); };
    if (C.Format == Form::Ntx) {
      EXPECT_EQ(at(278), C.Unique ? 1 : 0) << Step;
      EXPECT_EQ(at(279), C.Descending ? 1 : 0) << Step;
    } else if (C.Format == Form::Idx) {
      EXPECT_EQ(at(14), (C.Unique ? 0x01 : 0) | (C.Condition.empty() ? 0 : 0x08)) << Step;
      EXPECT_EQ(std::string(b.c_str() + 236), C.Condition) << Step;
    } else {
      const CdxWalk w = CdxWalkTag(b, 0, false);
      EXPECT_EQ(w.Options & 0x29, 0x20 | (C.Unique ? 0x01 : 0) | (C.Condition.empty() ? 0 : 0x08)) << Step;
      EXPECT_EQ(w.Condition, C.Condition) << Step;
    }
  }

  // File holds what a fresh build of NAME with C's rules holds (an empty file
  // of those rules laid, then built over: the build keeps them), and what
  // Perl's reader sees in it is the same.
  void ExpectAsFreshBuild(const Case& C, const std::string& File, const std::string& Step) {
    const std::string fresh = Base("fresh") + Extension(C);
    Lay(C, fresh, {});
    {
      auto other = std::make_unique<ProgressTable>(Base());
      other->TableOpen();
      other->IndexOn(fresh, "NAME");
      ASSERT_NE(other->IndexList[0], nullptr) << Step << ": " << errors.Describe();
      other->TableClose();
    }
    ExpectRules(C, fresh, Step + " (fresh build)");
    ExpectRules(C, File, Step);
    const Keys built = Walk(C, fresh, Step + " (fresh build)");
    const Keys kept = Walk(C, File, Step);
    EXPECT_EQ(kept, built) << Step;
    if (C.Format == Form::CompactIdx || !IndexReaderAvailable()) return;
    // The reader ignores the descending flag: it reads the tree's order.
    const auto read = IndexReaderEntries(File, 'C');
    ASSERT_EQ(read.size(), kept.size()) << Step;
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].first, kept[i].second) << Step << " entry " << i;
      EXPECT_EQ(read[i].second, HexOfBytes(kept[i].first)) << Step << " entry " << i;
    }
  }

  std::string CheckText(const std::string& File) {
    std::string all;
    for (const std::string& l : IndexCheck(*t, File)) all += l + "\n";
    return all;
  }

  // The records of the table's navigation are the file's, in its order.
  void ExpectNavigation(const Case& C, const std::string& File, const std::string& Step) {
    std::vector<int32_t> order = Navigation();
    const Keys held = Walk(C, File, Step);
    std::vector<int32_t> records;
    for (const auto& k : held) records.push_back(k.second);
    if (C.Descending) std::reverse(records.begin(), records.end());
    // The walk stands for the file on disk: the pages written with each update.
    EXPECT_EQ(order, records) << Step;
  }

  // The lowest record of a name that at least one other record has, and
  // that the FOR condition (SALARY > 0) keeps; 0 when none is.
  int32_t SharedHolder() {
    std::map<std::string, std::vector<int32_t>> byName;
    for (int32_t n = 1; n <= t->RecordCount; ++n) {
      t->RecordGet(n);
      if (t->NumberGetN(4) > 0) byName[t->FieldGetN(1)].push_back(n);
    }
    for (const auto& [name, records] : byName)
      if (records.size() >= 2) return records.front();
    return 0;
  }
};

TEST_F(KeptFiles, FilesOfTheTestsWritersAreKeptByTheirRulesThroughEveryWrite) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    RowsMade.clear();
    MakeRows(60, 5);
    const std::string file = Base("KEPT") + Extension(c);
    Lay(c, file, Model(c));
    errors.Errors.clear();
    t->IndexAttachFile(file);
    ASSERT_NE(t->IndexList[0], nullptr) << errors.Describe();
    EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
    EXPECT_FALSE(t->ReadOnly);
    ExpectNavigation(c, file, "as laid");
    EXPECT_EQ(CheckText(file), "") << "as laid";
    t->IndexAttachFile(file);

    // The holder of a shared name: its key changed (the next record of the
    // name takes its place), back again (it takes the place back), moved out
    // of the FOR condition and in again.
    const int32_t holder = SharedHolder();
    ASSERT_GT(holder, 0);
    t->RecordGet(holder);
    const std::string name = t->FieldGetN(1);
    t->FieldPutN(1, "ZZ");
    t->RecordPut(holder);
    t->TableClose();
    ExpectAsFreshBuild(c, file, "the holder's key changed");
    t->TableOpen();
    t->IndexAttachFile(file);
    t->RecordGet(holder);
    t->FieldPutN(1, name);
    t->RecordPut(holder);
    t->RecordGet(holder);
    t->NumberPutN(4, -1);
    t->RecordPut(holder);
    t->TableClose();
    ExpectAsFreshBuild(c, file, "the holder back, then out of the FOR condition");
    t->TableOpen();
    t->IndexAttachFile(file);
    t->RecordGet(holder);
    t->NumberPutN(4, 5);
    t->RecordDelete();  // in again, with its deletion mark
    ASSERT_TRUE(WriteSteps());
    // An import's batch: copies of records 1 to 4 (their names held already).
    std::vector<uint8_t> batch;
    for (int32_t n = 1; n <= 4; ++n) {
      t->RecordGet(n);
      batch.insert(batch.end(), t->RecordBuffer.begin(), t->RecordBuffer.end());
    }
    ASSERT_TRUE(RecordsAppend(*t, batch.data(), 4)) << errors.Describe();
    ExpectNavigation(c, file, "after the writes");
    t->TableClose();
    ExpectAsFreshBuild(c, file, "after the writes");
    t->TableOpen();
    EXPECT_EQ(CheckText(file), "") << "after the writes";

    // Pack and a structure change build it anew with its rules.
    t->IndexAttachFile(file);
    ASSERT_TRUE(t->TablePack({{file, "NAME"}}));
    t->TableClose();
    ExpectAsFreshBuild(c, file, "after Pack");
    t->TableOpen();
    t->IndexAttachFile(file);
    TableStructure s = StructureOf(*t);
    s[1].Length = 12;  // CITY widened
    ASSERT_TRUE(TableRestructure(*t, s).Done);
    ASSERT_NE(t->IndexList[0], nullptr);
    t->TableClose();
    ExpectAsFreshBuild(c, file, "after the structure change");
    t->TableOpen();
    EXPECT_EQ(CheckText(file), "") << "after the structure change";
    t->TableClose();
  }
}

TEST_F(KeptFiles, CheckFindsAnEntryTheRulesLeaveOut) {
  for (const Case& c : Cases) {
    if (!c.Unique && c.Condition.empty()) continue;
    SCOPED_TRACE(c.What);
    RowsMade.clear();
    MakeRows(30, 5);
    const std::string file = Base("KEPT") + Extension(c);
    Keys keys = Model(c);
    // A record the rules leave out: a second record of a name (unique), one
    // whose SALARY is not above 0 (FOR).
    int32_t extra = 0;
    for (std::size_t i = 0; i < RowsMade.size() && extra == 0; ++i) {
      const auto n = static_cast<int32_t>(i + 1);
      if (std::none_of(keys.begin(), keys.end(), [&](const auto& K) { return K.second == n; })) extra = n;
    }
    ASSERT_GT(extra, 0);
    keys.emplace_back(Padded(RowsMade[static_cast<std::size_t>(extra - 1)].Name), extra);
    std::sort(keys.begin(), keys.end());
    Lay(c, file, keys);
    const std::string found = CheckText(file);
    const std::string why = c.Condition.empty() ? "an earlier record of its key" : "its FOR condition";
    EXPECT_NE(found.find("record " + std::to_string(extra) + " has an entry, but " + why), std::string::npos) << found;
    t->TableClose();
  }
}

TEST_F(KeptFiles, AForConditionTheTableCannotComputeLeavesItReadOnly) {
  const Case c{"FOR IDX", Form::Idx, "NOSUCH > 1", false};
  MakeRows(10);
  const std::string file = Base("KEPT.IDX");
  Lay(c, file, {});
  errors.Errors.clear();
  t->IndexAttachFile(file);
  ASSERT_NE(t->IndexList[0], nullptr);
  EXPECT_TRUE(t->ReadOnly);
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_NE(errors.Errors[0].Text.find("KEPT.IDX cannot be kept: FOR NOSUCH > 1"), std::string::npos)
      << errors.Describe();
  // A write is refused, saying so, and nothing reaches the file.
  const std::string before = ReadFileBytes(file);
  errors.Errors.clear();
  t->RecordGet(1);
  t->FieldPutN(1, "X");
  t->RecordPut(1);
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_NE(errors.Errors[0].Text.find("cannot be kept"), std::string::npos) << errors.Describe();
  EXPECT_EQ(errors.Errors[0].Text.find("--repair"), std::string::npos) << errors.Describe();
  EXPECT_EQ(ReadFileBytes(file), before);
  EXPECT_NE(CheckText(file).find("FOR NOSUCH > 1"), std::string::npos);
}

}  // namespace
