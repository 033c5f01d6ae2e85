// An index read from arbitrary bytes: walked both ways, searched, and updated
// with appends and rewrites. It must end, stay within bounds, and never grow
// the file (or the process) beyond what the insertions need.
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "index/NdxIndex.h"

namespace {

constexpr int32_t StepLimit = 20000;
constexpr int32_t Inserts = 64;

// A key text for the index's type: a number for a numeric index, letters
// otherwise, drawn from the input so that it lands in different places.
std::string KeyFor(const NdxIndex& X, uint32_t Seed) {
  if (X.KeyType != 0) return std::to_string(static_cast<int32_t>(Seed % 2000) - 1000);
  std::string key;
  for (int i = 0; i < 3; ++i, Seed /= 26) key += static_cast<char>('A' + Seed % 26);
  return key;
}

void Walk(NdxIndex& X, int32_t First, int32_t Step) {
  Ndx_Skip(X, First);
  for (int32_t i = 0; i < StepLimit && !X.AtBoundary && !X.Damaged; ++i) Ndx_Skip(X, Step);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  FuzzReset();
  const std::string name = FuzzScratch() + "X";
  FuzzWriteFile(name + ".NDX", {reinterpret_cast<const char*>(Data), Size});
  uint32_t seed = 2166136261u;
  for (std::size_t i = 0; i < Size; ++i) seed = (seed ^ Data[i]) * 16777619u;
  {
    NdxIndex x;
    if (Ndx_Open(x, name)) {
      Walk(x, -3, -1);
      Walk(x, -4, -2);
      for (int i = 0; i < 4; ++i) Ndx_Find(x, KeyFor(x, seed + static_cast<uint32_t>(i) * 7919u));
      for (int32_t r = 1; r <= Inserts && !x.Damaged; ++r) {
        const std::string key = KeyFor(x, seed ^ static_cast<uint32_t>(r) * 2654435761u);
        if (r % 4 == 0 && x.CurrentRecord > 0) {
          Ndx_KeyUpdate(x, key, x.CurrentRecord, x.CurrentRecord);  // a rewrite
        } else {
          Ndx_KeyUpdate(x, key, 100000 + r, 0);  // an append
        }
      }
      Walk(x, -3, -1);
      Ndx_Close(x);
      // Every split adds at most a page per level: the file grows by a bounded number of pages.
      const auto grown = static_cast<std::size_t>(std::filesystem::file_size(name + ".NDX"));
      FuzzCheck(grown <= Size + 512 + static_cast<std::size_t>(Inserts) * 2 * 26 * 512,
                "the index grows only by the pages its splits need");
    }
  }
  FuzzClearScratch();
  return 0;
}
