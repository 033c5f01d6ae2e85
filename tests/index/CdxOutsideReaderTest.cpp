// Perl's XBase::Index reads the tags of CDX files this engine built and
// then edited: the same keys and records as a fresh build of the same
// entries (character keys come back without their trailing blanks, numbers
// decoded from the ordered doubles).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "index/CdxFile.h"
#include "support/CdxImage.h"
#include "support/ErrorCapture.h"
#include "support/IndexOutsideReader.h"
#include "support/OutsideReaders.h"
#include "support/TempDir.h"

namespace {

// Builds a text tag and a number tag in one CDX file, edits both in place, and keeps in two sets
// the entries they should then hold. The sets feed a second, fresh file. Both files are closed and
// read twice, by the test's page walker CdxWalkNamed and by the Perl script run as a separate
// process, and all the results must agree.
const std::string Reader = std::string(ROVANA_SOURCE_DIR) + "/tests/support/cdx_outside_reader.pl";

// (record, key text) in the reader's order.
std::vector<std::pair<int32_t, std::string>> RunReader(const std::string& File, const std::string& Tag, char Type) {
  return OutsideReaders::IndexEntries("/usr/bin/perl '" + Reader + "' '" + File + "' " + Tag + " " + std::string(1, Type));
}


// Since 5003 is prime, N from 1 to 5003 gives different keys and N + 5003 repeats the key of N.
// TextKey(1) is 7919 % 5003 = 2916, so P2916 padded with blanks to 12.
std::string TextKey(int N) {
  std::string k = "P" + std::to_string(N * 7919 % 5003);
  k.resize(12, ' ');
  return k;
}

TEST(CdxOutsideReader, ReadsEditedTagsAsAFreshBuildOfTheSameEntries) {
  if (!IndexReaderAvailable()) GTEST_SKIP() << "XBase::Index is not installed";
  TempDir dir;
  ErrorCapture errors;
  const std::string path = dir.Path("EDITED.CDX");
  const std::string freshPath = dir.Path("FRESH.CDX");
  std::set<std::pair<std::string, int32_t>> names, numbers;
  {
    CdxFile file;
    ASSERT_TRUE(file.Create(path));
    TagInfo name;
    name.Name = "NAME";
    name.Expression = "NAME";
    name.KeyLength = 12;
    auto b = file.BuildTag(name, 3000);
    for (int i = 1; i <= 3000; ++i) {
      ASSERT_TRUE(b->Add(TextKey(i), i));
      names.emplace(TextKey(i), i);
    }
    ASSERT_TRUE(b->Finish());
    TagInfo age = name;
    age.Name = "AGE";
    age.Expression = "AGE";
    age.KeyType = 'N';
    age.KeyLength = 8;
    auto c = file.BuildTag(age, 3000);
    for (int i = 1; i <= 3000; ++i) {
      // Only 211 values, from -100.25 to 109.75, serve 3000 records, so 14 or 15 records share
      // each key and the order among equal keys counts.
      const std::string key = CdxTestDouble(i % 211 - 100.25);
      ASSERT_TRUE(c->Add(key, i));
      numbers.emplace(key, i);
    }
    ASSERT_TRUE(c->Finish());
    // Edits: replacements, removals and appended records in both tags.
    auto n = file.OpenTag("NAME");
    auto a = file.OpenTag("AGE");
    ASSERT_TRUE(n && a);
    for (int i = 1; i <= 600; ++i) {
      // 37 shares no factor with 3000, so the 600 steps reach 600 different records, each still
      // under the key it was built with.
      const int record = i * 37 % 3000 + 1;
      const std::string oldName = TextKey(record);
      if (!names.count({oldName, record})) continue;
      ASSERT_TRUE(n->GotoRecord(record, oldName));
      names.erase({oldName, record});
      if (i % 3 == 0) {
        ASSERT_TRUE(n->RemoveCurrent());
      } else {
        // Records above 1006 take a key built for another record: 1037 gets TextKey(10037), which
        // is TextKey(31), as the two differ by 2 * 5003.
        const std::string now = TextKey(record + 9000);
        n->KeyUpdate(now, record, record);
        names.emplace(now, record);
      }
      const std::string number = CdxTestDouble(i * 1.5 - 400);
      // The -1 means that no old record is replaced: this adds an entry.
      a->KeyUpdate(number, 3000 + i, -1);
      numbers.emplace(number, 3000 + i);
    }
    ASSERT_FALSE(n->Damaged || a->Damaged) << errors.Describe();
    file.Close();
  }
  {
    CdxFile fresh;
    ASSERT_TRUE(fresh.Create(freshPath));
    for (const auto& [tag, entries] : {std::pair{"NAME", &names}, std::pair{"AGE", &numbers}}) {
      TagInfo info;
      info.Name = tag;
      info.Expression = tag;
      info.KeyLength = std::string(tag) == "NAME" ? 12 : 8;
      info.KeyType = std::string(tag) == "NAME" ? 'C' : 'N';
      auto b = fresh.BuildTag(info, static_cast<int64_t>(entries->size()));
      // The set is ordered by key bytes, then by record, so this build gets sorted entries where
      // the first got unsorted ones.
      for (const auto& [key, record] : *entries) ASSERT_TRUE(b->Add(key, record));
      ASSERT_TRUE(b->Finish());
    }
    fresh.Close();
  }
  const std::string edited = ReadFileBytes(path), built = ReadFileBytes(freshPath);
  for (const char* tag : {"NAME", "AGE"}) {
    SCOPED_TRACE(tag);
    const bool numeric = std::string(tag) == "AGE";
    const CdxWalk kept = CdxWalkNamed(edited, tag, numeric);
    const CdxWalk fresh = CdxWalkNamed(built, tag, numeric);
    for (const std::string& f : kept.Faults) ADD_FAILURE() << f;
    ASSERT_EQ(kept.Keys, fresh.Keys);
    const auto read = RunReader(path, tag, numeric ? 'N' : 'C');
    const auto readFresh = RunReader(freshPath, tag, numeric ? 'N' : 'C');
    ASSERT_EQ(read.size(), kept.Keys.size());
    EXPECT_EQ(read, readFresh);
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].first, kept.Keys[i].second) << i;
      if (numeric) {
        // The values are multiples of a quarter, which doubles hold exactly, so equality is a fair
        // test.
        EXPECT_EQ(std::stod(read[i].second), CdxKeyDouble(kept.Keys[i].first)) << i;
      } else {
        std::string key = kept.Keys[i].first;
        while (!key.empty() && key.back() == ' ') key.pop_back();
        EXPECT_EQ(read[i].second, HexOfBytes(key)) << i;
      }
    }
  }
}

}  // namespace
