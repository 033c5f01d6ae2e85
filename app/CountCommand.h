// rovana --count TABLE [--where EXPRESSION]: the number of records.
#pragma once
#include "app/DataCommands.h"

// The exit status: 0 (the number on standard output), or 1 after the
// message on standard error.
int CountCommand(const DataCommand& Command);
