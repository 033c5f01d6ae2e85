// The NDX file format: a balanced tree of 512-byte pages, page n at byte
// offset n * 512. All integers are little-endian; page numbers are signed
// 32-bit, the 16-bit header fields signed 16-bit.
//
// Header page (page 0):
//   OFFSET SIZE  NAME           DESCRIPTION
//        0    4  RootPage       page number of the root of the tree
//        4    4  NextPage       pages in the file = number of the next new page
//        8    4  (reserved)     written as zero, never read
//       12    2  KeyLength      bytes per key
//       14    2  KeysPerPage    most keys a leaf holds; a branch holds one fewer
//       16    2  KeyType        0 character keys, anything else numeric (doubles)
//       18    2  EntrySize      bytes per entry in a tree page
//       20    4  (reserved)     written as zero, never read
//       24  488  KeyExpression  expression text, NUL-terminated, rest zero
//
// Tree page (page 1 and above):
//   OFFSET SIZE       NAME        DESCRIPTION
//        0    4       EntryCount  keys in the page; only the low 16 bits count
//        4    n*ES    entries     entry 0, entry 1, ... of EntrySize bytes each
//
// Entry (EntrySize bytes, at 4 + i * EntrySize):
//   OFFSET SIZE       NAME         DESCRIPTION
//        0    4       ChildPage    branch: page of the subtree; leaf: 0
//        4    4       EntryRecord  leaf: table record number (from 1); branch: 0
//        8    KL      Key          the prepared key bytes
//     8+KL    ES-8-KL (extra)      only in files made elsewhere; kept as found
//
// A page is a leaf when entry 0 has ChildPage 0 (so an all-zero page is an
// empty leaf). A leaf holds EntryCount keys in ascending order, equal keys in
// insertion order. A branch with EntryCount n holds n + 1 entries: entries
// 0 .. n-1 carry a separator, the greatest key of their subtree; entry n
// carries only the pointer to the last subtree. Every leaf is at the same
// depth. Pages are never freed: a new page is always appended at the end.
#pragma once
#include <cstdint>

#include "util/Bytes.h"

constexpr int32_t NdxRootPageOffset = 0;
constexpr int32_t NdxNextPageOffset = 4;
constexpr int32_t NdxKeyLengthOffset = 12;
constexpr int32_t NdxKeysPerPageOffset = 14;
constexpr int32_t NdxKeyTypeOffset = 16;
constexpr int32_t NdxEntrySizeOffset = 18;
constexpr int32_t NdxExpressionOffset = 24;
constexpr int32_t NdxExpressionRoom = 100;  // the most of the expression read

constexpr int32_t NdxEntryCountSize = 4;   // the page's count field
constexpr int32_t NdxEntryKeyOffset = 8;   // key bytes within an entry
constexpr int32_t NdxPageRoom = 508;       // entry bytes of one page
constexpr int32_t NdxBufferSize = 768;     // a page plus one overflowing entry
// The file layer's buffer of an index file: one page. The page cache in front
// of it (NdxPageCache.h) keeps the pages visited; a page not held is read
// alone, and pages read in order still get the layer's read-ahead.
constexpr uint32_t NdxFileBufferSize = 512;

// The longest key an index can be made for (dBase III's limit).
constexpr int16_t NdxMaxKeyLength = 100;

// A key of this type letter is an 8-byte number in the index: numeric fields
// (N, and F as dBase IV and GIS tools write them) and dates (their day numbers).
constexpr bool NdxNumericKeyType(char Type) { return Type == 'N' || Type == 'F' || Type == 'D'; }

inline int32_t GetLE32S(const uint8_t* p) { return static_cast<int32_t>(GetLE32(p)); }
inline int16_t GetLE16S(const uint8_t* p) { return static_cast<int16_t>(GetLE16(p)); }

// Within a page image.
inline uint8_t* NdxEntryAt(uint8_t* Page, int32_t EntrySize, int32_t I) {
  return Page + NdxEntryCountSize + I * EntrySize;
}
inline int16_t NdxEntryCount(const uint8_t* Page) { return GetLE16S(Page); }
inline void NdxSetEntryCount(uint8_t* Page, int32_t N) {
  PutLE16(Page, static_cast<uint16_t>(N));
  PutLE16(Page + 2, 0);
}
inline int32_t NdxChildPage(const uint8_t* Entry) { return GetLE32S(Entry); }
inline int32_t NdxEntryRecord(const uint8_t* Entry) { return GetLE32S(Entry + 4); }
