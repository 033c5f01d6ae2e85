// The file picker: the user chooses a file by moving through directories.
// It lists the files of a directory that match a mask (such as "*.DBF"),
// optionally followed by the subdirectories; choosing a directory lists that
// one; choosing a file returns its full name without the extension.
#pragma once
#include <array>
#include <cstdint>
#include <string>

// One character per drive number from 0 (A:): 'P' for a drive that exists,
// else a space. This machine has no drives: the table stays blank and
// DriveCount 0, so the picker never lists a drive.
extern std::array<char, 128> DriveTable;
extern uint8_t DriveCount;

void BuildDriveTable();  // start-up

// Runs in the current window, which must be at least 17 x 8 cells (the box
// X2 - X1 >= 16, Y2 - Y1 >= 7). Path: empty for the current directory, or a
// name whose directory part is where to start. Returns the directory (ending
// in "/") followed by the chosen file's name without its extension; "-" after
// ESC or when nothing could be listed; "" when the window is too small. The
// process's current directory is never changed. Extension, when given,
// receives the chosen file's extension as the directory holds it (".dbf"),
// so that the caller opens that file and no other whose name differs in case.
std::string PickFile(const std::string& Path, const std::string& Mask, bool WithDirectories,
                     std::string* Extension = nullptr);
