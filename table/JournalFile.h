// The small files that let an interrupted write of a table be completed or
// taken back at the next open (table/TableSwitch.h, table/AppendUndo.h):
// written whole and synced before the write they describe begins, read back
// whole or not at all. Their contents are texts, each as its length, a blank,
// its bytes and a line end (a name may hold any byte).
#pragma once
#include <cstdint>
#include <string>

void PutJournalText(std::string& To, const std::string& Text);
// The next text from At (which moves past it); false when there is none whole.
bool GetJournalText(const std::string& From, std::size_t& At, std::string& Text);
bool GetJournalNumber(const std::string& From, std::size_t& At, int64_t& Number);

// A path as a journal keeps it: the name alone for a file of the journal's
// Folder (the folder may be moved or reached otherwise before the next
// open), the whole path from the root for any other; and back.
std::string JournalPathOf(const std::string& Path, const std::string& Folder);
std::string PathFromJournal(const std::string& Stored, const std::string& Folder);

// Creates the file anew with Bytes, synced and its folder synced unless not
// Durable (a journal whose loss costs only work files left behind); false
// after the report (nothing left of it).
bool WriteJournalFile(const std::string& Path, const std::string& Bytes, bool Durable = true);
// The file replaced by one holding Bytes at one stroke: written beside it
// (Path + ".new"), synced, renamed over it. False after the report (the
// file as it was).
bool ReplaceJournalFile(const std::string& Path, const std::string& Bytes);
inline constexpr const char* JournalNewSuffix = ".new";
// The whole file; false when it cannot be read.
bool ReadJournalFile(const std::string& Path, std::string& Bytes);
// The file at Path removed when there; false after the report when it cannot be.
bool RemoveFileIfThere(const std::string& Path);
