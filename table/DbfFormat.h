// The dBase III table files, little-endian throughout.
//
// DBF header, 32 bytes at offset 0:
//   OFFSET SIZE  DESCRIPTION
//      0    1    version: 03h without memo file, 83h with a DBT
//      1    3    date of the last update: year - 1900, month, day
//      4    4    record count (unsigned)
//      8    2    header length: offset of record 1
//     10    2    record length, the deletion flag included
//     12   20    reserved, never rewritten (29: the language driver, the code page's mark)
// Then one 32-byte field descriptor per field (see FieldDescriptor), a 0Dh
// terminator and possibly more header bytes up to the header length. Record n
// lies at HeaderLength + (n - 1) * RecordLength; byte 0 of a record is "*"
// when it is deleted. One 1Ah follows the last record.
//
// DBT: blocks of 512 bytes. Block 0 holds the next free block number in bytes
// 0-3, the rest zero. A memo fills consecutive blocks from its first block:
// its text (lines ending in 0Dh 0Ah, or 8Dh 0Ah where a line was wrapped),
// then 1Ah 1Ah, then 00h to the end of the block. Readers stop at the first 1Ah.
#pragma once
#include <cstdint>

namespace Dbf {
constexpr uint8_t VersionPlain = 0x03;
constexpr uint8_t VersionMemo = 0x83;
constexpr int HeaderSize = 32;
constexpr int DescriptorSize = 32;
constexpr int OffsetCount = 4;
constexpr int OffsetHeaderLength = 8;
constexpr int OffsetRecordLength = 10;
constexpr int OffsetLanguageDriver = 29;
constexpr uint8_t HeaderTerminator = 0x0D;
constexpr uint8_t EndMarker = 0x1A;
constexpr uint8_t DeletedFlag = '*';
constexpr uint8_t LiveFlag = ' ';

// The smallest header: the 32 bytes and the terminator, no field. Header and
// record lengths go up to the 16-bit limit of their header bytes.
constexpr int MinHeaderLength = 33;

constexpr int MemoBlockSize = 512;

// Error code of a record or memo block outside its file.
constexpr int16_t OutOfRangeCode = 100;
// The kind of table a version byte of no dialect this program reads marks,
// for the refusal's text; null for a byte of no known format.
const char* KnownVersionName(uint8_t Version);
}  // namespace Dbf
