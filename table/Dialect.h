// The dialect of a table: decided once, from its version byte, when the
// header is read, and asked by everything that depends on it (the header and
// descriptor layout, the field types, the memo store). Nothing else looks at
// the version byte.
//
//   byte   dialect                      header      descriptors  memo file
//   03h    dBase III (FoxPro, dBase IV  32 bytes    32 bytes     none
//          without memo)
//   83h    dBase III with memo                                   DBT, blocks ending in 1Ah
//   8Bh,7Bh dBase IV with memo                                   DBT, FFh FFh 08h 00h + length
//   F5h    FoxPro 2.x with memo                                  FPT, block numbers as text
//   FBh    FoxBASE with memo                                     FPT, block numbers as text
//   30h,31h,32h Visual FoxPro           + 263 bytes backlink     FPT, block numbers binary
//   04h,8Ch dBase 7 (read only)         68 bytes    48 bytes     DBT in the dBase IV layout
#pragma once
#include <cstdint>
#include <string>

enum class MemoKind : uint8_t { None, Dbt3, Dbt4, Fpt };

struct Dialect {
  uint8_t Version = 0;
  const char* Name = "";       // "dBase III", "Visual FoxPro", ... for messages
  int HeaderSize = 32;         // the fixed part before the first descriptor
  int DescriptorSize = 32;
  MemoKind Memo = MemoKind::None;
  bool VisualFoxPro = false;   // field flags, _NullFlags, binary memo pointers, backlink
  bool ReadOnly = false;       // shown, searched and printed, never written
  // The memo file's extension in the case of the data file's (".dbf" gives
  // lower case).
  std::string MemoExtension(const std::string& DataExtension) const;
  // Whether a memo field holds its block number as 4 binary bytes.
  bool BinaryMemoPointer() const { return VisualFoxPro; }
};

// The dialect a version byte marks; null for a byte this program does not
// read (dBase II, dBase IV SQL tables, unknown bytes).
const Dialect* DialectOf(uint8_t Version);

// Header byte 28: the table flags of FoxPro, Visual FoxPro and dBase IV.
namespace TableFlags {
constexpr int Offset = 28;
constexpr uint8_t StructuralIndex = 0x01;  // a .CDX (FoxPro) or .MDX (dBase IV) belongs to the table
constexpr uint8_t HasMemo = 0x02;          // Visual FoxPro: the table has a memo file
}  // namespace TableFlags

// Visual FoxPro: the bytes after the field list's terminator that name the
// database container the table belongs to (all 00h for a free table).
constexpr int VfpBacklinkSize = 263;
