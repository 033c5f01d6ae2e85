// A pack replaces the table's files by renames. For a table with a memo file
// the two files cannot change at one stroke, so the old ones are kept under
// clearly named backups until both new files are in place:
//   1. PEOPLE.DBT -> PEOPLE.DBT.pack-backup     (from here no live DBT)
//   2. PEOPLE.DBF -> PEOPLE.DBF.pack-backup
//   3. new DBF    -> PEOPLE.DBF
//   4. new DBT    -> PEOPLE.DBT                 (the new table is whole)
//   5. the DBF backup, then the DBT backup, are removed
// A live DBF therefore never meets a DBT of the other generation. Whatever
// step an interruption hits, PackRecover puts the table back in one piece.
#pragma once
#include <string>

inline constexpr const char* PackBackupSuffix = ".pack-backup";
// Temporary files of a pack, in the table's own directory.
inline constexpr const char* PackDataTemporary = "DB3$$$.F$$";
inline constexpr const char* PackMemoTemporary = "DB3$$$.D$$";

// Run before a table is opened (DataName and MemoName as the table names
// them, e.g. "people.DBF" and "people.DBT"). With the DBT backup present and
// a live DBT, the pack had finished: the backups go. With the DBT backup and
// no live DBT, the pack is undone: both backups are renamed back.
void PackRecover(const std::string& DataName, const std::string& MemoName);
