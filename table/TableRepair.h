// The mends `rovana --repair` makes to a table whose header and files
// disagree, each one found without guessing from what the files hold:
//   - the record count: the whole records the data file holds;
//   - the end of the records: exactly one 1Ah after the last whole record
//     (bytes after it, a partial record among them, are dropped; they stay
//     in the backup);
//   - the 0Dh after the field descriptors, where the header has room for it;
//   - the memo file's next free block: the first block after its used ones.
// Before anything changes, each file to change is copied beside itself
// (NAME.DBF.repair-backup). The mended files are written as the pack's new
// files and put in place by the pack's renames (table/PackRecovery.h), so
// that an interruption at any point leaves the old table or the mended one.
#pragma once
#include "table/dBaseFile.h"
#include <cstdint>
#include <string>
#include <vector>

class dBaseFile;

struct TableMends {
  bool Count = false;       // header bytes 4-7 := Whole
  int64_t Whole = 0;        // the whole records the file holds
  bool End = false;         // the file cut after the whole records and one 1Ah
  bool Terminator = false;  // 0Dh written after the field descriptors
  bool NextFree = false;    // block 0 := NextFreeBlock
  int32_t NextFreeBlock = 0;
  std::vector<std::string> Lines;  // each mend, as it is reported
  bool Data() const { return Count || End || Terminator; }
  bool Memo() const { return NextFree; }
};

// What the open table (TableOpen done, no index attached) needs.
TableMends PlanMends(dBaseFile& T);
// A file copied beside itself under a name no file has yet ("NAME.repair-backup",
// then "NAME.repair-backup-2", ...; Suffix for another work's copy), synced;
// the copy's name, empty after a failure (reported).
std::string BackupCopy(const std::string& Path, const std::string& Suffix = ".repair-backup");
// The file at Path copied to Copy (made anew: a stale file of that name is
// removed first), synced; false after the report (nothing left of it).
bool CopyBeside(const std::string& Path, const std::string& Copy);
// The indexes to build anew with the mends: those asked for, and those built
// (from the mended files, before the switch) with the copies made of them.
struct MendIndexes {
  std::vector<IndexToBuild> Wanted;
  std::vector<std::string> Built;    // names as in Wanted
  std::vector<std::string> Backups;  // one for each built, in its order
};
// Copies the files that change (their names added to Backups), writes the
// mended ones, builds each index of Indexes->Wanted from them when the
// mended table may be written, and puts all of them in place as one
// (table/TableSwitch.h). False after a reported failure; the table and its
// indexes then are as they were (or are put back so at the next open).
bool ApplyMends(dBaseFile& T, const TableMends& M, std::vector<std::string>& Backups, MendIndexes* Indexes = nullptr);
