// Random appends and rewrites, checked after every step against a sorted
// model of the entries and with the integrity check.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "index/NdxIndex.h"
#include "support/NdxCheck.h"
#include "support/ErrorCapture.h"
#include "support/NdxImage.h"
#include "support/TempDir.h"
#include "util/Bytes.h"

namespace {

// Drives an index with a reproducible random sequence and keeps a plain sorted list of the same
// entries beside it. For each step a key text is drawn, prepared by the index itself and put into
// the list, and the same change is made through Ndx_KeyUpdate. ExpectModel then reads the file
// from disk and compares it with the list, entry by entry. One test mixes appends with rewrites
// and also checks the current position; the other only appends, in record order, and compares at
// intervals.
struct RandomCase {
  const char* Name;
  char Letter;
  int16_t KeyLength;
  int Steps;
  uint32_t Seed;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.Name; }

class NdxRandom : public ::testing::TestWithParam<RandomCase> {
 protected:
  // A key text: few distinct values, so that equal keys are common.
  std::string KeyText() {
    const RandomCase& c = GetParam();
    if (c.Letter == 'C') {
      std::string s;
      const int n = 1 + static_cast<int>(rng() % 3);
      // One to three letters out of five give at most 5 + 25 + 125 = 155 different keys. The byte
      // 0x90 shows up a comparison that treats characters as signed.
      for (int i = 0; i < n; ++i) s += static_cast<char>("ABCx\x90"[rng() % 5]);
      return s;
    }
    if (c.Letter == 'D') {
      const int v = static_cast<int>(rng() % 60);
      return v == 0 ? "-1" : std::to_string(2448000 + v);
    }
    // Whole numbers from -40 to 39 in three spellings: "7" and "7.0" are the same key, and "
    // 7.50" lies between 7 and 8.
    const int v = static_cast<int>(rng() % 80) - 40;
    switch (rng() % 3) {
      case 0: return std::to_string(v);
      case 1: return "  " + std::to_string(v) + ".50";
      default: return std::to_string(v) + ".0";
    }
  }
  // Uses the key length and type of the open index, so the index must be created first.
  std::string Prepared(const std::string& Text) { return Ndx_KeyPrepare(X(), Text); }
  int Compare(const std::string& A, const std::string& B) {
    // Doubles stored in little-endian order do not sort by their bytes, so numeric keys are
    // compared by value. Character keys are filled to one length, which lets memcmp run over
    // A.size() bytes of both.
    if (GetParam().Letter != 'C') {
      const double a = NdxKeyValue(A), b = NdxKeyValue(B);
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    return std::memcmp(A.data(), B.data(), A.size());
  }
  // A new entry goes after every entry with a key not greater.
  void ModelInsert(const std::string& Key, int32_t Record) {
    // Searching from the end puts a new entry behind its equals: B added to A, B, B, C stops at
    // index 3, just before C.
    std::size_t i = model.size();
    while (i > 0 && Compare(model[i - 1].Key, Key) > 0) --i;
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(i), NdxCheckEntry{Key, Record});
  }
  // A record has at most one entry in the model, so the first match is the only one.
  void ModelRemove(int32_t Record) {
    for (std::size_t i = 0; i < model.size(); ++i)
      if (model[i].Record == Record) {
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  std::string ModelKey(int32_t Record) {
    for (const auto& e : model)
      if (e.Record == Record) return e.Key;
    return {};
  }
  void ExpectModel(const std::string& Step) {
    // The check opens the file by name while the index still has it open, so each update must have
    // reached the file by the time it returns.
    const auto check = NdxCheck(dir.Path("I.NDX"), records);
    ASSERT_EQ(check.Problems, "") << Step;
    ASSERT_EQ(check.Entries.size(), model.size()) << Step;
    for (std::size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(check.Entries[i].Record, model[i].Record) << Step << " entry " << i;
      ASSERT_EQ(check.Entries[i].Key, model[i].Key) << Step << " entry " << i;
    }
  }
  NdxIndex& X() { return *ix; }
  void TearDown() override { Ndx_Close(X()); }

  TempDir dir;
  std::unique_ptr<NdxIndex> ix = std::make_unique<NdxIndex>();
  // A fixed seed for each case makes a failing step number repeatable.
  std::mt19937 rng{GetParam().Seed};
  std::vector<NdxCheckEntry> model;
  int32_t records = 0;
};

TEST_P(NdxRandom, AppendsAndRewritesMatchTheModel) {
  const RandomCase& c = GetParam();
  ASSERT_TRUE(Ndx_Create(X(), dir.Path("I"), "F", c.KeyLength, c.Letter));
  for (int step = 1; step <= c.Steps; ++step) {
    const std::string text = KeyText();
    const std::string key = Prepared(text);
    const bool rewrite = records > 0 && rng() % 3 == 0;
    // Appends number the records 1, 2, 3 and so on without gaps, so a draw from 1 to records names
    // an existing entry.
    const int32_t record = rewrite ? 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(records)) : ++records;
    if (rewrite) {
      // As the table does: position on the record, then update.
      ASSERT_TRUE(rng() % 2 ? Ndx_GotoRecord(X(), record) : Ndx_GotoRecord(X(), record, text));
      // A rewrite with an unchanged key must leave the entry where it is. Removing and inserting
      // it again would move it behind its equals and change the expected order.
      if (ModelKey(record) != key) {
        ModelRemove(record);
        ModelInsert(key, record);
      }
      // The last argument is the record whose entry is replaced; an append passes 0 there.
      Ndx_KeyUpdate(X(), text, record, record);
    } else {
      ModelInsert(key, record);
      Ndx_KeyUpdate(X(), text, record, 0);
    }
    const std::string where = "step " + std::to_string(step) + " record " + std::to_string(record);
    ASSERT_EQ(X().CurrentRecord, record) << where;
    ExpectModel(where);
    // The position continues in key order from the record written.
    std::size_t at = 0;
    while (model[at].Record != record) ++at;
    const int32_t next = Ndx_Skip(X(), -1);
    // For the last entry in key order there is no successor, so the move must report the boundary
    // instead.
    if (at + 1 < model.size()) {
      ASSERT_EQ(next, model[at + 1].Record) << where;
    } else {
      ASSERT_TRUE(X().AtBoundary) << where;
    }
  }
}

TEST_P(NdxRandom, BuildOrderAppendsMatchTheModel) {
  const RandomCase& c = GetParam();
  ASSERT_TRUE(Ndx_Create(X(), dir.Path("I"), "F", c.KeyLength, c.Letter));
  for (int step = 1; step <= c.Steps; ++step) {
    const std::string text = KeyText();
    ModelInsert(Prepared(text), ++records);
    // -1 selects the build form of the update. Comparing the whole file after each append would be
    // slow, hence every 50 steps and once at the end.
    Ndx_KeyUpdate(X(), text, records, -1);
    if (step % 50 == 0 || step == c.Steps) ExpectModel("step " + std::to_string(step));
  }
}

// Keys of 100 bytes leave room for only 4 entries a page, so that case splits pages often and
// grows a deep tree with fewer steps.
INSTANTIATE_TEST_SUITE_P(Keys, NdxRandom,
                         ::testing::Values(RandomCase{"Character", 'C', 6, 2000, 1},
                                           RandomCase{"WideCharacter", 'C', 100, 1200, 2},
                                           RandomCase{"Numeric", 'N', 10, 2000, 3},
                                           RandomCase{"Date", 'D', 8, 2000, 4}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
