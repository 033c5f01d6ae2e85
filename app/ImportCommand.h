// rovana --import FILE TABLE [INDEX ...]: rows of CSV or JSON Lines appended.
#pragma once
#include "app/DataCommands.h"

#include <cstddef>

// The exit status: 0, or 1 after the message on standard error.
int ImportCommand(const DataCommand& Command);

// How many bytes of records the check of a CSV file of at most
// ImportHeldFileBytes keeps for the append (the rows beyond, and those of a
// larger file, are read and made anew); tests change them.
extern std::size_t ImportHeldBytes;
extern std::size_t ImportHeldFileBytes;
// Whether the records not kept go to a scratch file for the append (else,
// as when that file cannot be written, their rows are read and made anew).
extern bool ImportSpill;
