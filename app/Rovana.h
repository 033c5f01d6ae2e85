// app/: start-up, the main menu and its commands (Edit, Append, Select, Print,
// Pack, Info). May use: every folder below it.
//
// The program: module start-up, then the main sequence from the banner to
// the closing of the table.
#pragma once
#include <string>

// The table and index names of the run, without extension.
extern std::string DataFileName;
extern std::string IndexFileName;

// Each module's start-up work, in the fixed order.
void StartModules();
// The whole run on the installed machine; the result is the exit code.
int RovanaMain(int argc, const char* const* argv);
// Closes the table of the run when one is open (header brought up to date);
// used when a signal ends the program.
void CloseRunningTable();
// The file picker in FileSelectWindow; empty after ESC. Extension, when
// given, receives the chosen file's extension (see PickFile).
std::string ChooseFile(const std::string& Path, const std::string& Mask, bool Directories,
                       std::string* Extension = nullptr);
