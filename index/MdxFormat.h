// The MDX file format (dBase IV's production index): several tags in one
// file of blocks. Positions are numbers of 512-byte pages; a block is the
// header's block size (usually 2 pages, 1024 bytes) at page x 512. All
// integers are little-endian.
//
// File header (page 0; the first 2048 bytes hold it and the tag table):
//   OFFSET SIZE  CONTENT
//        0    1  version: 2
//        1    3  creation date: years since 1900, month, day
//        4   16  the table's name without extension, NUL-padded
//       20    2  block size in pages
//       22    2  block size in bytes
//       24    1  production flag: 1 = the table's structural index
//       25    1  tag table slots: 48 (slot 0 is no tag)
//       26    1  tag table entry length: 32
//       28    2  tags in use
//       32    4  pages in the file: where the next block at the end goes
//       36    4  first free page: the head of the chain of freed blocks, 0 none
//       40    4  blocks available (kept as found)
//       44    3  date of the last change, as bytes 1-3
//
// Tag table entry i (1 <= i <= tags in use) at 512 + 32 i:
//        0    4  page of the tag's header block
//        4   11  tag name, NUL-padded
//       15    1  key format: 10h the key is a plain field, 00h calculated
//       16    1  left thread: entry of the name that sorts lower (0 none)
//       17    1  right thread: entry of the name that sorts higher
//       18    1  backward thread: the parent entry
//       20    1  key type letter C, N, D
// The threads make a binary search tree over the names (entry 1 its root,
// each later entry hung in below as it was added).
//
// Tag header block:
//        0    4  page of the root block
//        4    4  pages the tag's blocks take (its header included)
//        8    1  key format: 08h descending, 40h unique, 10h plain field
//        9    1  key type letter C, N, D
//       12    2  key length: C the expression's width, N 12, D 8
//       14    2  most keys per block
//       16    2  secondary key type (written 0)
//       18    2  item length: key length + 4, rounded up to a multiple of 4
//       23    1  unique flag (40h when unique)
//       24  220  key expression, NUL-terminated
//      244  220  FOR condition, NUL-terminated (empty: none)
//
// Tree block:
//        0    4  number of items n
//        4    4  the previous block, kept as found (0 in new blocks)
//        8       n items of item length: a 4-byte number, then the key padded
//                with zeros to the item length. A leaf item's number is a
//                record number; an interior item's a child's page, and one
//                more 4-byte child follows item n - 1 for the keys above the
//                last separator (0 there in a leaf: that is how the kinds are
//                told apart). Interior key i is the greatest key under child i.
// Keys ascend (descend in a descending tag), equal keys in record order.
// A freed block's first 4 bytes hold the page of the next free block.
//
// Keys: C the text, blank-padded, compared as unsigned bytes; D the Julian
// day number as a double, compared by value; N a 12-byte packed decimal
// (MdxKey.h), compared by value.
#pragma once
#include <cstdint>

constexpr int32_t MdxPageSize = 512;
constexpr int32_t MdxHeaderBytes = 2048;  // header and tag table
constexpr int32_t MdxHeaderPages = MdxHeaderBytes / MdxPageSize;

constexpr int32_t MdxVersionOffset = 0;
constexpr int32_t MdxCreatedOffset = 1;
constexpr int32_t MdxTableNameOffset = 4;
constexpr int32_t MdxTableNameRoom = 16;
constexpr int32_t MdxBlockPagesOffset = 20;
constexpr int32_t MdxBlockBytesOffset = 22;
constexpr int32_t MdxProductionOffset = 24;
constexpr int32_t MdxSlotsOffset = 25;
constexpr int32_t MdxEntryLengthOffset = 26;
constexpr int32_t MdxTagsInUseOffset = 28;
constexpr int32_t MdxPagesOffset = 32;
constexpr int32_t MdxFreeOffset = 36;
constexpr int32_t MdxChangedOffset = 44;

constexpr uint8_t MdxVersion = 2;
constexpr int32_t MdxSlots = 48;
constexpr int32_t MdxEntryLength = 32;
constexpr int32_t MdxTagTableAt = 512;  // entry i at 512 + 32 i
constexpr int32_t MdxMaxTags = MdxSlots - 1;
constexpr int32_t MdxDefaultBlockPages = 2;

constexpr int32_t MdxEntryHeaderOffset = 0;
constexpr int32_t MdxEntryNameOffset = 4;
constexpr int32_t MdxNameRoom = 11;
constexpr int32_t MdxEntryFormatOffset = 15;
constexpr int32_t MdxEntryLeftOffset = 16;
constexpr int32_t MdxEntryRightOffset = 17;
constexpr int32_t MdxEntryParentOffset = 18;
constexpr int32_t MdxEntryTypeOffset = 20;

constexpr int32_t MdxTagRootOffset = 0;
constexpr int32_t MdxTagPagesOffset = 4;
constexpr int32_t MdxTagFormatOffset = 8;
constexpr int32_t MdxTagTypeOffset = 9;
constexpr int32_t MdxTagKeyLengthOffset = 12;
constexpr int32_t MdxTagMaxKeysOffset = 14;
constexpr int32_t MdxTagItemLengthOffset = 18;
constexpr int32_t MdxTagUniqueOffset = 23;
constexpr int32_t MdxTagExpressionOffset = 24;
constexpr int32_t MdxTagExpressionRoom = 220;
constexpr int32_t MdxTagConditionOffset = 244;
constexpr int32_t MdxTagConditionRoom = 220;

constexpr uint8_t MdxDescendingFlag = 0x08;
constexpr uint8_t MdxPlainFieldFlag = 0x10;
constexpr uint8_t MdxUniqueFlag = 0x40;

constexpr int32_t MdxBlockCountOffset = 0;
constexpr int32_t MdxBlockPreviousOffset = 4;
constexpr int32_t MdxItemsAt = 8;

constexpr int16_t MdxNumberKeyLength = 12;
constexpr int16_t MdxDateKeyLength = 8;
constexpr int16_t MdxMaxKeyLength = 100;

// The item of a key of KeyLength bytes: its number and the key, in whole
// 4-byte words.
constexpr int32_t MdxItemLength(int32_t KeyLength) { return (KeyLength + 4 + 3) / 4 * 4; }
// Most keys a block holds: the items and the extra child after them.
constexpr int32_t MdxMaxKeys(int32_t BlockBytes, int32_t ItemLength) {
  return (BlockBytes - MdxItemsAt - 4) / ItemLength;
}
