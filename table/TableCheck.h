// Reading checks of a table and of its indexes against it, for the command
// line's --check. Each problem is one line of text; no line means sound.
// Nothing is written and nothing is repaired.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class dBaseFile;

// The open table (no index attached): the header against the file's size and
// record count, the field list, every record's deletion flag and field texts
// against their types, and every memo pointer and the chain of blocks it
// names (inside the memo file, ended by 1Ah, not shared with another memo,
// below the memo file's next free block).
std::vector<std::string> TableCheck(dBaseFile& Table);

// The index file IndexName (without ".NDX") against the open table: its tree
// (index/NdxCheck.h), its expression and key shape, every record exactly
// once, and each entry's key equal to the key of its record. The table is
// left without an index attached.
std::vector<std::string> IndexCheck(dBaseFile& Table, const std::string& IndexName);

// The records one worker checks at a time, in bytes (tests make it small).
// What does not fit the memory (the memo pointers, an index's entries) is
// sorted in files of the temporary folder ($TMPDIR, else /tmp), removed at
// the end.
std::size_t& TableCheckStretchBytes();
