// Whether a table's header agrees with its files, looked at each time the
// table is opened. A table whose header and files disagree opens read-only:
// what it shows is what the files hold, and nothing is written to them until
// `rovana --repair` has mended them. Reading only; nothing is reported here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/BufferedFile.h"

class dBaseFile;

// The code of the message at open: a record count that is not the file's.
constexpr int16_t DisagreementCode = 100;

// What the data file holds after its header. A file that ends right after
// the records the header counts, or with 1Ah after them (and whatever bytes
// follow that end marker), agrees with it.
struct RecordsHeld {
  int64_t Whole = 0;   // whole records, up to the end marker
  int64_t After = 0;   // bytes after the last whole record
  bool Marker = false; // those bytes begin with the end marker 1Ah
  bool Agrees = false; // Whole is the header's count and After is 0 or begins with the marker
};
RecordsHeld RecordsInFile(BufferedFile& Data, int64_t HeaderLength, int64_t RecordLength, uint32_t Count);

// Where the 0Dh after the field descriptors belongs (by the dialect's
// header and descriptor sizes, hidden fields counted); the header length
// when it has no room for it.
int64_t TerminatorPosition(const dBaseFile& T);
// The next free block the header of the open memo file names, read in the
// layout of its store (dBase III or IV DBT, FPT); -1 when the file is
// shorter than its header.
int64_t MemoNextFree(dBaseFile& T);
// The table has memo fields (and a memo file by its dialect) but no memo
// file to read them from: none at all, or a link leading nowhere, a folder
// or a device where the file should be. MemoFileAbsence says which, as a
// phrase after the file's name ("is missing"); empty when the file is there.
bool MemoFileMissing(const dBaseFile& T);
std::string MemoFileAbsence(const dBaseFile& T);

// Each way the open table's header and files disagree, as a phrase that
// follows the file's name ("the header says 45 records, the file holds 50").
// RecordCount becomes the whole records the file holds.
std::vector<std::string> FindDisagreements(dBaseFile& T);
// What mends an open table's disagreements: `rovana --repair`, save for a
// missing memo file, which no repair can make ("rovana --repair mends it").
std::string MendingHint(const dBaseFile& T);
// The one message at open: the file, what disagrees, what mends it.
std::string DisagreementMessage(const dBaseFile& T);
