// rovana --create TABLE "FIELDS": a new, empty table.
#pragma once
#include <string>

#include "app/DataCommands.h"

// The exit status: 0, or 1 after the message on standard error.
int CreateCommand(const DataCommand& Command);

struct FieldDefinition;
#include <vector>

// Makes the table Name + Extension of Fields; the code page named by
// PageName (empty: CP437) goes into the language driver byte, or, for a page
// that has none (UTF-8 among them), into a .cpg file beside the table, as GIS
// programs write it. Empty, or what went wrong.
std::string CreateTableFiles(const std::string& Name, const std::string& Extension,
                             const std::vector<FieldDefinition>& Fields, const std::string& PageName);
