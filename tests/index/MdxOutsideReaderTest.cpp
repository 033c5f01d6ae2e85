// Perl's XBase::Index reads the MDX files the program writes: three tags of
// three levels, after a few hundred random inserts, key replacements and
// removals and again after one tag is built anew in place, give the keys
// and records, in order, that a fresh build of the same entries gives.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "MdxTestSupport.h"
#include "index/MdxKey.h"
#include "support/ErrorCapture.h"
#include "support/OutsideReaders.h"

using namespace mdxtest;

namespace {

const std::string Reader = std::string(ROVANA_SOURCE_DIR) + "/tests/support/mdx_outside_reader.pl";

// Perl loads the module and runs the trivial program 1, so the exit status is 0 only when both
// Perl and the module are there; the output is thrown away.
bool ReaderAvailable() { return std::system("/usr/bin/perl -MXBase::Index -e 1 >/dev/null 2>&1") == 0; }

std::string Hex(const std::string& Bytes) {
  static const char* digits = "0123456789abcdef";
  std::string h;
  for (unsigned char c : Bytes) h += std::string{digits[c >> 4], digits[c & 15]};
  return h;
}

// (record, key in hexadecimal) in the reader's order.
std::vector<std::pair<int32_t, std::string>> Read(const std::string& File, const std::string& Tag) {
  return OutsideReaders::IndexEntries("/usr/bin/perl '" + Reader + "' '" + File + "' " + Tag);
}

// The values of one record. Pay counts hundredths, and Day is only a number from which KeyOf makes
// a date.
struct Row {
  std::string Name;
  long Pay;
  int Day;
};

const char* Tags[] = {"NAME", "PAY", "BORN"};

std::string KeyOf(const std::string& Tag, const Row& R) {
  if (Tag == "NAME") return R.Name;
  if (Tag == "PAY") return MdxNumberKey(Cents(R.Pay));
  // Day picks year, month and day by three remainders: 4999 gives 19000101 + 990000 + 700 + 15 =
  // 19990816. Months stay in 1 to 12 and days in 1 to 28, so the result is a real date as long as
  // Day is not negative.
  return MdxDateKey(std::to_string(19000101 + R.Day % 100 * 10000 + R.Day % 12 * 100 + R.Day % 28));
}

// Builds the three tags of Rows into the open file F.
void BuildAll(MdxFile& F, const std::map<int32_t, Row>& Rows, const std::string& Only = "") {
  for (const char* tag : Tags) {
    if (!Only.empty() && Only != tag) continue;
    const char type = std::string(tag) == "NAME" ? 'C' : (std::string(tag) == "PAY" ? 'N' : 'D');
    TagInfo info{tag, tag, "", std::string(tag) == "PAY", false, false, type, 30, ""};
    std::unique_ptr<IndexBuilder> b = F.BuildTag(info, static_cast<int64_t>(Rows.size()));
    ASSERT_TRUE(b);
    // Rows come in record order, not key order, so the builder has to sort them. A failed ASSERT
    // leaves only this function; the calling test goes on.
    for (const auto& [r, row] : Rows) ASSERT_TRUE(b->Add(KeyOf(tag, row), r));
    ASSERT_TRUE(b->Finish());
  }
}

TEST(MdxOutsideReader, ReadsTheTagsAfterEditsAndAfterABuildAsAFreshBuild) {
  if (!ReaderAvailable()) GTEST_SKIP() << "Perl's XBase::Index is not installed";
  TempDir dir;
  ErrorCapture errors;
  const std::string path = dir.Path("PEOPLE.MDX"), fresh = dir.Path("FRESH.MDX");
  std::mt19937 rng(21);
  const auto row = [&] {
    // 1500 records share at most 700 names, so equal keys are certain and their order by record is
    // tested too.
    return Row{Padded("P" + std::to_string(rng() % 700), 30), static_cast<long>(rng() % 200001) - 100000,
               static_cast<int>(rng() % 5000)};
  };
  std::map<int32_t, Row> rows;
  for (int32_t r = 1; r <= 1500; ++r) rows[r] = row();
  {
    MdxFile f;
    ASSERT_TRUE(f.Create(path, "PEOPLE"));
    BuildAll(f, rows);
  }
  {
    MdxFile f;
    ASSERT_TRUE(f.Open(path));
    // Declared after f, so the tags are destroyed before the file they were opened from.
    std::map<std::string, std::unique_ptr<TableIndex>> x;
    for (const char* tag : Tags) x[tag] = f.OpenTag(tag);
    int32_t next = 1501;
    for (int step = 0; step < 400; ++step) {
      const int what = static_cast<int>(rng() % 3);
      if (what == 0) {
        rows[next] = row();
        for (const char* tag : Tags) x[tag]->KeyUpdate(KeyOf(tag, rows[next]), next, 0);
        ++next;
        continue;
      }
      auto it = rows.begin();
      std::advance(it, static_cast<long>(rng() % rows.size()));
      // The old key is needed to find the entry, so each tag is placed on it before the row
      // changes; replacement and removal below both act on that current entry.
      for (const char* tag : Tags) ASSERT_TRUE(x[tag]->GotoRecord(it->first, KeyOf(tag, it->second)));
      if (what == 1) {
        it->second = row();
        for (const char* tag : Tags) x[tag]->KeyUpdate(KeyOf(tag, it->second), it->first, it->first);
      } else {
        for (const char* tag : Tags) ASSERT_TRUE(x[tag]->RemoveCurrent());
        rows.erase(it);
      }
    }
    for (const std::string& fault : PageFaults(f)) ADD_FAILURE() << fault;
  }
  {
    MdxFile f;
    ASSERT_TRUE(f.Create(fresh, "PEOPLE"));
    BuildAll(f, rows);
  }
  const MdxFileWalk w = MdxWalkFile(path);
  EXPECT_GE(w.Tags.at("NAME").Depth, 3);
  for (const char* tag : Tags) {
    const auto expected = Read(fresh, tag);
    // Checked first, as two reads that both came back empty would compare equal.
    ASSERT_EQ(expected.size(), rows.size()) << tag;
    EXPECT_EQ(Read(path, tag), expected) << tag;
  }
  // The keys are the ones the rows give, in the tags' orders.
  const auto names = Read(path, "NAME");
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i].second, Hex(rows[names[i].first].Name)) << i;
  {
    MdxFile f;
    ASSERT_TRUE(f.Open(path));
    // PAY is built over its existing self from the same rows, so all three tags must still read as
    // in the fresh file; NAME and BORN show that the build left its neighbours alone.
    BuildAll(f, rows, "PAY");
  }
  for (const char* tag : Tags) EXPECT_EQ(Read(path, tag), Read(fresh, tag)) << tag;
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

}  // namespace
