// The non-compact IDX file format (the older FoxBASE+ and FoxPro single
// index): a B-tree of 512-byte nodes whose keys all lie in the leaves; an
// interior entry carries the greatest key under its child. Pointers are byte
// offsets of nodes. Integers are little-endian except the number that ends
// each entry, which is big-endian.
//
// Header (the 512 bytes at offset 0):
//   OFFSET SIZE  CONTENT
//        0    4  offset of the root node
//        4    4  head of the free-node list; -1 = none
//        8    4  end-of-file offset: where the next node added goes
//       12    2  key length L
//       14    1  options: 01h unique, 08h FOR clause, 20h compact (the other form)
//       15    1  signature
//   16..235  220  key expression, NUL-terminated
//  236..455  220  FOR expression, NUL-terminated
//  456..511       unused, kept as found
//
// Node: 0-1 attributes (01h root, 02h leaf; other bits kept as found), 2-3
// the number of entries n, 4-7 the left and 8-11 the right neighbour on the
// same level (-1 = none); from byte 12, n entries of L + 4 bytes: the key,
// then the record number (leaf) or the child node's offset (interior), BE.
// A node holds at most 500 div (L + 4) entries.
//
// A node on the free list holds the offset of the next free node in its
// first 4 bytes (-1 at the end), the rest zeros.
//
// Keys: character keys as the text, blank-padded; numbers and dates (the
// Julian day number; an empty date 0) as an IEEE double, big-endian, with
// the sign bit set when it was clear and every bit inverted when it was set,
// so that the bytes order as the numbers do; logical keys as T or F. Keys
// compare as unsigned bytes, equal keys by record number.
#pragma once
#include <cstdint>

constexpr int32_t IdxNodeSize = 512;
constexpr int32_t IdxRootOffset = 0;
constexpr int32_t IdxFreeOffset = 4;
constexpr int32_t IdxEndOffset = 8;
constexpr int32_t IdxKeyLengthOffset = 12;
constexpr int32_t IdxOptionsOffset = 14;
constexpr int32_t IdxSignatureOffset = 15;
constexpr int32_t IdxExpressionOffset = 16;
constexpr int32_t IdxForOffset = 236;
constexpr int32_t IdxExpressionRoom = 220;
constexpr uint8_t IdxUnique = 0x01;
constexpr uint8_t IdxHasFor = 0x08;
constexpr uint8_t IdxCompact = 0x20;
constexpr uint8_t IdxSignature = 1;

constexpr uint16_t IdxRootNode = 0x01;
constexpr uint16_t IdxLeafNode = 0x02;
constexpr int32_t IdxNodeHeader = 12;
constexpr int32_t IdxNone = -1;
// The longest key: a node of at least four entries.
constexpr int16_t IdxMaxKeyLength = 100;

constexpr int32_t IdxMaxEntries(int32_t KeyLength) { return (IdxNodeSize - 12) / (KeyLength + 4); }
