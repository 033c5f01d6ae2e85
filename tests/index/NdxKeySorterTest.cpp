// The sorter of the index build against std::stable_sort: character keys of
// several lengths with many equal keys, numeric keys with negative values,
// zeros of both signs and infinities, all given in a shuffled record order;
// in memory, and spilled in runs merged in several passes; sorted on worker
// threads and on the caller's alone; merged in pieces of every size; runs of
// character keys packed on the scratch files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "index/NdxKeySorter.h"
#include "support/TempDir.h"
#include "util/Bytes.h"

namespace {

struct Entry {
  std::string Key;
  int32_t Record;
};

// Sorts Entries with the given bounds; the entries handed out, in order.
// With Announced, the sorter is told the number of entries beforehand (runs
// that cannot all stay in memory then go to the files from the workers).
std::vector<Entry> Sorted(const std::vector<Entry>& Entries, int16_t KeyLength, bool Numeric, const NdxSortLimits& Limits,
                          std::size_t& Spilled, bool Announced = false) {
  TempDir dir;
  const NdxSortLimits saved = NdxSortBounds();
  NdxSortBounds() = Limits;
  std::vector<Entry> out;
  {
    NdxKeySorter sorter(KeyLength, Numeric, dir.Path("scratch"), Announced ? static_cast<int64_t>(Entries.size()) : 0);
    for (const Entry& e : Entries) EXPECT_TRUE(sorter.Add(reinterpret_cast<const uint8_t*>(e.Key.data()), e.Record));
    EXPECT_TRUE(sorter.Finish());
    // Each piece's work copies it, on the worker; the copies are taken in
    // order, each starting where the last ended.
    const std::size_t size = sorter.EntrySize();
    EXPECT_TRUE(sorter.Drain(
        [size](NdxSortedPiece& P) { P.Out.assign(P.Entries, P.Entries + P.Count * size); },
        [&](NdxSortedPiece& P) {
          EXPECT_EQ(P.Start, static_cast<int64_t>(out.size()));
          EXPECT_EQ(P.Out.size(), P.Count * size);
          for (std::size_t i = 0; i < P.Count; ++i) {
            const uint8_t* e = P.Out.data() + i * size;
            out.push_back({std::string(reinterpret_cast<const char*>(e), KeyLength), static_cast<int32_t>(GetLE32(e + KeyLength))});
          }
          return true;
        }));
    EXPECT_FALSE(sorter.Failed());
    Spilled = sorter.SpilledRuns();
  }
  EXPECT_FALSE(FileIsThere(dir.Path("scratch")));
  EXPECT_FALSE(FileIsThere(dir.Path("scratch.2")));
  NdxSortBounds() = saved;
  return out;
}

const std::vector<NdxSortLimits> EveryWay = {
    {},                                           // one run in memory, its pieces sorted apart
    {std::size_t{1} << 20, 64, 3, 7, 3},           // in memory, merged in pieces of a few entries
    {2000, 3, 50, 8},                             // spilled, merged in several passes
    {2000, 3, 50, 8, 0},                          // the same on the caller's thread alone
    {100, 2, 1, 1},                               // runs of one entry, pieces of one
    {6000, 64, 1 << 17, 256, 1},                  // spilled, one merge, one worker
};

void ExpectStableOrder(std::vector<Entry> Entries, int16_t KeyLength, bool Numeric,
                       const std::vector<NdxSortLimits>& Cases = EveryWay) {
  std::vector<Entry> expected = Entries;
  std::stable_sort(expected.begin(), expected.end(), [&](const Entry& A, const Entry& B) {
    if (Numeric) return GetLEDouble(reinterpret_cast<const uint8_t*>(A.Key.data())) <
                        GetLEDouble(reinterpret_cast<const uint8_t*>(B.Key.data()));
    return std::lexicographical_compare(A.Key.begin(), A.Key.end(), B.Key.begin(), B.Key.end(),
                                        [](char a, char b) { return static_cast<uint8_t>(a) < static_cast<uint8_t>(b); });
  });
  for (const NdxSortLimits& limits : Cases)
    for (const bool announced : {false, true}) {
      std::size_t spilled = 0;
      const std::vector<Entry> got = Sorted(Entries, KeyLength, Numeric, limits, spilled, announced);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].Record, expected[i].Record) << "entry " << i << " with runs of " << limits.RunBytes << (announced ? ", announced" : "");
        ASSERT_EQ(got[i].Key, expected[i].Key) << "entry " << i;
      }
      if (limits.RunBytes < 10000) {
        EXPECT_GT(spilled, limits.FanIn > 3 ? 1 : limits.FanIn) << "runs of " << limits.RunBytes;
      }
    }
}

TEST(NdxKeySorter, CharacterKeysComeOutInStableOrder) {
  std::mt19937 rng(1);
  for (const int16_t length : {1, 7, 8, 20, 24, 30, 100}) {
    std::vector<Entry> entries;
    for (int i = 0; i < 1500; ++i) {
      std::string key(static_cast<std::size_t>(length), ' ');
      for (auto& c : key)
        if (rng() % 3) c = static_cast<char>("AB\x81z"[rng() % 4]);
      entries.push_back({key, static_cast<int32_t>(rng() % 100000)});
    }
    ExpectStableOrder(entries, length, false);
  }
}

TEST(NdxKeySorter, NumericKeysComeOutInValueOrder) {
  std::mt19937 rng(2);
  const double values[] = {0.0, -0.0, 1.5, -1.5, 1e300, -1e300, HUGE_VAL, -HUGE_VAL, 7, -7, 1e-300};
  std::vector<Entry> entries;
  for (int i = 0; i < 1500; ++i) {
    std::string key(8, '\0');
    const double v = rng() % 2 ? values[rng() % 11] : static_cast<double>(static_cast<int>(rng() % 2000) - 1000) / 8;
    PutLEDouble(reinterpret_cast<uint8_t*>(key.data()), v);
    entries.push_back({key, static_cast<int32_t>(i * 7919 % 1500)});
  }
  ExpectStableOrder(entries, 8, true);
}

// Spilled runs of character keys go to the scratch files packed (the start
// an entry shares with the one before and its trailing blanks left out, a
// full key every PackEvery entries): keys sharing long starts, sharing
// nothing, all equal, all blank, and differing only in the bytes around the
// blanks come back whole, with blocks of one entry, of a few and of many,
// in many runs merged in passes and in one merge.
TEST(NdxKeySorter, PackedRunsComeBackWhole) {
  std::mt19937 rng(3);
  const int16_t length = 100;
  auto keys = [&](auto Make) {
    std::vector<Entry> entries;
    for (int i = 0; i < 1200; ++i) entries.push_back({Make(i), static_cast<int32_t>(rng() % 5000)});
    return entries;
  };
  const std::string common(90, 'Q');
  const std::vector<std::vector<Entry>> sets = {
      keys([&](int) {  // sharing 90 bytes, the rest short or long, blanks among them
        std::string k = common + std::string(10, ' ');
        for (std::size_t j = 90; j < 90 + rng() % 11; ++j) k[j] = "A \x01z"[rng() % 4];
        return k;
      }),
      keys([&](int i) {  // sharing nothing: every first byte, none blank
        std::string k(100, ' ');
        k[0] = static_cast<char>(i % 256 == ' ' ? 0 : i % 256);
        for (std::size_t j = 1; j < 100; ++j) k[j] = static_cast<char>(rng() % 256);
        return k;
      }),
      keys([&](int) { return std::string(100, 'E'); }),  // all equal: the order added
      keys([&](int) { return std::string(100, ' '); }),  // all blank
      keys([&](int) {  // blanks against bytes below and above them, at the end and inside
        std::string k(100, ' ');
        const std::size_t at = rng() % 100;
        k[at] = "\x00\x1f !\xff"[rng() % 5];
        if (rng() % 2) k[99] = "\x00 !"[rng() % 3];
        return k;
      }),
  };
  const std::vector<NdxSortLimits> packed = {
      {3000, 4, 5, 3, 2, 1},           // blocks of one entry, passes
      {3000, 4, 5, 3, 2, 3},           // blocks of three, windows across them
      {20000, 512, 40, 16, 3, 8},      // many blocks a run, one merge
      {20000, 512, 40, 16, 0, 5},      // the same on the caller's thread alone
      {700, 512, 1 << 17, 256, 1, 2},  // runs of a few entries, many of them
  };
  for (const std::vector<Entry>& set : sets) ExpectStableOrder(set, length, false, packed);
}

// The stretches of the runs a merge has taken are punched out of the scratch
// files as it goes (whole pages only): runs of hundreds of KB, given up after
// every piece, still come back whole, their neighbours' bytes untouched.
TEST(NdxKeySorter, MergedStretchesGivenUpLeaveTheRestWhole) {
  std::mt19937 rng(4);
  std::vector<Entry> entries;
  for (int i = 0; i < 20000; ++i) {
    std::string key(60, ' ');
    for (std::size_t j = 0; j < 20 + rng() % 40; ++j) key[j] = static_cast<char>('A' + rng() % 26);
    entries.push_back({key, i});
  }
  NdxSortLimits limits{std::size_t{1} << 20, 512, 500, 50, 3, 16, 1};
  ExpectStableOrder(entries, 60, false, {limits});
  limits.FanIn = 2;  // through passes
  ExpectStableOrder(entries, 60, false, {limits});
}

TEST(NdxKeySorter, NothingToSort) {
  std::size_t spilled = 0;
  EXPECT_TRUE(Sorted({}, 10, false, NdxSortLimits{}, spilled).empty());
  EXPECT_EQ(spilled, 0u);
}

}  // namespace
