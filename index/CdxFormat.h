// FoxPro's compact index format: one tag of a compound CDX file, or a
// standalone compact IDX. Nodes of 512 bytes, pointers as byte offsets;
// little-endian except where BE is said.
//
// Tag header, 1024 bytes (at offset 0 of an IDX, anywhere at a multiple of
// 512 in a CDX; the CDX's directory has one at offset 0 too):
//   OFFSET SIZE  CONTENT
//        0    4  byte offset of the root node
//        4    4  head of the free-node list (-1 or 0: none); kept as found
//        8    4  reserved
//       12    2  key length L
//       14    1  options: 01h unique, 04h candidate, 08h FOR clause,
//                20h compact, 40h compound (every header of a CDX),
//                80h (the CDX directory)
//       15    1  signature, 1
//   16..501      reserved, zero
//      502    2  0 ascending, 1 descending
//      504    2  where the FOR text starts in the pool (= the expression's pool length)
//      506    2  FOR pool length with its NUL (1: no FOR clause)
//      510    2  expression pool length with its NUL
//      512  512  pool: key expression, NUL, FOR expression, NUL
//
// Node header (every node): 0-1 attributes (01h root, 02h leaf, 04h kept as
// found), 2-3 key count n, 4-7 left sibling, 8-11 right sibling (-1 none).
//
// Interior node: from byte 12, n entries of L + 8 bytes: the key, the record
// (BE) and the child's offset (BE); key and record are those of the last
// entry under the child. At most 500 div (L + 8) entries.
//
// Leaf node: 12-13 free bytes, 14-17 record mask, 18 duplicate mask,
// 19 trailing mask, 20 record bits rb, 21 duplicate bits db, 22 trailing
// bits tb, 23 bytes per entry nb; from 24, n entries of nb bytes, each a
// little-endian number: record (rb bits), duplicate count (db), trailing
// count (tb). The keys' own bytes are packed from the node's end backwards:
// entry i's key is dup bytes of the key before it, then L - dup - trail
// bytes, then trail fill bytes (blank for character keys, 00h for binary).
// free = 512 - 24 - n nb - the key bytes.
#pragma once
#include <cstdint>

constexpr int32_t CdxNodeSize = 512;
constexpr int32_t CdxHeaderSize = 1024;

constexpr int32_t CdxRootAt = 0;
constexpr int32_t CdxFreeListAt = 4;
constexpr int32_t CdxKeyLengthAt = 12;
constexpr int32_t CdxOptionsAt = 14;
constexpr int32_t CdxSignatureAt = 15;
constexpr int32_t CdxDescendingAt = 502;
constexpr int32_t CdxForStartAt = 504;
constexpr int32_t CdxForLengthAt = 506;
constexpr int32_t CdxExpressionLengthAt = 510;
constexpr int32_t CdxPoolAt = 512;
constexpr int32_t CdxPoolRoom = 512;

constexpr uint8_t CdxUniqueBit = 0x01;
constexpr uint8_t CdxCandidateBit = 0x04;
constexpr uint8_t CdxForBit = 0x08;
constexpr uint8_t CdxCompactBit = 0x20;
constexpr uint8_t CdxCompoundBit = 0x40;
constexpr uint8_t CdxDirectoryBit = 0x80;
constexpr uint8_t CdxSignature = 1;
// The options of a CDX's directory and of a plain tag in it.
constexpr uint8_t CdxDirectoryOptions = 0xE0;
constexpr uint8_t CdxTagOptions = 0x60;
constexpr uint8_t CdxIdxOptions = CdxCompactBit;

constexpr int32_t CdxAttributesAt = 0;
constexpr int32_t CdxCountAt = 2;
constexpr int32_t CdxLeftAt = 4;
constexpr int32_t CdxRightAt = 8;
constexpr uint16_t CdxRootBit = 0x01;
constexpr uint16_t CdxLeafBit = 0x02;
constexpr int32_t CdxNone = -1;

constexpr int32_t CdxInteriorEntriesAt = 12;
constexpr int32_t CdxInteriorRoom = 500;
constexpr int32_t CdxLeafFreeAt = 12;
constexpr int32_t CdxRecordMaskAt = 14;
constexpr int32_t CdxDupMaskAt = 18;
constexpr int32_t CdxTrailMaskAt = 19;
constexpr int32_t CdxRecordBitsAt = 20;
constexpr int32_t CdxDupBitsAt = 21;
constexpr int32_t CdxTrailBitsAt = 22;
constexpr int32_t CdxEntryBytesAt = 23;
constexpr int32_t CdxLeafEntriesAt = 24;
constexpr int32_t CdxLeafRoom = CdxNodeSize - CdxLeafEntriesAt;  // entries and key bytes

constexpr int32_t CdxMaxKeyLength = 240;
constexpr int32_t CdxIdxMaxKeyLength = 100;  // a standalone compact IDX
constexpr int32_t CdxTagNameLength = 10;  // the directory's keys

// Most entries an interior node of keys of L bytes holds.
constexpr int32_t CdxInteriorMax(int32_t L) { return CdxInteriorRoom / (L + 8); }
