// index/: the NDX engine: pages, search, movement, updates, splits, creation.
// It takes key texts ready-made and knows nothing of tables.
// May use: files/, screen/ (error reports), util/.
//
// One open NDX index file together with a position in it: the path from the
// root page to the current leaf entry. The file format is in NdxFormat.h.
#pragma once
#include <cstdint>
#include <string>

#include "index/NdxFormat.h"
#include "index/NdxPageCache.h"
#include "index/TableIndex.h"
#include "files/BufferedFile.h"

constexpr int NdxPageSize = 512;
constexpr int NdxMaxLevels = 26;  // path levels 0..25
// Deepest tree level the path holds; level 0 only serves a new root.
constexpr int16_t NdxMaxDepth = NdxMaxLevels - 1;

// Reported when an index file's structure is damaged; the operation stops.
constexpr int16_t NdxDamagedCode = 502;

struct PathLevel {
  int32_t Page = 0;
  int32_t Position = 0;  // 1-based entry on this page
  int32_t Count = 0;     // branch: keys + 1; leaf: keys
  bool Branch = false;
};

// The shared state (expression, current record, boundary, damage, key
// length and type) is TableIndex's; the operations of the interface are the
// Ndx_ routines below.
struct NdxIndex : TableIndex {
  std::string NdxFileName;
  uint8_t Header[NdxPageSize] = {};
  BufferedFile NdxFile;
  NdxPageCache Cache;  // pages read or written lately (see NdxPageCache.h)
  PathLevel Path[NdxMaxLevels];
  int16_t Depth = 0;  // deepest valid level; 0 means no position
  uint8_t PageBuffer[NdxBufferSize] = {};
  uint8_t* CurrentEntry = nullptr;
  std::string CurrentKey;

  // The prepared key of the operation under way and, for a numeric index,
  // its value. Kept per index (no state is shared between indexes).
  std::string SearchKey;
  double SearchValue = 0;

  // Header fields as opened (with KeyLength and KeyType, 0 character keys,
  // anything else numeric); they never change after creation. Entries are
  // addressed with the stored EntrySize, keys moved with the stored KeyLength.
  int16_t KeysPerPage = 0;
  int16_t EntrySize = 0;

  int32_t FilePages = 0;   // pages the file holds; no child may point beyond
  int32_t LeafVisits = 0;  // leaves reached by the walk under way
  // Moves made one way (RunForward) since the position was last set, over
  // calls: a sound tree gives at most the keys its pages hold in one run; a
  // longer run walks pages named more than once (damage, reported).
  int64_t RunSteps = 0;
  bool RunForward = true;
  // Every page was made by the build under way, so each page's keys are in
  // order and a search may halve its way through a page.
  bool OwnPages = false;

  const std::string& FileName() const override { return NdxFileName; }
  const std::string& FilePath() const override { return NdxFile.Path; }
  const char* Extension() const override { return ".NDX"; }
  bool Positioned() const override { return Depth > 0; }
  void Close() override;
  int32_t Find(const std::string& KeyText) override;
  int32_t Skip(int32_t Code) override;
  bool GotoRecord(int32_t Record) override;
  bool GotoRecord(int32_t Record, const std::string& KeyText) override;
  void KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) override;
  // A date of a numeric index is its day number; every other value keys as
  // its text.
  void KeyOfValue(char Type, std::string& Key) const override;
};

// Header values that change while the index is updated (kept in Header).
inline int32_t NdxRootPage(const NdxIndex& X) { return GetLE32S(X.Header + NdxRootPageOffset); }
inline int32_t NdxNextPage(const NdxIndex& X) { return GetLE32S(X.Header + NdxNextPageOffset); }

bool Ndx_Open(NdxIndex& X, const std::string& FileName);
void Ndx_Close(NdxIndex& X);
bool Ndx_Get(NdxIndex& X, int32_t Page);
bool Ndx_Put(NdxIndex& X, int32_t Page);
std::string Ndx_KeyPrepare(NdxIndex& X, const std::string& KeyText);
int32_t Ndx_Find(NdxIndex& X, const std::string& KeyText);
int32_t Ndx_Skip(NdxIndex& X, int32_t Code);
// Makes the entry of Record current by walking the whole index in key order.
bool Ndx_GotoRecord(NdxIndex& X, int32_t Record);
// The same, knowing the record's key text: searches the key, walks the
// equal keys, and falls back to the walk when the entry is not among them.
bool Ndx_GotoRecord(NdxIndex& X, int32_t Record, const std::string& KeyText);
void Ndx_KeyUpdate(NdxIndex& X, const std::string& KeyText, int32_t Record, int32_t Given);
// The header image and key fields of a new index (no file); false, with
// error 601 reported, for a key length outside 1..100.
bool NdxShape(NdxIndex& X, const std::string& Expression, int16_t KeyLength, char KeyType);
bool Ndx_Create(NdxIndex& X, const std::string& FileName, const std::string& Expression,
                int16_t KeyLength, char KeyType);
