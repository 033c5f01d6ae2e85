// The NTX file format (Clipper's single index): a B-tree of 1024-byte pages,
// each key stored once, in a leaf or in a branch page, with its record.
// Pointers are byte offsets of pages; all integers are little-endian.
//
// Header (the page at offset 0):
//   OFFSET SIZE  CONTENT
//        0    2  signature: 6 (Clipper 5), 3 (older files)
//        2    2  indexing version: a counter changed by updates
//        4    4  byte offset of the root page
//        8    4  byte offset of the first free page; 0 = none
//       12    2  entry size = key size + 8
//       14    2  key size
//       16    2  decimals of a numeric key
//       18    2  max_item: most keys a page holds
//       20    2  half_page: fewest keys a page other than the root keeps
//       22  256  key expression, NUL-terminated
//      278    1  unique flag (1)
//      279    1  descending flag (1) in later files: the tree holds the keys
//                ascending and is walked from its greatest entry
//  280..1023     kept as found (later files keep a FOR condition here)
//
// Page: bytes 0-1 the key count n; from byte 2 max_item + 1 offsets (from
// the page's start) naming the entry slots in logical order; then the slots.
// A page with n keys uses n + 1 slots: entry i (i < n) holds key i and the
// child page of the keys before it; entry n holds only the child for the
// keys after key n - 1 (record and key zero). Offsets n + 1 .. max_item name
// the free slots. A page is a leaf when its entries' children are 0.
//   Entry: 0-3 child page offset (0 none), 4-7 record number, 8.. key bytes.
// A free page's first 4 bytes hold the offset of the next free page.
//
// Keys: character keys as the text, blank-padded; numeric keys as the text
// of key size characters with the header's decimals and leading zeros, a
// negative number as the text of its magnitude with every character c but
// the point made 5Ch - c (so that bytes order as the numbers do); dates as
// YYYYMMDD text (8 blanks when empty). Keys compare as unsigned bytes.
#pragma once
#include <cstdint>

constexpr int32_t NtxPageSize = 1024;
constexpr int32_t NtxSignatureOffset = 0;
constexpr int32_t NtxVersionOffset = 2;
constexpr int32_t NtxRootOffset = 4;
constexpr int32_t NtxFreeOffset = 8;
constexpr int32_t NtxEntrySizeOffset = 12;
constexpr int32_t NtxKeySizeOffset = 14;
constexpr int32_t NtxDecimalsOffset = 16;
constexpr int32_t NtxMaxItemOffset = 18;
constexpr int32_t NtxHalfPageOffset = 20;
constexpr int32_t NtxExpressionOffset = 22;
constexpr int32_t NtxExpressionRoom = 256;
constexpr int32_t NtxUniqueOffset = 278;
constexpr int32_t NtxDescendingOffset = 279;
constexpr uint16_t NtxSignature = 6;
constexpr uint16_t NtxOldSignature = 3;
constexpr int32_t NtxEntryKeyOffset = 8;   // key bytes within an entry
constexpr int32_t NtxOffsetTableAt = 2;    // the slot offsets within a page
// The longest key a page of at least four keys holds.
constexpr int16_t NtxMaxKeyLength = 250;

// Most keys a page holds for a key of KeySize bytes: the offsets and slots
// of max_item + 1 entries fit the page.
constexpr int32_t NtxMaxItems(int32_t KeySize) { return (NtxPageSize - 4) / (KeySize + 10) - 1; }
