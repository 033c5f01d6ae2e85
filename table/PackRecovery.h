// A pack replaces the table's files by renames. For a table with a memo file
// the two files cannot change at one stroke, so the old ones are kept under
// clearly named backups until both new files are in place:
//   1. PEOPLE.DBT -> PEOPLE.DBT.pack-backup     (from here no live DBT)
//   2. PEOPLE.DBF -> PEOPLE.DBF.pack-backup
//   3. PEOPLE.DBF.pack-new -> PEOPLE.DBF
//   4. PEOPLE.DBT.pack-new -> PEOPLE.DBT        (the new table is whole)
//   5. the DBF backup, then the DBT backup, are removed
// A live DBF therefore never meets a DBT of the other generation. A failed
// rename is undone at once (PackReplace); whatever step an interruption hits,
// PackRecover puts the table back in one piece at the next open.
//
// Every file of a pack lies beside the file it stands for, which is the file
// a symbolic link leads to: links stay links and their targets are packed.
// The names are the table's own, so that tables sharing a folder never touch
// each other's files, and they are shortened (with a hash of the whole name)
// where the suffix would pass the file-name limit.
#pragma once
#include <string>

#include "files/BufferedFile.h"

inline constexpr const char* PackBackupSuffix = ".pack-backup";
inline constexpr const char* PackNewSuffix = ".pack-new";

struct PackFiles {
  std::string Data, Memo;              // the real DBF and DBT (Memo empty without one)
  std::string DataNew, MemoNew;        // the new files while they are written
  std::string DataBackup, MemoBackup;  // the old files while the new ones go in
};

// Data and Memo as the table opens them; links are followed here.
PackFiles PackFilesOf(const std::string& Data, const std::string& Memo);

// Run with the table's lock held, before it is read. With the DBT backup and
// a live DBT, the pack had finished: the backups go. With the DBT backup and
// no live DBT, the pack is undone: both backups are renamed back. The new
// files of a pack that never reached its renames are removed.
void PackRecover(const PackFiles& Files);
// A new file that is not needed (closed if open): removed, a failure only
// reported (the next open of the table removes it).
void DiscardNewFile(BufferedFile& F);
// The files are replaced by renames, which a folder allows even where the
// files themselves may not be written: a pack asks first, as every other
// write does, and refuses before anything is written. False, after the
// report naming Name, when the file at RealPath may not be written.
bool MayReplace(const std::string& Name, const std::string& RealPath);
// Steps 1 to 5 above (one rename without a memo file). A failure is reported
// and every rename done so far is undone; false then.
bool PackReplace(const PackFiles& Files);
