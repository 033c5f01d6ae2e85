// What every fuzz target shares: a quiet machine (no screen, no keys, error
// reports counted instead of shown, EndProgram recorded instead of ending the
// process), a scratch directory of its own under TMPDIR, and the splitting of
// one input into the bytes of several files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Set up once per process; returns the scratch directory (ends in "/").
const std::string& FuzzScratch();
// Error reports and program endings seen since the last FuzzReset.
int FuzzErrors();
int FuzzEndings();
void FuzzReset();

// Writes Bytes to Path (replacing the file); false when it cannot.
bool FuzzWriteFile(const std::string& Path, std::string_view Bytes);
std::vector<uint8_t> FuzzReadFile(const std::string& Path);
// Removes every entry of the scratch directory.
void FuzzClearScratch();

// An input cut in two: the first four bytes give the length of the first
// part (taken modulo what remains), the rest is the second part.
struct FuzzParts {
  std::string_view First, Second;
};
FuzzParts FuzzSplit(const uint8_t* Data, std::size_t Size);
// A table from an input: the first part as T.DBF, the second as T.DBT and
// T.FPT (whichever the table's dialect reads), in
// the scratch folder (after FuzzReset). The table's name, without extension.
std::string FuzzTableFiles(const uint8_t* Data, std::size_t Size);
// The container the seed generator writes for FuzzSplit.
std::string FuzzJoin(std::string_view First, std::string_view Second);

// Aborts the run (a finding) with a message when Condition is false.
void FuzzCheck(bool Condition, const char* What);
