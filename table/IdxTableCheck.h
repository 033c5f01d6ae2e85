// The check of a non-compact IDX index against its table (part of
// IndexCheck, TableCheck.h).
#pragma once
#include <string>
#include <vector>

class dBaseFile;

// The nodes against the format (IdxIndex::CheckNodes), the key shape, every
// record exactly once, and each entry's key equal to its record's; a line
// for each fault, naming the node where the entry lies.
std::vector<std::string> IdxCheck(dBaseFile& T, const std::string& IndexName);
