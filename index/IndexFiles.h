// Which format an index name is, by its extension: a name ending in ".NTX"
// (any case) is a Clipper index of that very name, one ending in ".IDX" a
// FoxPro index (compact or not, as its header says); any other is an NDX
// index, its file the name with ".NDX" appended.
#pragma once
#include <memory>
#include <string>

#include "index/TableIndex.h"

bool IsNtxName(const std::string& Name);
bool IsIdxName(const std::string& Name);
std::string IndexFileOf(const std::string& Name);
// The index Name opened in its format; null when it cannot be (reported).
std::unique_ptr<TableIndex> IndexOpen(const std::string& Name);
