// rovana --import FILE TABLE [INDEX ...]: rows of CSV or JSON Lines appended.
#pragma once
#include "app/DataCommands.h"

#include <cstddef>

// The exit status: 0, or 1 after the message on standard error.
int ImportCommand(const DataCommand& Command);

// How many bytes of records the check of a CSV file keeps for the append
// (the rows beyond are read and made anew); tests make it small.
extern std::size_t ImportHeldBytes;
