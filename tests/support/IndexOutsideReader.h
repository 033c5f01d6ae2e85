// Perl's XBase::Index (Debian's libdbd-xbase-perl) as an outside reader of
// single index files, run through tests/support/ntx_outside_reader.pl (the
// reader picks the format by the file's extension: .ntx, .idx, ...).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The reader can be loaded by /usr/bin/perl.
bool IndexReaderAvailable();
// (record, key) in the reader's order: a key of type 'C' as the hexadecimal
// of the bytes the reader gives, of type 'N' as the number's %.17g text.
std::vector<std::pair<int32_t, std::string>> IndexReaderEntries(const std::string& File, char Type);
// Bytes as lower-case hexadecimal, as the reader prints character keys.
std::string HexOfBytes(const std::string& Bytes);
