// The structure screen at work: the open table's structure changed (Ctrl-T
// in the record form and the grid, rovana --structure TABLE), and a new
// table laid out (rovana --create TABLE).
#pragma once
#include <cstdint>
#include <string>

class dBaseFile;

// The table's structure on the screen; when a changed one is saved, the
// values that would not fit are listed first (the user saves or goes back
// to the screen), then the table is rebuilt with a progress window and the
// indexes that no longer hold are named. The table then stands on the record
// it stood on. True when the table was rebuilt.
bool StructureCommand(dBaseFile& Table);

// An empty structure on the screen for the table Name (without extension);
// when it is saved the table is made. ESC makes no file. True when made.
// LanguageDriver goes into header byte 29 (0 for none).
bool CreateCommand(const std::string& Name, const std::string& Extension, uint8_t LanguageDriver);
