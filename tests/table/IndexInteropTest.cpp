// Indexes built and updated here, read by an outside reader: Perl's XBase
// (Debian's libdbd-xbase-perl) must see the same keys in the same order, and
// its searches must reach the entries ours reach.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "IndexTestTable.h"
#include "index/NdxKeySorter.h"

namespace {

const std::string Reader = std::string(ROVANA_SOURCE_DIR) + "/tests/support/ndx_outside_reader.pl";

bool ReaderAvailable() { return std::system("/usr/bin/perl -MXBase::Index -e 1 >/dev/null 2>&1") == 0; }

std::string Quote(const std::string& S) {
  std::string q = "'";
  for (char c : S) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct ReaderEntry {
  char Kind;  // 'E' an entry in order, 'F' the entry a search reached
  int32_t Record;
  std::string Key;  // hexadecimal bytes, or the number as %.17g
};

std::vector<ReaderEntry> RunReader(const std::string& Ndx, char Type, const std::vector<std::string>& Finds) {
  std::string command = "/usr/bin/perl " + Quote(Reader) + " " + Quote(Ndx) + " " + std::string(1, Type);
  for (const auto& f : Finds) command += " " + Quote(f);
  std::vector<ReaderEntry> out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) text.append(buffer, n);
  pclose(p);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    ReaderEntry e{};
    fields >> e.Kind >> e.Record >> e.Key;
    out.push_back(e);
  }
  return out;
}

std::string Hex(const std::string& Bytes) {
  static const char* digits = "0123456789abcdef";
  std::string h;
  for (unsigned char c : Bytes) {
    h += digits[c >> 4];
    h += digits[c & 15];
  }
  return h;
}

class IndexInterop : public IndexTableTest {
 protected:
  void SetUp() override {
    if (!ReaderAvailable()) GTEST_SKIP() << "Perl's XBase is not installed";
    std::mt19937 rng(11);
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 1500; ++r) {
      std::string name;
      for (int i = 0; i < 3; ++i) name += static_cast<char>('A' + rng() % 6);
      const std::string born = rng() % 10 == 0 ? "" : std::to_string(19500101 + 10000 * (rng() % 50) + rng() % 28);
      rows.push_back({name, "C" + std::to_string(rng() % 9), born, std::to_string(static_cast<int>(rng() % 4000) - 2000) + ".25"});
    }
    MakeTable(rows);
  }
  // The reader's entries against ours, and its searches against Ndx_Find.
  void ExpectSameAsReader(const std::string& Name, const std::vector<std::string>& Finds) {
    const auto ours = Check(Name);
    ASSERT_EQ(ours.Problems, "");
    ASSERT_GE(ours.Depth, 2);
    const char type = ours.KeyType == 0 ? 'C' : 'N';
    const auto theirs = RunReader(dir.Path(Name + ".NDX"), type, Finds);
    ASSERT_EQ(theirs.size(), ours.Entries.size() + Finds.size()) << Name;
    for (std::size_t i = 0; i < ours.Entries.size(); ++i) {
      ASSERT_EQ(theirs[i].Kind, 'E');
      ASSERT_EQ(theirs[i].Record, ours.Entries[i].Record) << Name << " entry " << i;
      if (type == 'C')
        ASSERT_EQ(theirs[i].Key, Hex(ours.Entries[i].Key)) << Name << " entry " << i;
      else
        ASSERT_EQ(std::stod(theirs[i].Key), NdxKeyValue(ours.Entries[i].Key)) << Name << " entry " << i;
    }
    NdxIndex x;
    ASSERT_TRUE(Ndx_Open(x, dir.Path(Name)));
    for (std::size_t i = 0; i < Finds.size(); ++i) {
      const ReaderEntry& f = theirs[ours.Entries.size() + i];
      ASSERT_EQ(f.Kind, 'F');
      // A search that finds nothing stops where the key belongs; the reader
      // gives the entry there (none behind the last key).
      int32_t found = Ndx_Find(x, Finds[i]);
      const PathLevel& leaf = x.Path[x.Depth];
      if (found == 0 && leaf.Position <= leaf.Count) found = NdxEntryRecord(x.CurrentEntry);
      EXPECT_EQ(f.Record, found) << Name << " " << Finds[i];
    }
    Ndx_Close(x);
  }
};

TEST_F(IndexInterop, OutsideReaderSeesTheKeysOfABuiltIndex) {
  t->IndexOn(Base("name"), "NAME");
  ExpectSameAsReader("name", {"AAA", "CDE", "FFF"});
  t->IndexOn(Base("pay"), "SALARY");
  ExpectSameAsReader("pay", {"-1999.75", "0.25", "1999.25"});
  t->IndexOn(Base("born"), "BORN");
  ExpectSameAsReader("born", {"-1", "2440000"});
  t->IndexOn(Base("nb"), "NAME+BORN");
  ExpectSameAsReader("nb", {});
  t->TableClose();
}

// Keys of the expression language: the reader sees the keys the functions
// give, and its searches on them reach ours.
TEST_F(IndexInterop, OutsideReaderSeesTheKeysOfFunctionIndexes) {
  t->IndexOn(Base("upper"), "UPPER(NAME)");
  ExpectSameAsReader("upper", {"AAA", "CDE", "FFF"});
  t->IndexOn(Base("lower"), "LOWER(NAME)+DTOS(BORN)");
  ExpectSameAsReader("lower", {"aab", "cde       1960", "fff"});
  t->IndexOn(Base("str"), "STR(SALARY,8,2)+CITY");
  ExpectSameAsReader("str", {"-1999.75", "    0.25"});
  t->TableClose();
}

// Built from runs spilled by the workers and merged in small pieces (leaves
// shared by two pieces): the outside reader sees the same file.
TEST_F(IndexInterop, OutsideReaderSeesTheKeysOfAnIndexBuiltInPieces) {
  const NdxSortLimits saved = NdxSortBounds();
  NdxSortBounds() = {4000, 3, 50, 8};
  t->IndexOn(Base("name"), "NAME");
  t->IndexOn(Base("pay"), "SALARY");
  NdxSortBounds() = saved;
  ExpectSameAsReader("name", {"AAA", "CDE", "FFF"});
  ExpectSameAsReader("pay", {"-1999.75", "0.25", "1999.25"});
  t->TableClose();
}

TEST_F(IndexInterop, OutsideReaderSeesTheKeysAfterUpdates) {
  t->IndexOn(Base("name"), "NAME");
  std::mt19937 rng(5);
  for (int i = 0; i < 400; ++i) {
    if (i % 2) {
      t->RecordBlank();
      t->FieldPutN(1, std::string(1, static_cast<char>('A' + rng() % 6)) + "ZZ");
      t->RecordAppend();
    } else {
      t->RecordGet(1 + static_cast<int32_t>(rng() % 1500));
      t->FieldPutN(1, "B" + std::to_string(rng() % 100));
      t->RecordPut(t->RecordNumber);
    }
  }
  ExpectSameAsReader("name", {"B5", "CZZ"});
  t->TableClose();
}

}  // namespace
