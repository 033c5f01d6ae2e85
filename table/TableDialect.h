// What the dialect decides when a table's header is read: the dBase 7 field
// list, the Visual FoxPro field flags and _NullFlags, the memo store, and
// whether the table may be written.
#pragma once
#include <string>

class dBaseFile;

// --ignore-structural-index: a table whose structural index (.CDX, .MDX)
// cannot be kept here (a tag whose key this program cannot compute or whose
// collation it does not know, a file that cannot be opened or is damaged)
// opens for writing anyway, the index not kept; the program that keeps
// that index must rebuild it.
void SetIgnoreStructuralIndex(bool Ignore);
bool IgnoreStructuralIndex();

// dBase 7: the 48-byte descriptors from byte 68 into T's field list (names
// of up to 32 characters). False, with Problem set, when the header is short.
bool ReadDbase7Fields(dBaseFile& T, std::string& Problem);
// After the field list is read: the hidden system fields are taken out of
// it, the null and varying bits assigned, the memo file decided, and the
// table made read-only (with its message) where its dialect asks for it;
// the structural index is opened (table/StructuralIndex.h).
void SettleDialect(dBaseFile& T);
// Whether T's header says it has a structural index (byte 28), and that
// file's name (the table's base name and .CDX, or .MDX for dBase IV), as
// it lies on the disk when it is there.
bool StructuralIndexFlagged(const dBaseFile& T);
std::string StructuralIndexFile(const dBaseFile& T);
// The notice of a table opened read-only (or written although its
// structural index is not kept), for the program on the terminal; the batch
// commands meet the read-only state at their first write.
void ReportOpenNotice(const dBaseFile& T);
