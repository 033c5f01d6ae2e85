// Which format an index name is, by its extension: a name ending in ".NTX"
// (any case) is a Clipper index of that very name, one ending in ".IDX" a
// FoxPro single index of that very name (compact or not, as its header's
// options say); any other is an NDX index, its file the name with ".NDX"
// appended.
#pragma once
#include <memory>
#include <string>

#include "files/BufferedFile.h"
#include "index/TableIndex.h"

bool IsNtxName(const std::string& Name);
bool IsIdxName(const std::string& Name);
std::string IndexFileOf(const std::string& Name);
// The IDX file Name exists and its header says the compact form (option
// bit 20h); false for a file that is not there or cannot be read.
bool IdxFileIsCompact(const std::string& Name);
// The index file Name (with its extension) opened for reading and writing
// (reading only where writing is not allowed) in F; false, reported (2 when
// it is missing), when it cannot be.
bool IndexFileOpen(BufferedFile& F, const std::string& Name, uint32_t BufferSize);
// The index Name opened in its format; null when it cannot be (reported).
std::unique_ptr<TableIndex> IndexOpen(const std::string& Name);
// The key expression written in the header of the index Name, read without
// opening its tree (an index whose pointers are damaged can still be built
// anew on it); false when the file cannot be read or holds no readable
// expression there.
bool IndexExpressionRead(const std::string& Name, std::string& Expression);
// The rules of the NTX or IDX file Name (its FOR condition, unique and
// descending flags) read from its header into X's Condition, Unique and
// Descending, without opening its tree (a damaged index is built anew
// keeping them); false, X unchanged, when the file cannot be read or is
// another format.
bool IndexRulesRead(const std::string& Name, TableIndex& X);
