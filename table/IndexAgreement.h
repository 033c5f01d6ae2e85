// Whether an attached index agrees with its table. Looking at every entry
// when an index is attached would read the whole index (10M records: the
// time of a build), so the open does only what is cheap and the rest is
// judged as the pages are read:
//   - at attach: the header's key length and type against what the
//     expression gives for this table's fields (no page read);
//   - while reading: every record number a movement through the index
//     lands on is held against the table's record count.
// An index that disagrees is stale: it is said once, in one message, the
// table goes read-only (nothing is written through or beside a stale index)
// and `rovana --repair TABLE INDEX` builds it anew. Entries naming records
// past the table are passed over, never read as records.
#pragma once
#include <cstdint>
#include <string>

class dBaseFile;

// Between an index's name and the reason in dBaseFile::StaleIndexes when
// the index cannot be kept (IndexUnkept), not merely stale.
inline constexpr const char* UnkeptMark = " cannot be kept: ";

// Empty when an index of KeyLength and KeyType (0 character, else numeric)
// has the shape Expression gives in T, or when the expression is not one
// whose shape is known from the fields alone; else what differs.
std::string IndexShapeFault(dBaseFile& T, const std::string& Expression, int16_t KeyLength, int16_t KeyType);

class NtxIndex;
// The same for an NTX index, whose key texts have the width of the value
// (a number's field width and decimals); tells X the value's type letter.
std::string NtxShapeFault(dBaseFile& T, NtxIndex& X);

class IdxIndex;
// The same for a non-compact IDX index, whose header has no key type: the
// expression's type tells X whether its keys are numbers, texts or logical.
std::string IdxShapeFault(dBaseFile& T, IdxIndex& X);

class CdxTag;
// The same for a FoxPro compact tag (a plain Integer field keys as 4 bytes);
// tells X the value's type letter.
std::string CdxShapeFault(dBaseFile& T, CdxTag& X);
