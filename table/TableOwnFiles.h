// The files of an open table that no output of the program is written over.
#pragma once
#include <string>
#include <vector>

class dBaseFile;

// The data file, its memo file and the indexes open on it; with Companions,
// also the files beside it that are named after it and hold its memos,
// indexes or code page (NAME.DBT, .FPT, .NDX, .MDX, .CDX, .IDX, .NTX, .CPG,
// found regardless of case), open or not. Paths as the program opens them.
std::vector<std::string> TableOwnFiles(const dBaseFile& T, bool Companions);

// Why the index IndexName + ".NDX" of T may not be written where its name
// leads ("X.NDX: not written: it is a FIFO, ..."; see files/OutputTarget.h),
// or empty when it may.
std::string IndexFileRefusal(const dBaseFile& T, const std::string& IndexName);
